#pragma once

#include <QtGlobal>
#include <array>

// The GIF image data's LZW codes back into pixel indices: variable-width
// codes from 9 to 12 bits over the minimum code size, packed least
// significant bit first into sub-blocks of at most 255 bytes, each after its
// length byte, the last one empty.
//
// A full table (4096 codes) is kept as it is until a clear code comes, the
// way encoders that defer the clear write it; codes then stay 12 bits wide.
class LzwDecoder {
public:
    // data: the sub-blocks, from the first length byte to the end of the
    // file at most. minimumCodeSize: the byte before them, 1 to 11.
    LzwDecoder(const uchar *data, qsizetype size, int minimumCodeSize);

    // Fills out with the next count indices. False when the data ends (its
    // end code, its last sub-block or the file) before they are all there,
    // or a code names no entry: the image is incomplete or damaged.
    bool read(uchar *out, int count);

private:
    static constexpr int MaxCodes = 4096;

    int nextCode();
    // Takes bytes of the sub-blocks into m_bits while there is room.
    void refill();
    void clear();
    // The string of code, first byte last, into m_stack; its length.
    int unwind(int code);
    // The string of code written forward at out, which has room for it.
    void write(int code, uchar *out) const;

    const uchar *m_data;
    qsizetype m_size;
    qsizetype m_at = 0;
    int m_blockLeft = 0;  // bytes left in the current sub-block
    bool m_ended = false;  // the data or its end code has been reached
    bool m_dataEnded = false;  // no byte of the sub-blocks is left
    quint64 m_bits = 0;
    int m_bitCount = 0;

    const int m_rootBits;
    const int m_clearCode;
    const int m_endCode;
    int m_codeBits = 0;
    int m_nextFree = 0;
    int m_previous = -1;  // none after a clear

    std::array<quint16, MaxCodes> m_prefix{};
    std::array<uchar, MaxCodes> m_suffix{};
    std::array<uchar, MaxCodes> m_first{};  // the first byte of each string
    std::array<quint16, MaxCodes> m_length{};
    std::array<uchar, MaxCodes> m_stack{};
    int m_pending = 0;  // bytes of m_stack not given out yet, from the top
};
