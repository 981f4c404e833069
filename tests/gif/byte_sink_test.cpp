#include "gif/byte_sink.h"

#include <QIODevice>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Keeps each write it is handed as a piece of its own; refuses every write
// once `refuseFrom` pieces have been taken.
class PieceDevice : public QIODevice {
public:
    explicit PieceDevice(int refuseFrom = -1) : m_refuseFrom(refuseFrom) { open(WriteOnly | Unbuffered); }

    std::vector<QByteArray> pieces;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (int(pieces.size()) == m_refuseFrom)
            return -1;
        pieces.emplace_back(data, size);
        return size;
    }

private:
    int m_refuseFrom;
};

// Writes `size` bytes in steps of 256, as the sub-blocks come, and finishes;
// returns the bytes written.
QByteArray written(ByteSink &sink, qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    for (qsizetype at = 0; at < size; at += 256)
        sink.write(reinterpret_cast<const quint8 *>(bytes.constData()) + at, std::min<qsizetype>(256, size - at));
    sink.finish();
    return bytes;
}

TEST(ByteSink, AFaceIsHandedOverInOneWriteALargerFileInPiecesOfAMegabyte)
{
    constexpr qsizetype Piece = ByteSink::PieceBytes;
    const std::pair<qsizetype, std::vector<qsizetype>> cases[] = {
        {0, {}},
        {1, {1}},
        {52000, {52000}},  // about the largest face
        {Piece, {Piece}},
        {Piece + 1, {Piece, 1}},
        {5 * Piece / 2, {Piece, Piece, Piece / 2}},
    };
    for (const auto &[size, pieceSizes] : cases) {
        PieceDevice device;
        ByteSink sink(device);
        const QByteArray bytes = written(sink, size);
        EXPECT_FALSE(sink.failed());
        std::vector<qsizetype> sizes;
        QByteArray joined;
        for (const QByteArray &piece : device.pieces) {
            sizes.push_back(piece.size());
            joined += piece;
        }
        EXPECT_EQ(sizes, pieceSizes) << size << " bytes";
        EXPECT_EQ(joined, bytes) << size << " bytes";
    }
}

// After a refused piece nothing more reaches the device, and the sink says so.
TEST(ByteSink, ARefusedPieceIsTheLast)
{
    for (int refuseFrom : {0, 1}) {
        PieceDevice device(refuseFrom);
        ByteSink sink(device);
        written(sink, 3 * ByteSink::PieceBytes);
        EXPECT_TRUE(sink.failed());
        EXPECT_EQ(int(device.pieces.size()), refuseFrom);
    }
}

}  // namespace
