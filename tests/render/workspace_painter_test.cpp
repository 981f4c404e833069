#include "render/workspace_painter.h"

#include "base/twips.h"
#include "face/circle_crop.h"
#include "place/workspace_geometry.h"
#include "render/picture_levels.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct RectCase {
    QRectF twips;
    QRect pixels;
};

// Each of left, top, width and height goes to the nearest pixel on its own,
// halves to even: 22.5 px -> 22, 23.5 -> 24, -0.5 -> 0, -1.5 -> -2.
TEST(Twips, PictureRectRoundsEachSideHalfToEven)
{
    const RectCase cases[] = {
        {{0, 0, 4500, 3375}, {0, 0, 300, 225}},
        {{1372.5, 1522.5, 4500, 3375}, {92, 102, 300, 225}},  // 91.5 -> 92, 101.5 -> 102
        {{809.5, 1100, 5625, 4218.75}, {54, 73, 375, 281}},  // 53.97, 73.33, 281.25
        {{337.5, 352.5, 337.5, 352.5}, {22, 24, 22, 24}},  // 22.5 -> 22, 23.5 -> 24
        {{-7.5, -22.5, 7.5, 22.5}, {0, -2, 0, 2}},  // -0.5 -> 0, -1.5 -> -2
        {{-1920, -120, 2055, 2055}, {-128, -8, 137, 137}},
        {{7.4, 7.6, 14.9, 15.1}, {0, 1, 1, 1}},
    };
    for (const RectCase &c : cases)
        EXPECT_EQ(twips::toPixels(c.twips), c.pixels) << c.twips.left() << ", " << c.twips.top();
}

QImage numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    return image;
}

QImage canvas()
{
    QImage image(60, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(WorkspacePainter, AtFactorOneEveryPicturePixelLandsOnOneDevicePixel)
{
    const QImage picture = numbered(40, 30);
    QImage target = canvas();
    {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);  // must not blur a 1:1 copy
        WorkspacePainter::paint(painter, picture, QRectF(-75, 157.5, 600, 450));  // (-5, 10) px
    }
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QPoint source(x + 5, y - 10);
            const QRgb expected = picture.rect().contains(source) ? picture.pixel(source) : 0u;
            ASSERT_EQ(target.pixel(x, y), expected) << x << ", " << y;
        }
}

// Whatever the decoder's pixel format, a part drawn away from the
// picture's corner shows the pixels an RGB copy shows: a palette's colours,
// pixels of one bit that do not start a byte.
TEST(WorkspacePainter, EveryPixelFormatDrawsAsItsRgbCopy)
{
    const QImage picture = numbered(40, 30);
    const QImage::Format formats[] = {QImage::Format_Indexed8,   QImage::Format_Mono,   QImage::Format_MonoLSB,
                                      QImage::Format_Grayscale8, QImage::Format_RGB888, QImage::Format_RGBA64};
    const auto drawn = [](const QImage &image) {
        QImage target = canvas();
        QPainter painter(&target);
        painter.setClipRect(QRect(13, 7, 21, 17));
        WorkspacePainter::paint(painter, image, QRectF(-75, 157.5, 600, 450));
        painter.end();
        return target;
    };
    for (const QImage::Format format : formats) {
        const QImage converted = picture.convertToFormat(format);
        EXPECT_EQ(drawn(converted), drawn(converted.convertToFormat(QImage::Format_RGB32))) << int(format);
    }
}

TEST(WorkspacePainter, ScaledPictureFillsExactlyItsWholePixelRect)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 10));
    QImage target = canvas();
    {
        QPainter painter(&target);
        WorkspacePainter::paint(painter, picture, QRectF(45, 45, 187.5, 187.5));  // (3, 3, 12.5 -> 12)
    }
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const bool inside = x >= 3 && x < 15 && y >= 3 && y < 15;
            ASSERT_EQ(target.pixel(x, y), inside ? qRgb(200, 10, 10) : 0u) << x << ", " << y;
        }
}

// A stand-in for a photo: soft waves of colour at a few scales with a
// little grain, which a drawing that skips pixels turns into shimmer.
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 grain = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int g = int(grain >> 27) - 16;
            const auto channel = [&](double wave) { return std::clamp(int(128 + 90 * wave) + g, 0, 255); };
            image.setPixel(x, y,
                           qRgb(channel(std::sin(x / 23.0 + y / 41.0)), channel(std::sin(y / 17.0 - x / 53.0)),
                                channel(std::sin((x + y) / 9.0) * 0.5)));
        }
    return image;
}

// The picture's twips at this factor, its centre on the given pixel.
QRectF centredAt(QPointF centre, QSize size, double factor)
{
    const double w = size.width() * 15.0 * factor, h = size.height() * 15.0 * factor;
    return {centre.x() * 15 - w / 2, centre.y() * 15 - h / 2, w, h};
}

// The naive rendering: the whole picture smoothly scaled to its drawn size,
// then put in place.
QImage naive(const QImage &picture, const QRectF &twips, QSize canvasSize)
{
    const QRect target = twips::toPixels(twips);
    QImage out(canvasSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(target.topLeft(), picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

struct Difference {
    double mean = 0;  // per channel
    int max = 0;
};

Difference compare(const QImage &a, const QImage &b, const QRect &area)
{
    Difference d;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24}) {
                const int delta = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                d.mean += delta;
                d.max = std::max(d.max, delta);
            }
        }
    d.mean /= 4.0 * area.width() * area.height();
    return d;
}

