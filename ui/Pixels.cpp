#include "ui/Pixels.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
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

}  // namespace nookery
