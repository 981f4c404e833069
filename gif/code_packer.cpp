#include "gif/code_packer.h"

#include <QtEndian>
#include <algorithm>

void CodePacker::put(const quint16 *codes, std::size_t count)
{
    // The state lives in locals while the loop runs, out of reach of the
    // buffer's byte stores.
    std::uint64_t bits = bits_;
    unsigned bitCount = bitCount_;
    std::size_t used = used_;
    for (std::size_t i = 0; i < count; ++i) {
        bits |= std::uint64_t{codes[i]} << bitCount;
        bitCount += CodeBits;
        if (bitCount < 32)
            continue;
        qToLittleEndian(static_cast<quint32>(bits), buffer_.data() + used);
        used += 4;
        bits >>= 32;
        bitCount -= 32;
        if (used == BufferSize) {
            used_ = used;
            flushBuffer();
            used = 0;
        }
    }
    bits_ = bits;
    bitCount_ = bitCount;
    used_ = used;
}

void CodePacker::flushBuffer()
{
    blocks_.append(buffer_.data(), static_cast<qsizetype>(used_));
    used_ = 0;
}

void CodePacker::finish()
{
    for (; bitCount_ > 0; bitCount_ -= std::min(bitCount_, 8u)) {
        buffer_[used_++] = static_cast<quint8>(bits_);
        bits_ >>= 8;
    }
    bits_ = 0;
    flushBuffer();
    blocks_.finish();
}