constexpr QSize Workspace(479, 424);  // the inner area, pixels

QImage paintedWith(const PictureLevels &levels, const QRectF &twips, QSize size = Workspace)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setClipRect(out.rect());
    WorkspacePainter::paint(painter, levels, twips);
    return out;
}

// Zoomed out, the drawing comes from a halving: it matches the whole picture
// smoothly scaled, where drawing the picture itself would shimmer; zoomed
// in, it is the picture scaled.
TEST(WorkspacePainter, MatchesTheWholePictureSmoothlyScaledAtEveryZoom)
{
    // Sides divisible by 4: at 0.25 and 0.5 a halving is drawn one to one.
    const PictureLevels levels = PictureLevels::build(photo(1200, 900));
    const struct {
        double factor;
        double meanLimit;
        int maxLimit;
    } cases[] = {{0.25, 0.5, 2}, {0.5, 0.5, 2}, {0.75, 1.0, 8}, {1.25, 0.2, 3}, {2.5, 0.2, 3}, {8, 0.2, 3}};
    for (const auto &c : cases) {
        const QRectF twips = centredAt(QPointF(240, 212), levels.picture().size(), c.factor);
        const QRect shown = twips::toPixels(twips) & QRect(QPoint(0, 0), Workspace);
        const Difference d = compare(paintedWith(levels, twips), naive(levels.picture(), twips, Workspace), shown);
        EXPECT_LT(d.mean, c.meanLimit) << c.factor;
        EXPECT_LE(d.max, c.maxLimit) << c.factor;
    }
}

// The screen keeps whole levels and the crop makes the part it needs: the
// pixels are the same wherever the part's edge falls.
TEST(WorkspacePainter, APartDrawnOnTheSpotEqualsTheSameDrawnFromWholeLevels)
{
    const PictureLevels levels = PictureLevels::build(photo(1203, 901));
    for (double factor : {0.25, 0.5, 0.75, 1.0, 1.75}) {
        const QRectF twips = centredAt(QPointF(251.5, 190), levels.picture().size(), factor);
        const QImage screen = paintedWith(levels, twips);
        const QRect clip(132, 104, 216, 216);
        QImage part(Workspace, QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        {
            QPainter painter(&part);
            painter.setClipRect(clip);
            WorkspacePainter::paint(painter, PictureLevels(levels.picture()), twips);
        }
        const Difference d = compare(screen, part, clip);
        EXPECT_LE(d.max, 1) << factor;
    }
}

// tessaly-export holds only the part of a level its crop reads, the window
// the whole level: the same pixels far along the widest strip a JPEG holds,
// where Qt's smooth scaling of a whole level would round apart.
TEST(WorkspacePainter, APartHeldAloneDrawsAsTheWholeLevelFarFromItsCorner)
{
    const QImage strip = photo(65500, 24);
    const QRect clip(132, 104, 216, 216);
    for (double factor : {1.25, 1.5, 1.75, 3.0})
        for (double right : {0.5, 1.0}) {  // the strip's middle, its right end, under the clip's centre
            const QPointF centre(240 + strip.width() * factor * (0.5 - right), 212);
            const QRectF twips = centredAt(centre, strip.size(), factor);
            QImage whole(Workspace, QImage::Format_ARGB32_Premultiplied), part = whole;
            const QRect held =
                WorkspacePainter::sourceRect(strip.size(), twips, clip).part.adjusted(-5, 0, 7, 0) & strip.rect();
            for (auto [out, levels] :
                 {std::pair{&whole, PictureLevels(strip)},
                  std::pair{&part, PictureLevels(strip.copy(held), held.topLeft(), strip.size())}}) {
                out->fill(Qt::transparent);
                QPainter painter(out);
                painter.setClipRect(clip);
                WorkspacePainter::paint(painter, levels, twips);
            }
            EXPECT_EQ(compare(whole, part, clip).max, 0) << factor << ", " << right;
        }
}

// The saved face of a large photo, zoomed out, is the naive full-resolution
// rendering of the same place within rounding.
TEST(WorkspacePainter, CropOfALargePictureMatchesTheNaiveRendering)
{
    const QImage picture = photo(4000, 3000);
    const QRect square = WorkspaceGeometry::cropPixels();
    for (double factor : {0.25, 0.5, 0.75, 1.0}) {
        const QRectF twips = centredAt(QPointF(square.center()) + QPointF(37, -21), picture.size(), factor);
        CircleCrop crop;
        crop.crop(picture, twips);
        const QImage reference = naive(picture, twips, QSize(square.right() + 1, square.bottom() + 1)).copy(square);
        const QImage &face = crop.result();
        double sum = 0;
        int max = 0, inside = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                if (qAlpha(face.pixel(x, y)) == 0)
                    continue;
                ++inside;
                for (int shift : {0, 8, 16}) {
                    const int delta = std::abs(int((face.pixel(x, y) >> shift) & 0xff) -
                                               int((reference.pixel(x, y) >> shift) & 0xff));
                    sum += delta;
                    max = std::max(max, delta);
                }
            }
        ASSERT_GT(inside, 216 * 216 * 3 / 4) << factor;
        // 0.75 is drawn from the picture itself, bilinear against the
        // reference's area average.
        EXPECT_LT(sum / (3.0 * inside), factor == 0.75 ? 1.5 : 0.6) << factor;
        EXPECT_LE(max, factor == 0.75 ? 8 : 2) << factor;
    }
}

}  // namespace
