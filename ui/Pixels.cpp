#include "ui/Pixels.h"

#include <algorithm>
#include <cmath>

#include <QCache>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace nookery {

double shown_scale(const QWidget* widget) {
    const QWidget* top = widget->window();
    if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget(); proxy && proxy->scene()) {
        double scale = 0;
        for (const QGraphicsView* view : proxy->scene()->views()) {
            const QTransform t = view->transform();
            scale = std::max(scale, std::hypot(t.m11(), t.m12()) * view->devicePixelRatioF());
        }
        if (scale > 0) return scale;
    }
    return widget->devicePixelRatioF();
}

QRectF snap_to_pixels(const QTransform& to_device, const QRectF& rect, QSize* pixels) {
    const QRectF shown = to_device.mapRect(rect);
    const QRectF snapped(QPointF(std::round(shown.left()), std::round(shown.top())),
                         QPointF(std::round(shown.right()), std::round(shown.bottom())));
    if (pixels) *pixels = snapped.size().toSize();
    return to_device.inverted().mapRect(snapped);
}

bool maps_straight(const QTransform& to_device) { return to_device.type() <= QTransform::TxScale; }

namespace {
// Boxes of one style and size look alike (every tile of a shelf, every column): each is drawn
// once and then copied.
struct BoxKey {
    BoxStyle style;
    QSize pixels;
    double scale;
    friend bool operator==(const BoxKey&, const BoxKey&) = default;
    friend size_t qHash(const BoxKey& key, size_t seed) {
        const BoxStyle& s = key.style;
        return qHashMulti(seed, s.fill.r, s.fill.g, s.fill.b, s.fill.a, s.border.r, s.border.g, s.border.b, s.border.a,
                          s.radius, s.border_width, key.pixels.width(), key.pixels.height(), key.scale);
    }
};

double border_pixels(const BoxStyle& style, double scale) {
    return style.border_width > 0 ? std::max(style.border_width * scale, 1.0) : 0.0;
}

// How far from each edge the rounded corners and their smoothing reach; past it, every row and
// column of the box repeats.
int corner_pixels(const BoxStyle& style, double scale) {
    return int(std::ceil(std::max(style.radius, 0) * scale + border_pixels(style, scale))) + 1;
}

// Boxes up to this many pixels are kept whole and copied; larger ones (the shelves' frame, the
// HUD, the menu) are put together at every paint from the small box's pieces, with their middle
// filled, so no copy of megabytes is kept for them.
constexpr qint64 COPIED_BOX_MAX_PIXELS = 128 * 1024;

// Kept as images: the screen paints them as they are, where a pixmap made of each would first
// scan it for transparency.
QImage box_at(const BoxStyle& style, QSize pixels, double scale) {
    static QCache<BoxKey, QImage> drawn(8 * 1024 * 1024);  // costs in bytes
    const BoxKey key{style, pixels, scale};
    if (const QImage* kept = drawn.object(key)) return *kept;
    const QImage made = box_from_corners(style, pixels, scale);
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    if (bytes < drawn.maxCost()) drawn.insert(key, new QImage(made), int(bytes));
    return made;
}

// The smallest box of the style whose rows and columns, repeated, make every larger one.
const QImage* smallest_box(const BoxStyle& style, double scale, int side) {
    static QCache<BoxKey, QImage> smallest(4 * 1024 * 1024);  // costs in bytes
    const BoxKey key{style, {side, side}, scale};
    if (QImage* small = smallest.object(key)) return small;
    auto* small = new QImage(box_drawn_whole(style, {side, side}, scale));
    return smallest.insert(key, small, side * side * 4) ? smallest.object(key) : nullptr;
}

// Draws a large box at a rectangle of device pixels: the small box's corners as they are, its edge
// rows and columns stretched along the sides, and the middle filled with its middle pixel.
bool paint_box_in_pieces(QPainter& painter, const QRect& device, const BoxStyle& style, double scale) {
    const int c = corner_pixels(style, scale);
    const int side = 2 * c + 1;
    const QImage* small = smallest_box(style, scale, side);
    if (!small) return false;
    const int w = device.width(), h = device.height(), x = device.x(), y = device.y();
    painter.save();
    // Logical coordinates become device pixels; the toolkit's clip stays as it was.
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const int far = side - c;
    const int mw = w - 2 * c, mh = h - 2 * c;
    painter.drawImage(QRect(x, y, c, c), *small, QRect(0, 0, c, c));
    painter.drawImage(QRect(x + w - c, y, c, c), *small, QRect(far, 0, c, c));
    painter.drawImage(QRect(x, y + h - c, c, c), *small, QRect(0, far, c, c));
    painter.drawImage(QRect(x + w - c, y + h - c, c, c), *small, QRect(far, far, c, c));
    painter.drawImage(QRect(x + c, y, mw, c), *small, QRect(c, 0, 1, c));
    painter.drawImage(QRect(x + c, y + h - c, mw, c), *small, QRect(c, far, 1, c));
    painter.drawImage(QRect(x, y + c, c, mh), *small, QRect(0, c, c, 1));
    painter.drawImage(QRect(x + w - c, y + c, c, mh), *small, QRect(far, c, c, 1));
    painter.fillRect(QRect(x + c, y + c, mw, mh), QColor::fromRgba(qUnpremultiply(small->pixel(c, c))));
    painter.restore();
    return true;
}

}  // namespace

