/*
 * Finds the picture size that HEVC or AV1 headers declare by walking the bitstream's units and
 * parsing the few that carry a size. hevc and av1 each go through the configuration box and then
 * the item data, handing parameter sets to spsSize or sequenceHeaderSize. Both parsers read
 * through Bits, which remembers running past the end, so they can read on and test for failure
 * once before trusting a size. Sizes found are merged by larger, and a cut-off unit ends a walk
 * without losing what was found before it.
 */
#include "decoders/heif/coded_size.h"

#include <QByteArray>
#include <algorithm>

namespace {

// Bits from the most significant of each byte on; past the end, zeros and
// the reader marked failed.
class Bits {
public:
    explicit Bits(QByteArrayView bytes) : m_bytes(bytes) {}

    quint32 read(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            // Checked for every bit, so a field that straddles the end fails as a whole. The
            // failure stays set for later checks.
            if (m_at >= m_bytes.size() * 8) {
                m_failed = true;
                return 0;
            }
            value = value << 1 | ((quint8(m_bytes[m_at >> 3]) >> (7 - (m_at & 7))) & 1);
            ++m_at;
        }
        return value;
    }
    void skip(int count)
    {
        // Split up because read gathers at most 32 bits in its result.
        for (; count > 32; count -= 32)
            read(32);
        read(count);
    }
    // A run of zeros, a one, then as many bits: Exp-Golomb (HEVC's ue(v))
    // less one, and AV1's uvlc() alike.
    quint32 golomb()
    {
        int zeros = 0;
        // The failure test ends the loop at the end of the data, where read keeps returning 0.
        while (!m_failed && read(1) == 0)
            if (++zeros >= 32) {
                m_failed = true;
                return 0;
            }
        // For the bits 00101 there are two zeros, then the one, then 01: 4 - 1 + 1 = 4. With at
        // most 31 zeros the result fits in 32 bits.
        return quint32((quint64(1) << zeros) - 1 + read(zeros));
    }
    bool failed() const { return m_failed; }

private:
    QByteArrayView m_bytes;
    qint64 m_at = 0;
    bool m_failed = false;
};

QSize larger(std::optional<QSize> a, std::optional<QSize> b)
{
    if (!a)
        return b.value_or(QSize());
    // Width and height grow separately: 4000x100 and 100x3000 give 4000x3000, a bound that no
    // single header need declare.
    return b ? a->expandedTo(*b) : *a;
}

// An HEVC NAL unit's payload with the emulation prevention bytes (the 3 of
// 00 00 03) taken out; the first bytes suffice for the picture size.
QByteArray unescaped(QByteArrayView nal)
{
    QByteArray out;
    int zeros = 0;
    // Even with seven sub-layers and the longest Exp-Golomb codes, the fields up to the height
    // take about 131 bytes, or 196 with an escape byte after every two.
    for (qsizetype i = 0, end = std::min<qsizetype>(nal.size(), 256); i < end; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            // The count restarts after a dropped byte, so the next escape needs two fresh zeros.
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        out.append(nal[i]);
    }
    return out;
}

