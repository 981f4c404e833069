/*
 * Builds WebP files in memory for tests. Pictures go through libwebp's encoder, and the mux
 * library adds chunks or joins stills into an animation, each still coming from webpFile. The
 * uniform picture bypasses both: its bits are packed by BitWriter and wrapped by riff. Results are
 * returned as byte arrays that own their data, and the libwebp buffers are released before
 * returning.
 */
#include "support/webp_files.h"

#include <QtEndian>
#include <webp/encode.h>
#include <webp/mux.h>

namespace {

// The assembled buffer belongs to the caller, so it is copied before being cleared.
QByteArray taken(WebPData &data)
{
    QByteArray bytes(reinterpret_cast<const char *>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    return bytes;
}

// Bits written from the lowest of each byte up, as the lossless format
// reads them.
class BitWriter {
public:
    // Fields run on across byte edges. After the 8-bit signature, a 14-bit 299 puts its low eight
    // bits, 0x2B, in the second byte and the remaining 1 in the low six bits of the third.
    void put(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_bit) {
            if (m_bit % 8 == 0)
                m_bytes += '\0';
            if (value >> i & 1)
                m_bytes[m_bytes.size() - 1] = char(m_bytes.back() | 1 << (m_bit % 8));
        }
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_bit = 0;
};

QByteArray riff(const QByteArray &fourcc, const QByteArray &payload)
{
    QByteArray chunk = fourcc + QByteArray(4, '\0') + payload;
    qToLittleEndian<quint32>(quint32(payload.size()), chunk.data() + 4);
    // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's own size,
    // which is why that was written first, but it does count in the file's size below.
    if (payload.size() % 2)
        chunk += '\0';
    QByteArray file = "RIFF" + QByteArray(4, '\0') + "WEBP" + chunk;
    // The RIFF size leaves out the tag and the size field itself, 8 bytes.
    qToLittleEndian<quint32>(quint32(file.size() - 8), file.data() + 4);
    return file;
}

}  // namespace

QByteArray webpFile(const QImage &picture, int quality)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    WebPConfig config;
    WebPConfigInit(&config);
    if (quality < 0) {
        WebPConfigLosslessPreset(&config, 6);
        // Without exact, the encoder may change the RGB of fully transparent pixels.
        config.exact = 1;
    } else {
        config.quality = float(quality);
    }
    WebPPicture webp;
    WebPPictureInit(&webp);
    // Set before the import, so the pixels are kept as ARGB and not converted to YUV, which would
    // lose colour.
    webp.use_argb = 1;
    webp.width = argb.width();
    webp.height = argb.height();
    // Format_ARGB32 lies in memory as B, G, R, A on a little-endian machine.
    WebPPictureImportBGRA(&webp, argb.constBits(), int(argb.bytesPerLine()));
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    webp.writer = WebPMemoryWrite;
    webp.custom_ptr = &writer;
    WebPEncode(&config, &webp);
    WebPPictureFree(&webp);
    QByteArray bytes(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    return bytes;
}

QByteArray webpWithChunk(const QByteArray &webp, const char fourcc[4], const QByteArray &data)
{
    const WebPData image{reinterpret_cast<const uint8_t *>(webp.constData()), size_t(webp.size())};
    WebPMux *mux = WebPMuxCreate(&image, 1);
    const WebPData chunk{reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())};
    WebPMuxSetChunk(mux, fourcc, &chunk, 1);
    WebPData out;
    WebPMuxAssemble(mux, &out);
    WebPMuxDelete(mux);
    return taken(out);
}

QByteArray webpAnimation(QSize canvas, const std::vector<std::pair<QImage, QPoint>> &frames)
{
    WebPMux *mux = WebPMuxNew();
    WebPMuxSetCanvasSize(mux, canvas.width(), canvas.height());
    const WebPMuxAnimParams params{0xFFFFFFFF, 0};  // an opaque white background, which viewers ignore
    WebPMuxSetAnimationParams(mux, &params);
    for (const auto &[picture, place] : frames) {
        const QByteArray still = webpFile(picture);
        WebPMuxFrameInfo frame{};
        frame.bitstream = {reinterpret_cast<const uint8_t *>(still.constData()), size_t(still.size())};
        // The container stores frame offsets halved, hence the even places.
        frame.x_offset = place.x();
        frame.y_offset = place.y();
        frame.duration = 100;
        frame.id = WEBP_CHUNK_ANMF;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = WEBP_MUX_BLEND;
        // The final 1 makes the mux copy the bitstream, as still is gone at the end of this pass.
        WebPMuxPushFrame(mux, &frame, 1);
    }
    WebPData out;
    WebPMuxAssemble(mux, &out);
    WebPMuxDelete(mux);
    return taken(out);
}

QByteArray uniformLosslessWebp(QSize size, QRgb colour)
{
    BitWriter bits;
    bits.put(0x2F, 8);  // the lossless signature
    // Sizes are stored less one in 14 bits, so each side may be 1 to 16384.
    bits.put(quint32(size.width() - 1), 14);
    bits.put(quint32(size.height() - 1), 14);
    bits.put(qAlpha(colour) != 255, 1);
    bits.put(0, 3);  // version
    bits.put(0, 1);  // no transform
    bits.put(0, 1);  // no colour cache
    bits.put(0, 1);  // one set of codes for the whole picture
    // Green, red, blue, alpha, distance: each a simple code of one 8-bit
    // symbol.
    for (int value : {qGreen(colour), qRed(colour), qBlue(colour), qAlpha(colour), 0}) {
        bits.put(1, 1);  // simple
        bits.put(0, 1);  // one symbol
        bits.put(1, 1);  // of 8 bits
        bits.put(quint32(value), 8);
    }
    // The header takes 43 bits and the five codes 11 each: 98 bits, or 13 bytes whatever the size,
    // which riff pads to 14.
    return riff("VP8L", bits.bytes());
}
