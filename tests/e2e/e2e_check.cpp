// The checks of the end-to-end test that a shell cannot make by itself:
//   tessaly-e2e-check desktop PNG R G B    writes a one-colour desktop picture
//   tessaly-e2e-check skin SHOT X Y R G B  the window at (X, Y) lets the
//                                          desktop colour show through its
//                                          rounded corners and its right and
//                                          bottom strips, and nowhere else
//   tessaly-e2e-check face GIF             giflib reads a 216 x 216 clock face:
//                                          transparent outside the circle,
//                                          opaque inside it
//   tessaly-e2e-check circle SHOT X Y GIF  the circle of the window at (X, Y)
//                                          shows the face's opaque pixels
//                                          exactly, clear of its outline
// Exit 0 when the check holds; otherwise a line on stderr says what failed.
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <gif_lib.h>

#include <cstdio>
#include <vector>

namespace {

int fail(const QString &what)
{
    std::fprintf(stderr, "e2e check: %s\n", qPrintable(what));
    return 1;
}

int writeDesktop(const QStringList &args)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(args[3].toInt(), args[4].toInt(), args[5].toInt()));
    return image.save(args[2], "PNG") ? 0 : fail("cannot write " + args[2]);
}

// The main window is 502 x 502; its skin is 496 x 498 with rounded corners,
// the 6-pixel strip at the right and the 4-pixel strip at the bottom are cut
// away.
int checkSkin(const QStringList &args)
{
    const QImage shot(args[2]);
    if (shot.isNull())
        return fail("cannot read " + args[2]);
    const QPoint window(args[3].toInt(), args[4].toInt());
    const QRgb desktop = qRgb(args[5].toInt(), args[6].toInt(), args[7].toInt());

    if ((shot.pixel(0, 0) & RGB_MASK) != (desktop & RGB_MASK))
        return fail("the screen's corner does not show the desktop colour: it was not set");

    const std::vector<QPoint> through = {
        {0, 0},     {501, 0},  {0, 501},   {501, 501},  // the corners
        {495, 0},   {0, 497},  // the skin's own corners
        {496, 250}, {499, 40}, {501, 460},  // the right strip
        {250, 498}, {40, 500}, {460, 501},  // the bottom strip
    };
    const std::vector<QPoint> covered = {
        {250, 15}, {40, 45},   {250, 45},  // title area, tool strip
        {10, 70},  {480, 480},  // the workspace
        {250, 3},  {3, 250},   {493, 250}, {250, 495},  // near the skin's edges
    };
    for (const QPoint &p : through) {
        const QRgb got = shot.pixel(window + p);
        if ((got & RGB_MASK) != (desktop & RGB_MASK))
            return fail(QStringLiteral("the desktop does not show at (%1, %2) of the window: %3")
                            .arg(p.x())
                            .arg(p.y())
                            .arg(QColor(got).name()));
    }
    for (const QPoint &p : covered) {
        const QRgb got = shot.pixel(window + p);
        if ((got & RGB_MASK) == (desktop & RGB_MASK))
            return fail(QStringLiteral("the desktop shows through at (%1, %2) of the window").arg(p.x()).arg(p.y()));
    }
    return 0;
}

int checkFace(const QStringList &args)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(qPrintable(args[2]), &error);
    if (!gif)
        return fail("giflib cannot open " + args[2] + ": " + GifErrorString(error));
    struct Closer {
        GifFileType *gif;
        ~Closer() { DGifCloseFile(gif, nullptr); }
    } closer{gif};
    if (DGifSlurp(gif) != GIF_OK)
        return fail("giflib cannot decode " + args[2] + ": " + GifErrorString(gif->Error));
    if (gif->SWidth != 216 || gif->SHeight != 216 || gif->ImageCount != 1)
        return fail(QStringLiteral("not one 216 x 216 picture: %1 x %2, %3 images")
                        .arg(gif->SWidth)
                        .arg(gif->SHeight)
                        .arg(gif->ImageCount));
    GraphicsControlBlock control;
    if (DGifSavedExtensionToGCB(gif, 0, &control) != GIF_OK || control.TransparentColor < 0)
        return fail("no transparent colour");
    const GifByteType *pixels = gif->SavedImages[0].RasterBits;
    for (int y = 0; y < 216; ++y) {
        for (int x = 0; x < 216; ++x) {
            // Distance from the centre of the square, in pixels; the rim
            // itself may go either way.
            const double dx = x + 0.5 - 108, dy = y + 0.5 - 108;
            const double r2 = dx * dx + dy * dy;
            const bool transparent = pixels[y * 216 + x] == control.TransparentColor;
            if (r2 > 109.0 * 109.0 && !transparent)
                return fail(QStringLiteral("opaque outside the circle at (%1, %2)").arg(x).arg(y));
            if (r2 < 106.0 * 106.0 && transparent)
                return fail(QStringLiteral("transparent inside the circle at (%1, %2)").arg(x).arg(y));
        }
    }
    return 0;
}

// The face's square lies at (140, 170) of the window: the workspace's inner
// area at (8, 66), the square at (132, 104) of it. The frame's outline, 2
// pixels wide, is centred 2 pixels right of and below the square's centre.
int checkCircle(const QStringList &args)
{
    const QImage shot(args[2]);
    const QImage face = QImage(args[5]).convertToFormat(QImage::Format_ARGB32);
    if (shot.isNull() || face.isNull())
        return fail("cannot read " + args[2] + " or " + args[5]);
    const QPoint square = QPoint(args[3].toInt(), args[4].toInt()) + QPoint(140, 170);
    int compared = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const double dx = x + 0.5 - 110, dy = y + 0.5 - 110;
            if (qAlpha(face.pixel(x, y)) != 255 || dx * dx + dy * dy > 105.0 * 105.0)
                continue;
            const QRgb shown = shot.pixel(square + QPoint(x, y)) & RGB_MASK;
            if (shown != (face.pixel(x, y) & RGB_MASK))
                return fail(QStringLiteral("the circle shows %1 at (%2, %3) of the face, the file %4")
                                .arg(QColor(shown).name())
                                .arg(x)
                                .arg(y)
                                .arg(QColor(face.pixel(x, y)).name()));
            ++compared;
        }
    }
    return compared > 20000 ? 0 : fail(QStringLiteral("only %1 opaque pixels compared").arg(compared));
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == "desktop" && args.size() == 6)
        return writeDesktop(args);
    if (command == "skin" && args.size() == 8)
        return checkSkin(args);
    if (command == "face" && args.size() == 3)
        return checkFace(args);
    if (command == "circle" && args.size() == 6)
        return checkCircle(args);
    return fail("usage: desktop PNG R G B | skin SHOT X Y R G B | face GIF | circle SHOT X Y GIF");
}
