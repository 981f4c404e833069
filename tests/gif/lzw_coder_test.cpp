/*
 * Checks the compressed image data of a GIF by running rows through LzwCoder, CodePacker,
 * SubBlockWriter and ByteSink into memory. A few short results are fixed as bytes; longer random
 * rows are compared with TextKeyedModel, a slow second coder that shares no code with the first.
 * Both start each row with a clear code and use nine-bit codes throughout. The last test feeds
 * SubBlockWriter alone to fix where blocks are cut.
 */
#include "gif/byte_sink.h"
#include "gif/code_packer.h"
#include "gif/lzw_coder.h"
#include "gif/sub_block_writer.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Row = std::vector<quint8>;

// The image data (sub-blocks, without the terminator) our coder writes.
QByteArray encode(const std::vector<Row> &rows)
{
    // Each stage holds a reference to the one declared before it. The coder is finished first,
    // since its end code and last partial block still pass through the sink; sink.finish() then
    // hands what the sink has gathered to the buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ByteSink sink(buffer);
    SubBlockWriter blocks(sink);
    CodePacker packer(blocks);
    LzwCoder coder(packer);
    for (const Row &row : rows)
        coder.encodeRow(row.data(), static_cast<int>(row.size()));
    coder.finish();
    sink.finish();
    return bytes;
}

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// The plain model of the coder: a table keyed by the three-digit texts of
// the pixels, and codes written one bit at a time into a 256-byte block
// whose byte 0 is the count.
class TextKeyedModel {
public:
    QByteArray encode(const std::vector<Row> &rows)
    {
        for (const Row &row : rows)
            encodeRow(row);
        // The end code is written even with no rows, so the last block holds at least two bytes. A
        // block of exactly 255 bytes is also still waiting here. The output gathers in members, so
        // one model serves one call.
        writeCode(257);
        m_out.append(reinterpret_cast<const char *>(m_block), 1 + m_block[0]);
        return m_out;
    }

private:
    static std::string threeDigits(int value)
    {
        // Fixed width keeps the keys apart: the pixels 1, 12 and 11, 2 would both read 112, but
        // become 001012 and 011002.
        const std::string text = "00" + std::to_string(value);
        return text.substr(text.size() - 3);
    }

    void clearTable()
    {
        m_table.clear();
        writeCode(256);
    }

    void encodeRow(const Row &row)
    {
        // Strings never run across rows. A row needs at least one pixel, because row[0] is read
        // without a check.
        clearTable();
        std::string key = threeDigits(row[0]);
        int prefix = row[0];
        for (size_t j = 1; j < row.size(); ++j) {
            const std::string suffix = threeDigits(row[j]);
            key += suffix;
            // The key is the longest known string so far and prefix is its code. For 1 2 1 2 1 2
            // the pairs 1 2 and 2 1 become 258 and 259 while 1 and 2 are written; the next 1 2 is
            // found, so 258 goes out, and again at the row's end.
            if (const auto found = m_table.find(key); found != m_table.end()) {
                prefix = found->second;
                continue;
            }
            const int n = static_cast<int>(m_table.size());
            // 253 entries use the codes 258 to 510. Clearing at that point keeps the codes at nine
            // bits. The string that found the table full is not stored.
            if (n < 253) {
                m_table[key] = 258 + n;
                writeCode(prefix);
            } else {
                writeCode(prefix);
                clearTable();
            }
            key = suffix;
            prefix = row[j];
        }
        writeCode(prefix);
    }

    void writeCode(int code)
    {
        for (int i = 0; i < 9; ++i) {
            // A new byte is opened only when another bit needs it, so a full block goes out only
            // if more follows. The starting value 8 makes the first bit open byte 1. The new byte
            // is zeroed because bits are only ever set in it.
            if (m_bitPos == 8) {
                if (m_block[0] == 255) {
                    m_out.append(reinterpret_cast<const char *>(m_block), 256);
                    m_block[0] = 1;
                } else {
                    ++m_block[0];
                }
                m_block[m_block[0]] = 0;
                m_bitPos = 0;
            }
            if (code & (1 << i))
                m_block[m_block[0]] |= static_cast<quint8>(1 << m_bitPos);
            ++m_bitPos;
        }
    }

