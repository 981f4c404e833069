#include "app/window_skin.h"

#include "app/colours.h"

#include <QBitmap>
#include <QColor>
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

int cutWidth(int y)
{
    const int fromBottom = Height - 1 - y;
    if (y < int(TopCut.size()))
        return TopCut[y];
    if (fromBottom < int(BottomCut.size()))
        return BottomCut[fromBottom];
    return 0;
}

bool seeThrough(int x, int y)
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return true;
    const int cut = cutWidth(y);
    return x < cut || x >= Width - cut;
}

// Row 1 has TitleTop, row TitleWhiteRow and below white, linear between.
QRgb titleShade(int y)
{
    const double t = std::min(1.0, double(y - 1) / (TitleWhiteRow - 1));
    const auto mix = [t](int from) { return qRound(from + (255 - from) * t); };
    return qRgb(mix(qRed(TitleTop)), mix(qGreen(TitleTop)), mix(qBlue(TitleTop)));
}

bool onFrameLine(int x, int y)
{
    const QRect &r = FrameLineRect;
    const bool row = (y == r.top() || y == r.bottom()) && x >= r.left() && x <= r.right();
    const bool column = (x == r.left() || x == r.right()) && y >= r.top() && y <= r.bottom();
    return row || column;
}

// The colour inside the outline, by band.
QRgb fill(int x, int y)
{
    if (y <= TitleLastRow)
        return titleShade(y);
    if (y <= ToolLastRow)
        return ToolBand;
    if (Field.contains(x, y))
        return colours::WorkspaceColour.rgb();
    return onFrameLine(x, y) ? FrameLine : Frame;
}

// The outline runs along the image edges and, at the corners, along every
// pixel that touches a see-through one side-on, so it follows the cut as a
// one-pixel line.
bool onOutline(int x, int y)
{
    return seeThrough(x - 1, y) || seeThrough(x + 1, y) || seeThrough(x, y - 1) || seeThrough(x, y + 1);
}

QImage draw()
{
    QImage img(WindowSkin::Size, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < Width; ++x) {
            if (seeThrough(x, y))
                line[x] = qRgba(0, 0, 0, 0);
            else
                line[x] = onOutline(x, y) ? Outline : fill(x, y);
        }
    }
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
    static const QRegion opaque(QBitmap::fromImage(skin().createAlphaMask()));
    return opaque.intersected(QRect(QPoint(0, 0), windowSize));
}
