#pragma once
// The few widget kinds the screen is made of: a panel drawn with a rounded-rectangle style, a
// label with such a style behind its text, and a picture view that fits or covers.
#include <functional>
#include <memory>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

class QLayout;
class QScrollArea;
class QTextLayout;

#include "ui/Style.h"

namespace nookery {

// A piece that a panel draws itself instead of holding it as a widget of its own: a box, a
// picture fitted with its aspect ratio kept and centred, or a text. A tile or a bin is rebuilt
// after every tap, and each widget it holds costs far more to make, show and throw away than
// the few lines that draw it. Pieces ignore taps: a tap anywhere reaches the panel.
struct Piece {
    enum class Kind { Box, Picture, Text };
    Kind kind = Kind::Box;
    QString name;  // to find it by
    // Where it lies: at fractions of the panel's width and height (left, top, right, bottom),
    // so that it follows the panel when stretched; or, when at is set, at that rectangle.
    double left = 0, top = 0, right = 1, bottom = 1;
    QRect at;
    BoxStyle box;
    QImage picture;
    double opacity = 1.0;  // the picture's
    QString text;
    int pixel_size = 14;
    Color color = TEXT_CREAM;
    Qt::Alignment align = Qt::AlignCenter;

    static Piece box_at(const QString& name, const BoxStyle& style, double left, double right, double top,
                        double bottom);
    static Piece box_in(const QString& name, const BoxStyle& style, const QRect& at);
    static Piece picture_at(const QString& name, const QImage& picture, double opacity, double left, double right,
                            double top, double bottom);
    static Piece text_at(const QString& name, const QString& text, int pixel_size, Color color, Qt::Alignment align,
                         double left, double right, double top, double bottom);
};

class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr, const QString& name = {});
    void set_box_style(const BoxStyle& style);
    const BoxStyle& box_style() const { return style_; }

    // Drawn over the panel's box in the order added.
    void add_piece(Piece piece);
    const QList<Piece>& pieces() const { return pieces_; }
    const Piece* piece(const QString& name) const;  // the first of that name
    QRectF piece_rect(const Piece& piece) const;    // in the panel's coordinates
    // From now on a piece is drawn only while it lies wholly inside clip's area (a tile stretched
    // over a basket slot shorter than itself would show its label below the basket).
    void show_pieces_only_inside(QWidget* clip);
    bool piece_shown(const Piece& piece) const;

    // Every input event that reaches the panel goes here first when set (tiles use it).
    std::function<bool(QEvent*)> on_input;

    // How assistive tools see the panel (ui/Accessible.h): its role; its name, when set read at
    // each asking (else the widget's accessible name); its children in the order a reader lists
    // them, when not the order they were made in. A push button with on_input is pressed by a
    // reader as a tap presses it.
    QAccessible::Role access_role = QAccessible::Client;
    std::function<QString()> access_name;
    std::function<QList<QWidget*>()> access_children;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    BoxStyle style_{};
    QList<Piece> pieces_;
    QPointer<QWidget> clip_;
};

class BoxLabel : public QLabel {
    Q_OBJECT
public:
    explicit BoxLabel(QWidget* parent = nullptr, const QString& name = {});
    void set_box_style(const BoxStyle& style);
    const BoxStyle& box_style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxStyle style_{};
    bool has_style_ = false;
};

class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Fit, Cover };
    explicit PictureView(Mode mode, QWidget* parent = nullptr, const QString& name = {});
    void set_image(const QImage& image);  // a null image shows the fill colour only
    void set_fill(const QColor& color);
    void set_picture_opacity(double opacity);
    const QImage& image() const { return image_; }
    QColor fill() const { return fill_; }
    // Where the picture is drawn inside the view.
    QRectF picture_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Mode mode_;
    QImage image_;
    QColor fill_ = Qt::transparent;
    double opacity_ = 1.0;
};