QImage box_drawn_whole(const BoxStyle& style, QSize pixels, double scale) {
    QImage box(pixels, QImage::Format_ARGB32_Premultiplied);
    box.fill(Qt::transparent);
    QPainter painter(&box);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double border = border_pixels(style, scale);
    const double half = border / 2.0;
    const QRectF rect = QRectF(QPointF(0, 0), QSizeF(pixels)).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(rect, style.radius * scale, style.radius * scale);
    painter.fillPath(path, to_qcolor(style.fill));
    if (border > 0) {
        painter.setPen(QPen(to_qcolor(style.border), border));
        painter.drawPath(path);
    }
    return box;
}

QImage box_from_corners(const BoxStyle& style, QSize pixels, double scale) {
    const int c = corner_pixels(style, scale);
    const int side = 2 * c + 1;
    const int w = pixels.width();
    const int h = pixels.height();
    if (w <= side || h <= side) return box_drawn_whole(style, pixels, scale);
    const QImage* small = smallest_box(style, scale, side);
    if (!small) return box_drawn_whole(style, pixels, scale);
    // Each row is a row of the small box: its own near the top and the bottom, its middle one
    // between; within a row, the middle pixel repeats between the two ends.
    QImage box(pixels, QImage::Format_ARGB32_Premultiplied);
    const int far = side - c;  // where the small box's far corners begin
    for (int y = 0; y < h; ++y) {
        const int from = y < c ? y : (y >= h - c ? y - (h - side) : c);
        const auto* source = reinterpret_cast<const quint32*>(small->constScanLine(from));
        auto* row = reinterpret_cast<quint32*>(box.scanLine(y));
        std::copy_n(source, c, row);
        std::fill_n(row + c, w - 2 * c, source[c]);
        std::copy_n(source + far, c, row + w - c);
    }
    return box;
}

void paint_box(QPainter& painter, const QRectF& area, const BoxStyle& style) {
    const QTransform to_device = painter.deviceTransform();
    if (!maps_straight(to_device)) {  // rotated or sheared: drawn in place
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(area, style.radius, style.radius);
        painter.fillPath(path, to_qcolor(style.fill));
        painter.restore();
        return;
    }
    QSize pixels;
    const QRectF place = snap_to_pixels(to_device, area, &pixels);
    if (pixels.isEmpty()) return;
    const double scale = std::hypot(to_device.m11(), to_device.m12());
    const int side = 2 * corner_pixels(style, scale) + 1;
    if (qint64(pixels.width()) * pixels.height() > COPIED_BOX_MAX_PIXELS && pixels.width() > side &&
        pixels.height() > side && paint_box_in_pieces(painter, to_device.mapRect(place).toRect(), style, scale))
        return;
    draw_image_at_pixel(painter, to_device.mapRect(place).toRect().topLeft(), box_at(style, pixels, scale));
}

void draw_image_at_pixel(QPainter& painter, QPoint device_top_left, const QImage& image) {
    // The raster engine splits a fill of 96 rows or more among threads; pictures this large gain.
    constexpr int BAND_ROWS = 64;
    constexpr qint64 SHARED_FROM_PIXELS = 256 * 1024;
    painter.save();
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
    if (image.height() < 96 || qint64(image.width()) * image.height() >= SHARED_FROM_PIXELS) {
        painter.drawImage(device_top_left, image);
    } else {
        for (int y = 0; y < image.height(); y += BAND_ROWS)
            painter.drawImage(device_top_left + QPoint(0, y), image, QRect(0, y, image.width(), BAND_ROWS));
    }
    painter.restore();
}

}  // namespace nookery
