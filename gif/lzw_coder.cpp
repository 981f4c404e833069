#include "gif/lzw_coder.h"

LzwCoder::LzwCoder(CodePacker &packer) : packer_(packer), next_(256 * PrefixSpan, 0) {}

std::size_t LzwCoder::forgetLearned(std::size_t learned)
{
    for (std::size_t i = 0; i < learned; ++i)
        next_[filled_[i]] = 0;
    return 0;
}

void LzwCoder::encodeRow(const quint8 *pixels, int width)
{
    if (width <= 0)
        return;
    // At most: the clear code, one code a pixel, one more clear code for
    // each full table.
    const auto mostCodes = static_cast<std::size_t>(2 * width + 2);
    if (codes_.size() < mostCodes)
        codes_.resize(mostCodes);

    quint16 *const table = next_.data();
    quint32 *const filled = filled_.data();
    quint16 *out = codes_.data();
    std::size_t learned = 0;
    *out++ = ClearCode;
    std::size_t prefix = pixels[0];
    for (int x = 1; x < width; ++x) {
        const std::size_t pixel = pixels[x];
        quint16 *const extended = table + pixel * PrefixSpan;
        if (const std::size_t known = extended[prefix]) {
            prefix = known;
            continue;
        }
        *out++ = static_cast<quint16>(prefix);
        if (learned < MaxLearned) {
            extended[prefix] = static_cast<quint16>(FirstLearnedCode + learned);
            filled[learned++] = static_cast<quint32>(pixel * PrefixSpan + prefix);
        } else {
            learned = forgetLearned(learned);
            *out++ = ClearCode;
        }
        prefix = pixel;
    }
    *out++ = static_cast<quint16>(prefix);
    forgetLearned(learned);
    packer_.put(codes_.data(), static_cast<std::size_t>(out - codes_.data()));
}

void LzwCoder::finish()
{
    const quint16 end = EndCode;
    packer_.put(&end, 1);
    packer_.finish();
}
