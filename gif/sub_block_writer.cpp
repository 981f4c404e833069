#include "gif/sub_block_writer.h"

#include <algorithm>
#include <cstring>

void SubBlockWriter::append(const quint8 *data, qsizetype size)
{
    while (size > 0) {
        if (count_ == MaxData) {
            block_[0] = MaxData;
            sink_.write(block_.data(), block_.size());
            count_ = 0;
        }
        const qsizetype take = std::min<qsizetype>(size, MaxData - count_);
        std::memcpy(block_.data() + 1 + count_, data, static_cast<size_t>(take));
        count_ += static_cast<int>(take);
        data += take;
        size -= take;
    }
}

void SubBlockWriter::finish()
{
    if (count_ == 0)
        return;
    block_[0] = static_cast<quint8>(count_);
    sink_.write(block_.data(), 1 + count_);
    count_ = 0;
}