// pic_width_in_luma_samples and pic_height_in_luma_samples of an SPS.
std::optional<QSize> spsSize(QByteArrayView nal)
{
    // The unit type is six bits of the first header byte, and 33 is a sequence parameter set: 0x42
    // >> 1 is 33. The header's two bytes are skipped before parsing.
    if (nal.size() < 3 || ((quint8(nal[0]) >> 1) & 63) != 33)
        return std::nullopt;
    const QByteArray payload = unescaped(nal.sliced(2));
    Bits bits(payload);
    bits.skip(4);  // video parameter set
    const int subLayers = int(bits.read(3));
    bits.skip(1);
    bits.skip(96);  // the general profile, tier and level
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (int i = 0; i < subLayers; ++i)
        profilePresent[i] = bits.read(1), levelPresent[i] = bits.read(1);
    // The presence flags are padded to eight pairs, 16 bits in all, but only when there are
    // sub-layers.
    if (subLayers > 0)
        bits.skip(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        bits.skip((profilePresent[i] ? 88 : 0) + (levelPresent[i] ? 8 : 0));
    bits.golomb();  // its id
    // Format 3 (4:4:4) carries one more flag; missing it would shift the width and height by a
    // bit.
    if (bits.golomb() == 3)  // chroma format
        bits.skip(1);
    // This is the coded size; the cropping window that may follow is not read.
    const quint32 width = bits.golomb(), height = bits.golomb();
    if (bits.failed() || width > quint32(INT_MAX) || height > quint32(INT_MAX))
        return std::nullopt;
    return QSize(int(width), int(height));
}

// max_frame_width_minus_1 and max_frame_height_minus_1 of a sequence
// header OBU's payload, plus one.
std::optional<QSize> sequenceHeaderSize(QByteArrayView payload)
{
    Bits bits(payload);
    bits.skip(4);  // profile, still picture
    if (bits.read(1)) {  // reduced still picture header
        bits.skip(5);
    } else {
        bool decoderModel = false;
        int delayBits = 0;
        if (bits.read(1)) {  // timing info
            bits.skip(64);
            if (bits.read(1))
                bits.golomb();
            decoderModel = bits.read(1);
            if (decoderModel) {
                // The length of the delay fields is declared here but needed in the operating
                // point loop below.
                delayBits = int(bits.read(5)) + 1;
                bits.skip(32 + 5 + 5);
            }
        }
        const bool initialDelay = bits.read(1);
        const int points = int(bits.read(5)) + 1;
        for (int i = 0; i < points && !bits.failed(); ++i) {
            bits.skip(12);
            // The tier bit is present only for levels above 7.
            if (bits.read(5) > 7)
                bits.skip(1);
            if (decoderModel && bits.read(1))
                bits.skip(2 * delayBits + 1);
            if (initialDelay && bits.read(1))
                bits.skip(4);
        }
    }
    // Both field lengths come before either value. A stored 10 means 11 bits, and a width of 1920
    // is then stored as 1919.
    const int widthBits = int(bits.read(4)) + 1, heightBits = int(bits.read(4)) + 1;
    const quint64 width = quint64(bits.read(widthBits)) + 1, height = quint64(bits.read(heightBits)) + 1;
    if (bits.failed())
        return std::nullopt;
    return QSize(int(std::min<quint64>(width, INT_MAX)), int(std::min<quint64>(height, INT_MAX)));
}

// The largest size the sequence headers among OBUs declare.
std::optional<QSize> obusSize(QByteArrayView obus)
{
    std::optional<QSize> size;
    qsizetype at = 0;
    while (at < obus.size()) {
        const auto header = quint8(obus[at++]);
        const int type = header >> 3 & 15;
        // This step may pass the end of the data, which is why the position is tested before the
        // length below.
        if (header & 4)  // extension
            ++at;
        // An OBU without a size field runs to the end of the data.
        qint64 length = obus.size() - at;
        if (header & 2) {  // leb128 size
            length = 0;
            for (int i = 0; i < 8; ++i) {
                if (at >= obus.size())
                    return size;
                const auto byte = quint8(obus[at++]);
                // Seven bits per byte, lowest first: 0xAC 0x02 is 44 + 2 * 128 = 300. Eight bytes
                // give at most 56 bits, so the length cannot turn negative.
                length |= qint64(byte & 127) << (7 * i);
                if (!(byte & 128))
                    break;
            }
        }
        if (at > obus.size() || length > obus.size() - at)
            return size;
        // Type 1 is a sequence header; other types are stepped over by their length.
        if (type == 1)
            if (const std::optional<QSize> declared = sequenceHeaderSize(obus.sliced(at, length)))
                size = larger(size, declared);
        at += length;
    }
    return size;
}

}  // namespace

namespace codedSize {

std::optional<QSize> hevc(QByteArrayView config, QByteArrayView data)
{
    std::optional<QSize> size;
    // The fixed part takes 23 bytes and holds the size of the length prefixes, without which the
    // data cannot be walked either.
    if (config.size() < 23)
        return size;
    const int lengthSize = (quint8(config[21]) & 3) + 1;
    // The configuration's arrays of parameter sets.
    qsizetype at = 23;
    for (int array = 0, arrays = quint8(config[22]); array < arrays && at + 3 <= config.size(); ++array) {
        // The array's own type byte is not consulted, since spsSize checks each unit's header.
        const int units = quint8(config[at + 1]) << 8 | quint8(config[at + 2]);
        at += 3;
        for (int unit = 0; unit < units && at + 2 <= config.size(); ++unit) {
            const int length = quint8(config[at]) << 8 | quint8(config[at + 1]);
            at += 2;
            if (length > config.size() - at)
                break;
            if (const std::optional<QSize> declared = spsSize(config.sliced(at, length)))
                size = larger(size, declared);
            at += length;
        }
    }
    // Parameter sets may come in the data too, and override.
    for (qsizetype unit = 0; unit + lengthSize <= data.size();) {
        qint64 length = 0;
        // The prefix is big-endian, one to four bytes long, so a 64-bit length stays positive.
        for (int i = 0; i < lengthSize; ++i)
            length = length << 8 | quint8(data[unit + i]);
        unit += lengthSize;
        if (length > data.size() - unit)
            break;
        if (const std::optional<QSize> declared = spsSize(data.sliced(unit, length)))
            size = larger(size, declared);
        unit += length;
    }
    return size;
}

std::optional<QSize> av1(QByteArrayView config, QByteArrayView data)
{
    // The first four bytes of the box are fixed fields; any OBUs follow them.
    const std::optional<QSize> configured = config.size() > 4 ? obusSize(config.sliced(4)) : std::nullopt;
    const std::optional<QSize> inData = obusSize(data);
    // Given two absent sizes, larger would return an invalid QSize rather than nothing, so that
    // case is settled first.
    if (!configured && !inData)
        return std::nullopt;
    return larger(configured, inData);
}

}  // namespace codedSize
