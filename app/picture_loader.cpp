#include "app/picture_loader.h"

#include <QImageReader>

namespace {

// The decoded size a header claims, in bytes, as Qt's limit counts it
// roughly (four bytes a pixel); only used to word the refusal.
bool claimsTooMuch(QSize size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    return bytes > qint64(PictureLoader::AllocationLimitMb) * 1024 * 1024;
}

QString reason(const QImageReader &reader, QSize claimed)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError: return QStringLiteral("文件不存在。");
    case QImageReader::DeviceError: return QStringLiteral("文件无法打开。");
    case QImageReader::UnsupportedFormatError: return QStringLiteral("不是可以识别的图片格式。");
    default: break;
    }
    if (claimsTooMuch(claimed))
        return QStringLiteral("图片太大，超过 %1 MB 的解码上限。").arg(PictureLoader::AllocationLimitMb);
    return QStringLiteral("图片数据已损坏或不完整。");
}

}  // namespace

PictureLoadResult PictureLoader::load(const QString &path)
{
    QImageReader::setAllocationLimit(AllocationLimitMb);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QSize claimed = reader.size();

    PictureLoadResult result;
    result.image = reader.read();
    // A reader may hand back a picture and still report an error.
    if (result.image.isNull() || reader.error() != QImageReader::UnknownError) {
        result.image = QImage();
        result.error = QStringLiteral("无法读取图片文件：") + path + QLatin1Char('\n') + reason(reader, claimed);
    }
    return result;
}
