#include "app/window_skin.h"

#include "ui/colours.h"

#include <QColor>
#include <QList>
#include <algorithm>
#include <array>

namespace {

constexpr int Width = WindowSkin::Size.width();
constexpr int Height = WindowSkin::Size.height();

// See-through pixels at each end of a corner row, outermost row first: a
// quarter-circle cut reaching 7 pixels along each edge. The bottom corners
// stop one row short, so the four corners leave 90 pixels see-through.
constexpr std::array<int, 7> TopCut{7, 5, 4, 3, 2, 1, 1};
constexpr std::array<int, 6> BottomCut{7, 5, 4, 3, 2, 1};

constexpr QRgb Outline = qRgb(0, 0, 0);
constexpr QRgb TitleTop = qRgb(215, 240, 252);
constexpr QRgb ToolBand = qRgb(234, 248, 211);
constexpr QRgb Frame = qRgb(231, 246, 218);
constexpr QRgb FrameLine = qRgb(233, 248, 212);

constexpr int TitleLastRow = 28;
constexpr int TitleWhiteRow = 20;  // the shading reaches white here
constexpr int ToolLastRow = 60;
constexpr QRect Field{QPoint(6, 66), QPoint(489, 491)};
constexpr QRect FrameLineRect{QPoint(2, 62), QPoint(493, 495)};

// See-through pixels at each end of row y; a row outside the skin is all
// see-through.
int cutWidth(int y)
{
    if (y < 0 || y >= Height)
        return Width;
    const int fromBottom = Height - 1 - y;
    if (y < int(TopCut.size()))
        return TopCut[y];
    if (fromBottom < int(BottomCut.size()))
        return BottomCut[fromBottom];
    return 0;
}

// Row 1 has TitleTop, row TitleWhiteRow and below white, linear between.
QRgb titleShade(int y)
{
    const double t = std::min(1.0, double(y - 1) / (TitleWhiteRow - 1));
    const auto mix = [t](int from) { return qRound(from + (255 - from) * t); };
    return qRgb(mix(qRed(TitleTop)), mix(qGreen(TitleTop)), mix(qBlue(TitleTop)));
}

// The colours inside the outline of row y, from cut to end, by band: each
// band's colour laid over the row at once (a pixel at a time took the first
// paint nearly 3 ms).
void fillRow(QRgb *line, int y, int cut, int end)
{
    const auto lay = [line, cut, end](int from, int to, QRgb colour) {
        std::fill(line + std::max(from, cut), line + std::min(to, end), colour);
    };
    if (y <= ToolLastRow) {
        lay(cut, end, y <= TitleLastRow ? titleShade(y) : ToolBand);
        return;
    }
    lay(cut, end, Frame);
    const QRect &r = FrameLineRect;
    if (y == r.top() || y == r.bottom()) {
        lay(r.left(), r.right() + 1, FrameLine);
    } else if (y > r.top() && y < r.bottom()) {
        lay(r.left(), r.left() + 1, FrameLine);
        lay(r.right(), r.right() + 1, FrameLine);
    }
    if (y >= Field.top() && y <= Field.bottom())
        lay(Field.left(), Field.right() + 1, colours::WorkspaceColour.rgb());
}

// One row: see-through beyond the cut, the band's colours inside it, and
// the outline on every pixel that touches a see-through one side-on: the
// ends of the row and, at the corners, the steps of the cut, so the outline
// follows the cut as a one-pixel line.
void drawRow(QRgb *line, int y)
{
    const int cut = cutWidth(y);
    const int end = Width - cut;
    std::fill(line, line + Width, qRgba(0, 0, 0, 0));
    fillRow(line, y, cut, end);
    const int outline = std::min(std::max({cut + 1, cutWidth(y - 1), cutWidth(y + 1)}), end);
    std::fill(line + cut, line + outline, Outline);
    std::fill(line + std::max(Width - outline, cut), line + end, Outline);
}

QImage draw()
{
    QImage img(WindowSkin::Size, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        drawRow(reinterpret_cast<QRgb *>(img.scanLine(y)), y);
    return img;
}

const QImage &skin()
{
    static const QImage drawn = draw();
    return drawn;
}

}  // namespace

QImage WindowSkin::image(qreal devicePixelRatio)
{
    if (devicePixelRatio == 1.0)
        return skin();
    QImage scaled = skin().scaled(Size * devicePixelRatio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QRegion WindowSkin::mask(QSize windowSize)
{
    // Each row is opaque between its cuts: one rectangle for each run of
    // rows cut alike, a dozen in all, where a region read from the skin's
    // bitmap took a start 2 to 3 ms.
    static const QRegion opaque = [] {
        QList<QRect> runs;
        for (int y = 0; y < Height; ++y) {
            const int cut = cutWidth(y);
            if (!runs.isEmpty() && runs.back().left() == cut)
                runs.back().setBottom(y);
            else
                runs.append(QRect(cut, y, Width - 2 * cut, 1));
        }
        QRegion region;
        region.setRects(runs.constData(), int(runs.size()));
        return region;
    }();
    return opaque.intersected(QRect(QPoint(0, 0), windowSize));
}
