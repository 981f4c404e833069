#pragma once

#include "base/descriptor_device.h"
#include "gif/gif_result.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class IndexedPicture;

// Writes one picture as a single-image GIF file with a 256-entry colour
// table: 8-bit indexed pictures keep their own table, all others are mapped
// to the 125-colour cube. The file at the path is replaced only by a complete
// new one; a failed save leaves it as it was. The bytes are made in memory
// first and written in pieces of a megabyte: a face is one write.
class GIF : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxSide = 32767;  // pixels, the most a GIF size field holds here

    explicit GIF(QObject *parent = nullptr);

    // pic: the picture; hDc: the drawing surface that shows the picture at its
    // origin (null: read pic itself); TransColor: red + 256*green +
    // 65536*blue (NOT a QRgb). UseTrans writes a GIF89a file naming the
    // transparent index, otherwise GIF87a. After every tenth row, Progress is
    // raised and then the between-rows step runs; a call on this object from
    // either returns Busy at once.
    GifResult SaveGIF(const QImage &pic, const QString &sFileName, const QImage *hDc = nullptr, bool UseTrans = false,
                      qint32 TransColor = 0);
    // The same bytes to a device such as standard output.
    GifResult SaveGIF(const QImage &pic, DescriptorDevice &out, const QImage *hDc = nullptr, bool UseTrans = false,
                      qint32 TransColor = 0);

    // What runs after each Progress, before the next row: the caller's
    // choice (a window lets its pending events run). None by default.
    void setBetweenRows(std::function<void()> step) { m_betweenRows = std::move(step); }

signals:
    // Share of rows encoded, 0 to 100, after every tenth row.
    void Progress(qint16 Percents);

private:
    void encode(const IndexedPicture &picture, QIODevice &out, bool useTrans);
    void afterRow(int rowsDone, int rows);

    std::function<void()> m_betweenRows;
    bool m_busy = false;
};
