/*
 * Checks a picture, reduces it to palette indices and streams these row by row through a GifWriter
 * and a ByteSink. Both SaveGIF overloads share encode() and differ in where they learn of a
 * failure: from the commit of the atomic file or from the device's own record. m_busy turns away a
 * nested save, which is possible because afterRow() runs the caller's code between rows.
 */
#include "gif/gif_encoder.h"

#include "base/atomic_file.h"
#include "gif/byte_sink.h"
#include "gif/gif_writer.h"
#include "gif/indexed_picture.h"

#include <QScopedValueRollback>
#include <cmath>

namespace {

constexpr int RowsPerProgress = 10;

Failure checkPicture(const QImage &pic, const QString &name)
{
    if (pic.isNull())
        return {Failure::Kind::NoPicture, name, 0};
    if (pic.width() > GIF::MaxSide || pic.height() > GIF::MaxSide)
        return {Failure::Kind::TooLargeForGif, name, 0};
    return {};
}

}  // namespace

GIF::GIF(QObject *parent) : QObject(parent) {}

GifResult GIF::SaveGIF(const QImage &pic, const QString &sFileName, const QImage *hDc, bool UseTrans, qint32 TransColor)
{
    if (m_busy)
        return GifResult::busy();
    // Puts m_busy back on each return below, the failures included.
    const QScopedValueRollback busy(m_busy, true);
    if (Failure refused = checkPicture(pic, sFileName))
        return GifResult::failed(refused);
    // The indices are a copy, so code run between rows can repaint pic or the surface without
    // altering the rows still to come.
    const IndexedPicture picture = IndexedPicture::capture(pic, hDc, UseTrans, TransColor);

    AtomicFile file(sFileName);
    if (Failure refused = file.open())
        return GifResult::failed(refused);
    encode(picture, file.device(), UseTrans);
    if (Failure refused = file.commit())
        return GifResult::failed(refused);
    return GifResult::written();
}

GifResult GIF::SaveGIF(const QImage &pic, DescriptorDevice &out, const QImage *hDc, bool UseTrans, qint32 TransColor)
{
    if (m_busy)
        return GifResult::busy();
    const QScopedValueRollback busy(m_busy, true);
    if (Failure refused = checkPicture(pic, out.failure().path))
        return GifResult::failed(refused);
    encode(IndexedPicture::capture(pic, hDc, UseTrans, TransColor), out, UseTrans);
    if (out.failure())
        return GifResult::failed(out.failure());
    return GifResult::written();
}

void GIF::encode(const IndexedPicture &picture, QIODevice &out, bool useTrans)
{
    ByteSink sink(out);
    GifWriter writer(sink);
    writer.writeHeader(picture, useTrans);
    for (int y = 0; y < picture.height() && !sink.failed(); ++y) {
        writer.writeRow(picture, y);
        afterRow(y + 1, picture.height());
    }
    // The writer still adds the end code and the trailer, so the sink may hand over its last piece
    // only afterwards.
    writer.finish();
    sink.finish();
}

void GIF::afterRow(int rowsDone, int rows)
{
    // With 25 rows this reports 40 and 80 percent; a picture of fewer than ten rows reports
    // nothing.
    if (rowsDone % RowsPerProgress != 0)
        return;
    // Nearest whole percent, halves to the even neighbour (12.5 -> 12).
    emit Progress(static_cast<qint16>(std::lrint(rowsDone * 100.0 / rows)));
    if (m_betweenRows)
        m_betweenRows();
}
