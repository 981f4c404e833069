#pragma once

#include "gif/gif_result.h"

#include <QImage>
#include <QObject>
#include <QString>

// Writes one picture as a single-image GIF file with a 256-entry colour
// table: 8-bit indexed pictures keep their own table, all others are mapped
// to the 125-colour cube. The file at the path is replaced only by a complete
// new one; a failed save leaves it as it was.
class GIF : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxSide = 32767;  // pixels, the most a GIF size field holds here

    explicit GIF(QObject *parent = nullptr);

    // pic: the picture; hDc: the drawing surface that shows the picture at its
    // origin (null: read pic itself); TransColor: red + 256*green +
    // 65536*blue (NOT a QRgb). UseTrans writes a GIF89a file naming the
    // transparent index, otherwise GIF87a. While the rows are encoded, pending
    // events run after every tenth row; a call on this object from there
    // returns Busy at once.
    GifResult SaveGIF(const QImage &pic, const QString &sFileName, const QImage *hDc = nullptr, bool UseTrans = false,
                      qint32 TransColor = 0);

signals:
    // Share of rows encoded, 0 to 100, after every tenth row.
    void Progress(qint16 Percents);

private:
    void afterRow(int rowsDone, int rows);

    bool m_busy = false;
};
