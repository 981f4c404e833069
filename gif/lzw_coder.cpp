/*
 * Codes each row by longest match: prefix is the code of the string matched so far and grows while
 * the table knows its extension by the next pixel. m_next must be all zero between rows, which
 * forgetLearned() restores from the slots noted in m_filled.
 */
#include "gif/lzw_coder.h"

LzwCoder::LzwCoder(CodePacker &packer) : m_packer(packer), m_next(256 * PrefixSpan, 0) {}

std::size_t LzwCoder::forgetLearned(std::size_t learned)
{
    for (std::size_t i = 0; i < learned; ++i)
        m_next[m_filled[i]] = 0;
    return 0;
}

void LzwCoder::encodeRow(const quint8 *pixels, int width)
{
    if (width <= 0)
        return;
    // At most: the clear code, one code a pixel, one more clear code for
    // each full table.
    const auto mostCodes = static_cast<std::size_t>(2 * width + 2);
    if (m_codes.size() < mostCodes)
        m_codes.resize(mostCodes);

    quint16 *const table = m_next.data();
    quint32 *const filled = m_filled.data();
    quint16 *out = m_codes.data();
    std::size_t learned = 0;
    *out++ = ClearCode;
    std::size_t prefix = pixels[0];
    for (int x = 1; x < width; ++x) {
        const std::size_t pixel = pixels[x];
        quint16 *const extended = table + pixel * PrefixSpan;
        // Zero can mean unknown because learned codes start at 258. The row 7 7 7 becomes 256, 7,
        // 258.
        if (const std::size_t known = extended[prefix]) {
            prefix = known;
            continue;
        }
        *out++ = static_cast<quint16>(prefix);
        if (learned < MaxLearned) {
            extended[prefix] = static_cast<quint16>(FirstLearnedCode + learned);
            filled[learned++] = static_cast<quint32>(pixel * PrefixSpan + prefix);
        } else {
            // The pair that finds the table full is not learned; matching restarts from the
            // current pixel.
            learned = forgetLearned(learned);
            *out++ = ClearCode;
        }
        prefix = pixel;
    }
    *out++ = static_cast<quint16>(prefix);
    // Otherwise the next row would use strings the decoder drops at the clear code.
    forgetLearned(learned);
    m_packer.put(m_codes.data(), static_cast<std::size_t>(out - m_codes.data()));
}

void LzwCoder::finish()
{
    const quint16 end = EndCode;
    m_packer.put(&end, 1);
    m_packer.finish();
}
