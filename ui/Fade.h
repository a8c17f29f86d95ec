#pragma once
// Opacity for a widget and everything inside it, drawn at the window's resolution.
//
// The screen is drawn through a scaled scene without a cache, where Qt's opacity effects draw
// nothing. A fading widget is instead rendered once, with its children, at the scale it is shown
// at, and that picture is drawn with the opacity; its children do not draw themselves meanwhile.
// What fades is drawn as it was when the fade began (or when the window's scale last changed).
#include <QImage>
#include <QObject>
#include <QPointer>

class QWidget;

namespace nookery {

class Fade : public QObject {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE set_opacity)
public:
    // The widget's fade, made on first use; it lives as long as the widget.
    static Fade* of(QWidget* widget);
    // The widget's fade if it has one.
    static Fade* find(const QWidget* widget);

    double opacity() const { return opacity_; }
    void set_opacity(double opacity);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Fade(QWidget* widget);
    void watch(QObject* object);
    void take_picture();
    bool draws_itself() const { return opacity_ < 1.0 && !rendering_; }

    QWidget* widget_;
    double opacity_ = 1.0;
    QImage picture_;
    double picture_scale_ = 0;
    bool rendering_ = false;
};

}  // namespace nookery
