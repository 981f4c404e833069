#include "gif/gif_encoder.h"

#include "gif/byte_sink.h"
#include "gif/gif_writer.h"
#include "gif/indexed_picture.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QStorageInfo>
#include <cmath>

namespace {

constexpr int RowsPerProgress = 10;

GifResult failure(const QString &path, const QString &reason)
{
    return GifResult::failed(QStringLiteral("“%1”：%2").arg(QDir::toNativeSeparators(path), reason), reason);
}

// Qt names a full disk (a resource error) only when a write stores nothing
// at all; a write cut short by it is a bare write error, so the space left
// is asked as well.
QString writeFailure(const QFileDevice &file, const QString &path)
{
    const bool full = file.error() == QFileDevice::ResourceError ||
                      QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable() == 0;
    return full ? QStringLiteral("磁盘已满") : file.errorString();
}

}  // namespace

GIF::GIF(QObject *parent) : QObject(parent) {}

GifResult GIF::SaveGIF(const QImage &pic, const QString &sFileName, const QImage *hDc, bool UseTrans, qint32 TransColor)
{
    if (m_busy)
        return GifResult::busy();
    const QScopedValueRollback busy(m_busy, true);

    if (pic.isNull())
        return failure(sFileName, QStringLiteral("没有图片"));
    if (pic.width() > MaxSide || pic.height() > MaxSide) {
        return failure(sFileName, QStringLiteral("图片为 %1 × %2 像素，GIF 每边最多 %3 像素")
                                      .arg(pic.width())
                                      .arg(pic.height())
                                      .arg(MaxSide));
    }
    const IndexedPicture picture = IndexedPicture::capture(pic, hDc, UseTrans, TransColor);

    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly))
        return failure(sFileName, file.errorString());
    ByteSink sink(file);
    GifWriter writer(sink);
    writer.writeHeader(picture, UseTrans);
    for (int y = 0; y < picture.height() && !sink.failed(); ++y) {
        writer.writeRow(picture, y);
        afterRow(y + 1, picture.height());
    }
    writer.finish();
    if (sink.failed() || !file.commit())
        return failure(sFileName, writeFailure(file, sFileName));
    return GifResult::written();
}

void GIF::afterRow(int rowsDone, int rows)
{
    if (rowsDone % RowsPerProgress != 0)
        return;
    // Nearest whole percent, halves to the even neighbour (12.5 -> 12).
    emit Progress(static_cast<qint16>(std::lrint(rowsDone * 100.0 / rows)));
    if (m_betweenRows)
        m_betweenRows();
}
