/*
 * A new opacity below 1 takes a picture of the widget if none fits its size and scale, then asks
 * for a repaint. The event filter sits on the widget and its descendant widgets, swallows their
 * paint events and paints the picture instead. At opacity 1 paint events pass through again.
 */
#include "ui/Fade.h"

#include "ui/Pixels.h"

#include <algorithm>

#include <QChildEvent>
#include <QPainter>
#include <QWidget>

namespace nookery {

namespace {
const char* FADE_PROPERTY = "nookeryFade";
}

Fade::Fade(QWidget* widget) : QObject(widget), widget_(widget) { watch(widget); }

Fade* Fade::of(QWidget* widget) {
    if (Fade* fade = find(widget)) return fade;
    auto* fade = new Fade(widget);
    widget->setProperty(FADE_PROPERTY, QVariant::fromValue<QObject*>(fade));
    return fade;
}

Fade* Fade::find(const QWidget* widget) {
    return qobject_cast<Fade*>(widget->property(FADE_PROPERTY).value<QObject*>());
}

// Recurses, since an event filter sees only the object it is installed on; widgets added later
// come in through ChildAdded.
void Fade::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType()) watch(child);
}

void Fade::set_opacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    if (opacity_ < 1.0 && (picture_.isNull() || picture_scale_ != shown_scale(widget_) ||
                           picture_.deviceIndependentSize() != QSizeF(widget_->size())))
        take_picture();
    widget_->update();
}

void Fade::take_picture() {
    picture_scale_ = shown_scale(widget_);
    // At least one pixel each way, because a painter cannot open on an empty image.
    const QSize pixels = (QSizeF(widget_->size()) * picture_scale_).toSize().expandedTo({1, 1});
    picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // A 100 by 50 widget at scale 1.5 gets 150 by 75 pixels, which this ratio makes measure 100 by
    // 50 again.
    picture_.setDevicePixelRatio(picture_scale_);
    picture_.fill(Qt::transparent);
    // Lets the paint events that render() sends reach the widgets; otherwise the filter would
    // swallow them and the picture stay blank.
    rendering_ = true;
    widget_->render(&picture_, QPoint(), QRegion(), QWidget::DrawChildren);
    rendering_ = false;
}

bool Fade::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) watch(child);
            break;
        case QEvent::Paint:
            if (!draws_itself()) break;
            if (watched == widget_ && opacity_ > 0.0) {
                QPainter painter(widget_);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.setOpacity(opacity_);
                painter.drawImage(QRectF(QPointF(0, 0), picture_.deviceIndependentSize()), picture_);
            }
            return true;  // the children are in the picture
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nookery
