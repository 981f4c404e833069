// tessaly-desktop-entry TEMPLATE ENTRY: writes the desktop entry with the
// media types of every picture format the tool reads on its MimeType line,
// from the same list the open dialog and the loader use. Runs at build time.

#include "decoders/picture_format.h"

#include <QFile>
#include <QTextStream>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "tessaly-desktop-entry: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return fail(QStringLiteral("usage: tessaly-desktop-entry TEMPLATE ENTRY"));
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.fileName() + QStringLiteral(": ") + in.errorString());
    QByteArrayList lines = in.readAll().split('\n');
    for (QByteArray &line : lines)
        if (line.startsWith("MimeType="))
            line = "MimeType=" + PictureFormats::mimeTypes().join(QLatin1Char(';')).toUtf8() + ';';
    QFile out(QFile::decodeName(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n')) < 0 || !out.flush())
        return fail(out.fileName() + QStringLiteral(": ") + out.errorString());
    return 0;
}
