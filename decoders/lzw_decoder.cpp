/*
 * Turns LZW codes into pixel bytes, as many per read() as are asked for. Sub-block bytes enter a
 * 64-bit buffer, codes leave its low end, and while the table has room each code but the first
 * after a clear adds an entry: the previous string plus one byte. An entry stores just its last
 * byte and its prefix's code, so strings are rebuilt back to front. One longer than the space left
 * waits in m_stack for later reads.
 */
#include "decoders/lzw_decoder.h"

#include <algorithm>
#include <cstring>

LzwDecoder::LzwDecoder(const uchar *data, qsizetype size, int minimumCodeSize)
    : m_data(data),
      m_size(size),
      m_rootBits(minimumCodeSize),
      m_clearCode(1 << minimumCodeSize),
      m_endCode(m_clearCode + 1)
{
    for (int code = 0; code < m_clearCode; ++code)
        m_suffix[size_t(code)] = m_first[size_t(code)] = uchar(code), m_length[size_t(code)] = 1;
    clear();
}

// The entries stay in place: read() refuses codes past m_nextFree, so an old one cannot be reached
// before it is overwritten.
void LzwDecoder::clear()
{
    m_codeBits = m_rootBits + 1;
    m_nextFree = m_endCode + 1;
    m_previous = -1;
}

void LzwDecoder::refill()
{
    while (m_bitCount <= 56 && !m_dataEnded) {
        if (m_blockLeft == 0) {
            if (m_at >= m_size || m_data[m_at] == 0) {
                m_dataEnded = true;
                return;
            }
            m_blockLeft = m_data[m_at++];
        }
        // At least 1, as m_bitCount is at most 56 here: with 13 bits held, (64 - 13) / 8 = 6 bytes
        // fit and make 61 bits.
        const qsizetype room = (64 - m_bitCount) / 8;
        const qsizetype count = std::min({qsizetype(m_blockLeft), room, m_size - m_at});
        if (count == 0) {
            m_dataEnded = true;  // the file ends inside a sub-block
            return;
        }
        for (qsizetype i = 0; i < count; ++i, m_bitCount += 8)
            m_bits |= quint64(m_data[m_at + i]) << m_bitCount;
        m_at += count;
        m_blockLeft -= int(count);
    }
}

// The next code, or -1 where the data ends first.
int LzwDecoder::nextCode()
{
    if (m_bitCount < m_codeBits)
        refill();
    if (m_bitCount < m_codeBits)
        return -1;
    const int code = int(m_bits & ((1u << m_codeBits) - 1));
    m_bits >>= m_codeBits;
    m_bitCount -= m_codeBits;
    return code;
}

int LzwDecoder::unwind(int code)
{
    int length = 0;
    // Ends at a root code, since a prefix is always a lower code than its entry.
    while (code > m_endCode) {
        m_stack[size_t(length++)] = m_suffix[size_t(code)];
        code = m_prefix[size_t(code)];
    }
    m_stack[size_t(length++)] = uchar(code);
    return length;
}

void LzwDecoder::write(int code, uchar *out) const
{
    uchar *at = out + m_length[size_t(code)];
    while (code > m_endCode) {
        *--at = m_suffix[size_t(code)];
        code = m_prefix[size_t(code)];
    }
    *--at = uchar(code);
}

bool LzwDecoder::read(uchar *out, int count)
{
    while (count > 0) {
        if (m_pending > 0) {
            const int n = std::min(m_pending, count);
            // The top of the stack is the string's first byte: with 5 pending and 3 wanted,
            // indices 4, 3 and 2 go out and 2 bytes stay.
            for (int i = 0; i < n; ++i)
                out[i] = m_stack[size_t(m_pending - 1 - i)];
            m_pending -= n, out += n, count -= n;
            continue;
        }
        if (m_ended)
            return false;
        const int code = nextCode();
        if (code < 0 || code == m_endCode) {
            m_ended = true;
            return false;
        }
        if (code == m_clearCode) {
            clear();
            continue;
        }
        if (m_previous < 0) {
            if (code > m_clearCode)
                return false;  // a string before any was made
        } else if (code < m_nextFree || (code == m_nextFree && m_nextFree < MaxCodes)) {
            // The entry the previous string and this one's first byte make;
            // for the code not yet in the table it is this string itself.
            if (m_nextFree < MaxCodes) {
                const size_t entry = size_t(m_nextFree++);
                m_prefix[entry] = quint16(m_previous);
                m_first[entry] = m_first[size_t(m_previous)];
                // A code equal to entry means the previous string plus its own first byte: after A
                // B it is A B A.
                m_suffix[entry] = m_first[size_t(code == int(entry) ? m_previous : code)];
                m_length[entry] = quint16(m_length[size_t(m_previous)] + 1);
                // With minimumCodeSize 2, entries start at 6 and codes at 3 bits; once 6 and 7 are
                // filled, the next code is read with 4.
                if (m_nextFree == (1 << m_codeBits) && m_codeBits < 12)
                    ++m_codeBits;
            }
        } else {
            return false;  // a code past the table
        }
        m_previous = code;
        // Most strings fit in what is left of the row: straight there.
        const int length = m_length[size_t(code)];
        if (length <= count) {
            write(code, out);
            out += length, count -= length;
        } else {
            m_pending = unwind(code);
        }
    }
    return true;
}
