#include "ui/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// The sources are compiled into a static library, whose resource
// initialiser the linker would drop unless something refers to it; this
// must stay outside any namespace.
static void registerArtworkResources() { Q_INIT_RESOURCE(tessaly); }

namespace {

constexpr QSize PointerSize{32, 32};
constexpr QPoint HandHotSpot{8, 9};
constexpr QPoint LinkHotSpot{6, 0};

void ensureResources()
{
    static const bool registered = (registerArtworkResources(), true);
    Q_UNUSED(registered);
}

QString sourceOf(Artwork::Picture picture)
{
    using P = Artwork::Picture;
    switch (picture) {
    case P::TitleIcon: return QStringLiteral("title_icon");
    case P::Minimise: return QStringLiteral("face_minimise");
    case P::Close: return QStringLiteral("face_close");
    case P::ToolOpen: return QStringLiteral("tool_open");
    case P::ToolSave: return QStringLiteral("tool_save");
    case P::ToolZoomIn: return QStringLiteral("tool_zoom_in");
    case P::ToolZoomOut: return QStringLiteral("tool_zoom_out");
    case P::ToolMove: return QStringLiteral("tool_move");
    case P::ToolDither: return QStringLiteral("tool_dither");
    case P::ToolHelp: return QStringLiteral("tool_help");
    case P::Logo: return QStringLiteral("logo");
    }
    Q_UNREACHABLE();
}

// The source drawn to fill an image of size x ratio device pixels.
QImage render(const QString &source, QSize size, qreal ratio)
{
    ensureResources();
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/artwork/%1.svg").arg(source));
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

// Rendered once for each source, size and ratio.
QPixmap cached(const QString &source, QSize size, qreal ratio, QImage (*finish)(QImage) = nullptr)
{
    const QString key =
        QStringLiteral("tessaly/%1/%2x%3@%4").arg(source).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image = render(source, size, ratio);
        pixmap = QPixmap::fromImage(finish ? finish(image) : image);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// Pointers have two colours and a mask: every pixel becomes opaque black,
// opaque white or transparent, whatever the edge smoothing left.
QImage twoColoured(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) < 128)
                line[x] = qRgba(0, 0, 0, 0);
            else
                line[x] = qGray(pixel) < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    return image;
}

QCursor pointer(const QString &source, QPoint hotSpot, qreal ratio)
{
    return QCursor(cached(source, PointerSize, ratio, twoColoured), hotSpot.x(), hotSpot.y());
}

qreal finestRatio() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

}  // namespace

QSize Artwork::size(Picture picture)
{
    switch (picture) {
    case Picture::Minimise:
    case Picture::Close: return {20, 20};
    case Picture::Logo: return {72, 72};
    default: return {24, 24};
    }
}

QPixmap Artwork::pixmap(Picture picture, qreal devicePixelRatio)
{
    return cached(sourceOf(picture), size(picture), devicePixelRatio);
}

// Up to 64 pixels: the window manager and the task bar draw it small, and the
// larger sizes would only slow every start; the installed theme icons serve
// the large places.
QIcon Artwork::windowIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64})
        icon.addPixmap(cached(QStringLiteral("window_icon"), QSize(side, side), 1.0));
    return icon;
}

QCursor Artwork::openHandCursor() { return openHandCursor(finestRatio()); }
QCursor Artwork::grabbingHandCursor() { return grabbingHandCursor(finestRatio()); }
QCursor Artwork::linkCursor() { return linkCursor(finestRatio()); }

QCursor Artwork::openHandCursor(qreal devicePixelRatio)
{
    return pointer(QStringLiteral("cursor_open_hand"), HandHotSpot, devicePixelRatio);
}

QCursor Artwork::grabbingHandCursor(qreal devicePixelRatio)
{
    return pointer(QStringLiteral("cursor_grabbing_hand"), HandHotSpot, devicePixelRatio);
}

QCursor Artwork::linkCursor(qreal devicePixelRatio)
{
    return pointer(QStringLiteral("cursor_link"), LinkHotSpot, devicePixelRatio);
}