// A label whose lines break at word boundaries and, for a word longer than the line, inside the
// word. QLabel's own wrapping lets such a word run past the edge, and its minimum width grows
// with the longest word, which would widen whatever holds it. Alignment follows the label's.
// Its text is plain, whatever it holds, and is laid out in time linear in its length: a service
// can put any text here.
class WrappedText : public QLabel {
    Q_OBJECT
public:
    explicit WrappedText(const QString& text = {}, QWidget* parent = nullptr);
    ~WrappedText() override;
    // Lays the text out as the label breaks it. A negative width breaks only at the text's own
    // line ends; widest then gets the widest line. Gives the height.
    static double lay_out(QTextLayout& layout, const QString& text, const QFont& font, Qt::Alignment alignment,
                          int width, double* widest = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double lay_out(QTextLayout& layout, int width, double* widest = nullptr) const;
    // The text laid out at that inner width; the last one made is kept, so that painting (at
    // every scroll of a list) does not lay a long text out again.
    const QTextLayout& laid_out(int width, double* height) const;
    // Layouts ask for the height at a few widths many times over while a long list settles;
    // each answer is kept until the text or the font changes.
    void forget_measures_if_stale() const;
    void forget_measures() const;
    // The text laid out once without breaking: its widest line, and its height at any width
    // that holds that line.
    void measure_natural() const;
    struct Measure {
        int width;
        int height;
    };
    mutable QString measured_text_;
    mutable QList<Measure> measures_;
    mutable int natural_width_ = -1;
    mutable int natural_height_ = 0;
    mutable std::unique_ptr<QTextLayout> kept_layout_;
    mutable int kept_width_ = 0;
    mutable double kept_height_ = 0;
};

// A framed entry of a menu list, laid out by hand: a fixed-size piece in front (optional), a
// text taking the width that is left, and a column of buttons at the end, each centred
// vertically. It has no layout of its own, so building thousands of them posts nothing to them,
// and the list asks each for its height once per width.
class MenuRow : public Panel {
    Q_OBJECT
public:
    explicit MenuRow(QWidget* parent = nullptr, const QString& name = {});
    // Each piece becomes a child of the row; they are placed in the order front, text, buttons.
    void set_front(QWidget* piece);
    void set_text(QLabel* text);
    void add_button(QWidget* button);

    // The sizes of the pieces a row will have, and its text: enough to measure the row, and to
    // draw it as its frame, before its pieces exist.
    struct Sketch {
        QSize front;  // empty: no front piece
        QString text;
        int text_pixel_size = 0;
        QList<QSize> buttons;  // top to bottom
    };
    // The pieces are made by build only when the row comes near the visible part of its list
    // (see keep_rows_built_near_view), and let go again when it is far from it: a list of
    // thousands of rows then holds the widgets of a few dozen.
    void defer_pieces(Sketch sketch, std::function<void(MenuRow&)> build);
    bool pieces_deferred() const { return bool(build_); }
    bool has_pieces() const { return front_ || text_ || !buttons_.isEmpty(); }
    void build_pieces();
    void drop_pieces();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    int buttons_width() const;
    int buttons_height() const;
    int front_width() const;
    int front_height() const;
    int text_width(int width) const;
    int sketch_text_height(int width) const;
    QFont sketch_font() const;
    void place();
    // Places the pieces again, and tells the list when the row's height changed.
    void fit_pieces();

    QWidget* front_ = nullptr;
    QLabel* text_ = nullptr;
    QList<QWidget*> buttons_;
    Sketch sketch_;
    std::function<void(MenuRow&)> build_;
    bool building_ = false;
    // The sketch's text measured unbroken, and at the last width asked for.
    mutable int sketch_natural_width_ = -1;
    mutable int sketch_natural_height_ = 0;
    mutable int sketch_measured_width_ = -1;
    mutable int sketch_measured_height_ = 0;
};

// Builds the deferred rows of a scrolled list that lie within a screenful of its visible part,
// at once whenever the list scrolls, resizes or is laid out again, and lets go of the pieces of
// rows several screenfuls away. The rows are the widgets of list, the area's scrolled page.
void keep_rows_built_near_view(QScrollArea* area, QLayout* list);

// While it lives, the widget holding the list is hidden, so that the entries added to it are
// not shown one at a time (each would lay the whole list out again): they show with the list, in one layout pass,
// when it ends.
class ShownTogether {
public:
    explicit ShownTogether(QLayout* list);
    ~ShownTogether();
    ShownTogether(const ShownTogether&) = delete;
    ShownTogether& operator=(const ShownTogether&) = delete;

private:
    QWidget* list_;
    bool was_hidden_;
};

// A panel over the board takes every tap that lands on it, so nothing beneath sees it.
void swallow_taps(Panel* panel);

// A label with the game's text colour and a pixel size, ignoring taps like every label; its text
// is plain, never HTML.
QLabel* make_text(QWidget* parent, const QString& text, int pixel_size, Color color = TEXT_CREAM,
                  Qt::Alignment align = Qt::AlignCenter);
void set_text_look(QLabel* label, int pixel_size, Color color);

// Press-and-drag scrolls the area, with the primary mouse button and with a finger (touches that
// no widget takes arrive as mouse presses). Presses still reach the entries at once, so a tap
// on a button presses it; a press that turns into a drag is taken back from the entry.
void enable_drag_scrolling(QScrollArea* area);

// Places a child by fractions of its parent's size.
void place_fraction(QWidget* child, QSizeF parent, double left, double right, double top, double bottom);

}  // namespace nookery
