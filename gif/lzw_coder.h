#pragma once

#include "gif/code_packer.h"

#include <array>
#include <vector>

// LZW over 8-bit pixels with a fixed code width of 9 bits. Every row starts
// a fresh table with a clear code, and a table learns at most 253 strings
// (codes 258 to 510): a decoder then never reaches code 512 and never widens
// its codes, so 9 bits stay right throughout, the end code included.
//
// A string is known by its code; a longer one is a known string plus one
// pixel, so the table maps (pixel, prefix code) to the code of the longer
// string: one array read a pixel. The slots filled since the last clear are
// noted and emptied again, so the table is allocated once and never swept.
class LzwCoder {
public:
    static constexpr quint16 ClearCode = 256;
    static constexpr quint16 EndCode = 257;
    static constexpr quint16 FirstLearnedCode = 258;
    static constexpr int MaxLearned = 253;

    explicit LzwCoder(CodePacker &packer);

    // One row of width pixels, left to right; nothing for width 0.
    void encodeRow(const quint8 *pixels, int width);
    // The end code, then the last sub-block.
    void finish();

private:
    // Codes below this fit the table; learned codes stay below 511.
    static constexpr int PrefixSpan = 512;

    std::size_t forgetLearned(std::size_t learned);

    CodePacker &m_packer;
    // [pixel * PrefixSpan + prefix]: code of the prefix's string extended by
    // the pixel, 0 while unknown. Indexed pixel first so the row of a pixel,
    // known early, is added to the prefix without a multiply on the chain of
    // dependent reads.
    std::vector<quint16> m_next;
    std::array<quint32, MaxLearned> m_filled{};  // slots of m_next set since the last clear
    std::vector<quint16> m_codes;  // one row's codes, before packing
};
