#include "decoders/qt_plugin_decoder.h"

#include "base/header_limit.h"

#include <QBuffer>
#include <QImageReader>

namespace {
using Outcome = DecodedPicture::Outcome;
}  // namespace

DecodedPicture QtPluginDecoder::decode(const QByteArray &bytes, const DecodeRequest &request) const
{
    QImageReader::setAllocationLimit(int(request.byteLimit >> 20));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Over a buffer Qt's readers see no file name, so photo@2x.jpg keeps a
    // pixel ratio of 1: the workspace counts the picture's own pixels.
    QImageReader reader(&buffer, m_reader);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    if (claimed.isValid() && !headerLimit::fits(claimed.width(), claimed.height()))
        return {{}, Outcome::TooLarge};
    QImage image = reader.read();
    // A reader may hand back a picture and still report an error.
    if (!image.isNull() && reader.error() == QImageReader::UnknownError)
        return {std::move(image), Outcome::Decoded};
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return {{}, Outcome::Unsupported};  // no plugin for it here
    // Qt's own limit refuses at about four bytes a pixel; only the wording
    // depends on it.
    const bool tooLarge = claimed.isValid() && !headerLimit::fits(claimed.width(), claimed.height(), request.byteLimit);
    return {{}, tooLarge ? Outcome::TooLarge : Outcome::Corrupt};
}
