#include "workspace/picture_loader.h"

#include "workspace/jpeg_decoder.h"

#include <QImageReader>

namespace {

constexpr qint64 LimitBytes = qint64(PictureLoader::AllocationLimitMb) * 1024 * 1024;

// The decoded size a header claims, in bytes, as Qt's limit counts it
// roughly (four bytes a pixel); only used to word the refusal.
bool claimsTooMuch(QSize size) { return qint64(size.width()) * size.height() * 4 > LimitBytes; }

const QString Corrupt = QStringLiteral("图片数据已损坏或不完整。");

QString tooLarge() { return QStringLiteral("图片太大，超过 %1 MB 的解码上限。").arg(PictureLoader::AllocationLimitMb); }

QString reason(const QImageReader &reader, QSize claimed)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError: return QStringLiteral("文件不存在。");
    case QImageReader::DeviceError: return QStringLiteral("文件无法打开。");
    case QImageReader::UnsupportedFormatError: return QStringLiteral("不是可以识别的图片格式。");
    default: break;
    }
    return claimsTooMuch(claimed) ? tooLarge() : Corrupt;
}

QString reason(JpegDecoder::Outcome outcome)
{
    switch (outcome) {
    case JpegDecoder::Outcome::CannotOpen: return QStringLiteral("文件无法打开。");
    case JpegDecoder::Outcome::TooLarge: return tooLarge();
    default: return Corrupt;
    }
}

PictureLoadResult refused(const QString &path, const QString &why)
{
    return {QImage(), QStringLiteral("无法读取图片文件：") + path + QLatin1Char('\n') + why};
}

}  // namespace

PictureLoadResult PictureLoader::load(const QString &path)
{
    QImageReader::setAllocationLimit(AllocationLimitMb);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);

    PictureLoadResult result;
    // Qt's reader still finds the format and the EXIF orientation; the JPEG
    // pixels come from libjpeg-turbo directly, which is faster.
    if (reader.format() == "jpeg") {
        JpegDecoder::Result decoded = JpegDecoder::decode(path, reader.transformation(), LimitBytes);
        if (decoded.outcome != JpegDecoder::Outcome::Decoded)
            return refused(path, reason(decoded.outcome));
        result.image = std::move(decoded.image);
    } else {
        const QSize claimed = reader.size();
        result.image = reader.read();
        // A reader may hand back a picture and still report an error.
        if (result.image.isNull() || reader.error() != QImageReader::UnknownError)
            return refused(path, reason(reader, claimed));
    }
    // Qt gives names like photo@2x.jpg a ratio of 2; the workspace counts
    // the picture's own pixels.
    result.image.setDevicePixelRatio(1);
    return result;
}
