// tessaly-render-icon SVG SIDE PNG: draws the vector icon into a SIDE x SIDE
// pixel PNG with a transparent background, for the desktop's icon theme.
// Runs at build time; needs no display.

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "tessaly-render-icon: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: tessaly-render-icon SVG SIDE PNG"));

    bool isNumber = false;
    const int side = args[2].toInt(&isNumber);
    if (!isNumber || side < 1 || side > 1024)
        return fail(QStringLiteral("side must be 1 to 1024 pixels, not %1").arg(args[2]));

    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(args[1]));

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();

    if (!image.save(args[3], "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(args[3]));
    return 0;
}