    std::map<std::string, int> m_table;
    quint8 m_block[256] = {};
    int m_bitPos = 8;
    QByteArray m_out;
};

TEST(LzwCoder, WritesTheKnownSubBlocks)
{
    struct Case {
        const char *name;
        std::vector<Row> rows;
        QByteArray expected;
    };
    const Case cases[] = {
        {"one pixel 0: codes 256 0 257", {{0}}, hex("0400010404")},
        {"pixels 5 5: codes 256 5 5 257", {{5, 5}}, hex("05000B140808")},
        {"1 2 1 2 1 2: codes 256 1 2 258 258 257",
         {{1, 2, 1, 2, 1, 2}},
         hex("07000308102830"
             "20")},
        {"no rows: only the end code", {}, hex("020101")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encode(c.rows).toHex(' '), c.expected.toHex(' ')) << c.name;
}

TEST(LzwCoder, ExactlyOneFullSubBlockIsWrittenWhole)
{
    // 224 pixels with no pair repeated: the clear code, 224 codes and the
    // end code are 226 x 9 bits, 255 bytes.
    Row row(224);
    for (int i = 0; i < 224; ++i)
        row[i] = static_cast<quint8>(i);
    const QByteArray bytes = encode({row});
    ASSERT_EQ(bytes.size(), 256);
    EXPECT_EQ(static_cast<quint8>(bytes[0]), 0xFF);
    // 223 new pairs stay below the table's limit, so no second clear code adds to the length.
    EXPECT_EQ(bytes, TextKeyedModel().encode({row}));
}

TEST(LzwCoder, MatchesTheTextKeyedModel)
{
    std::mt19937 random(1234);
    // In a row without repeats the 255th pixel is the first to find the table full, and the 509th
    // the second, so the widths lie around those points.
    const int widths[] = {1, 2, 3, 100, 253, 254, 255, 256, 509, 510, 511, 1000, 3000, 5000};
    const int alphabets[] = {1, 2, 3, 16, 125, 256};  // few values make long runs and full tables
    for (int width : widths) {
        for (int alphabet : alphabets) {
            std::uniform_int_distribution<int> value(0, alphabet - 1);
            std::vector<Row> rows(3, Row(width));
            for (Row &row : rows) {
                for (quint8 &pixel : row)
                    pixel = static_cast<quint8>(value(random));
            }
            ASSERT_EQ(encode(rows), TextKeyedModel().encode(rows)) << width << " wide, " << alphabet << " values";
        }
    }
}

TEST(SubBlockWriter, WritesAFullBlockOnlyWhenMoreFollows)
{
    struct Case {
        int size;
        std::vector<int> blockCounts;
    };
    // 255 and 510 must not leave an empty block behind, since a count of 0 ends the image data in
    // a GIF.
    const Case cases[] = {{0, {}},         {1, {1}},          {254, {254}},         {255, {255}},
                          {256, {255, 1}}, {510, {255, 255}}, {600, {255, 255, 90}}};
    for (const Case &c : cases) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ByteSink sink(buffer);
        SubBlockWriter blocks(sink);
        std::vector<quint8> data(c.size);
        for (int i = 0; i < c.size; ++i)
            data[i] = static_cast<quint8>(i * 7);
        // In uneven pieces, as the packer hands them over.
        for (int offset = 0; offset < c.size; offset += 97)
            blocks.append(data.data() + offset, std::min(97, c.size - offset));
        blocks.finish();
        sink.finish();

        std::vector<int> counts;
        QByteArray payload;
        // Walks from count byte to count byte, so a wrong count throws off both the list and the
        // payload.
        for (int at = 0; at < bytes.size(); at += 1 + static_cast<quint8>(bytes[at])) {
            counts.push_back(static_cast<quint8>(bytes[at]));
            payload += bytes.mid(at + 1, static_cast<quint8>(bytes[at]));
        }
        EXPECT_EQ(counts, c.blockCounts) << c.size << " bytes";
        EXPECT_EQ(payload, QByteArray(reinterpret_cast<const char *>(data.data()), c.size)) << c.size << " bytes";
    }
}

}  // namespace
