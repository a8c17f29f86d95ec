#include "ui/Widgets.h"

#include "packs/Pictures.h"
#include "ui/Pixels.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCache>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace nookery {

namespace {
void paint_box(QWidget* widget, const BoxStyle& style, const QRegion& exposed) {
    QPainter painter(widget);
    // Copied pictures are not always held to the widget's share of its parent when the screen is
    // drawn through the scene; the paint event's region is.
    painter.setClipRegion(exposed);
    paint_box(painter, QRectF(widget->rect()), style);
}
}  // namespace

Panel::Panel(QWidget* parent, const QString& name) : QWidget(parent) {
    if (!name.isEmpty()) setObjectName(name);
}

void Panel::set_box_style(const BoxStyle& style) {
    style_ = style;
    update();
}

namespace {
// Where a picture of that size lies fitted into the area, or covering it, centred.
QRectF fitted(QSizeF source, const QRectF& area, bool cover) {
    if (source.isEmpty() || area.isEmpty()) return {};
    const QSizeF target = source.scaled(area.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(target.width() / 2.0, target.height() / 2.0), target);
}

// The picture resampled once to the pixels it covers, shared by every view showing it at that
// size (a shelf shows one item picture on many tiles), so that a frame only copies pixels.
struct PictureKey {
    qint64 image;
    QSize pixels;
    friend bool operator==(const PictureKey&, const PictureKey&) = default;
    friend size_t qHash(const PictureKey& key, size_t seed) {
        return qHashMulti(seed, key.image, key.pixels.width(), key.pixels.height());
    }
};

// A picture already at its size is drawn as it is: a copy for the screen would double its
// memory, and making it would scan and copy its megabytes at the first paint.
QImage picture_at(const QImage& image, QSize pixels) {
    if (image.size() == pixels) return image;
    static QCache<PictureKey, QImage> shown(16 * 1024 * 1024);  // costs in bytes
    const PictureKey key{image.cacheKey(), pixels};
    if (const QImage* kept = shown.object(key)) return *kept;
    const QImage made = in_paint_format(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    if (bytes < shown.maxCost()) shown.insert(key, new QImage(made), int(bytes));
    return made;
}

// Copied pixel for pixel at the window's resolution, from a copy made at that size.
void paint_picture(QPainter& painter, const QRectF& place, const QImage& image, double opacity) {
    if (image.isNull() || place.isEmpty()) return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const QTransform to_device = painter.deviceTransform();
    if (!maps_straight(to_device)) {  // rotated or sheared: let the painter resample
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(place, image);
    } else {
        QSize pixels;
        const QRectF snapped = snap_to_pixels(to_device, place, &pixels);
        if (!pixels.isEmpty()) {
            draw_image_at_pixel(painter, to_device.mapRect(snapped).toRect().topLeft(), picture_at(image, pixels));
        }
    }
    painter.restore();
}

void paint_text(QPainter& painter, const QRectF& area, const QFont& font, const Piece& piece) {
    if (piece.text.isEmpty() || area.isEmpty()) return;
    painter.setFont(font);
    painter.setPen(to_qcolor(piece.color));
    // Cut at its area, as a label of that size would be.
    painter.drawText(area, int(piece.align) | Qt::TextSingleLine, piece.text);
}
}  // namespace

Piece Piece::box_at(const QString& name, const BoxStyle& style, double left, double right, double top, double bottom) {
    Piece piece;
    piece.kind = Kind::Box;
    piece.name = name;
    piece.box = style;
    piece.left = left, piece.right = right, piece.top = top, piece.bottom = bottom;
    return piece;
}

Piece Piece::box_in(const QString& name, const BoxStyle& style, const QRect& at) {
    Piece piece = box_at(name, style, 0, 0, 0, 0);
    piece.at = at;
    return piece;
}

Piece Piece::picture_at(const QString& name, const QImage& picture, double opacity, double left, double right,
                        double top, double bottom) {
    Piece piece = box_at(name, {}, left, right, top, bottom);
    piece.kind = Kind::Picture;
    piece.picture = picture;
    piece.opacity = opacity;
    return piece;
}

Piece Piece::text_at(const QString& name, const QString& text, int pixel_size, Color color, Qt::Alignment align,
                     double left, double right, double top, double bottom) {
    Piece piece = box_at(name, {}, left, right, top, bottom);
    piece.kind = Kind::Text;
    piece.text = text;
    piece.pixel_size = pixel_size;
    piece.color = color;
    piece.align = align;
    return piece;
}

void Panel::add_piece(Piece piece) {
    pieces_.append(std::move(piece));
    update();
}

const Piece* Panel::piece(const QString& name) const {
    for (const Piece& piece : pieces_)
        if (piece.name == name) return &piece;
    return nullptr;
}

QRectF Panel::piece_rect(const Piece& piece) const {
    if (!piece.at.isNull()) return QRectF(piece.at);
    const QRectF area(QPointF(width() * piece.left, height() * piece.top),
                      QPointF(width() * piece.right, height() * piece.bottom));
    // A picture lies fitted inside its area.
    return piece.kind == Piece::Kind::Picture ? fitted(piece.picture.size(), area, false) : area;
}

void Panel::show_pieces_only_inside(QWidget* clip) {
    clip_ = clip;
    update();
}

bool Panel::piece_shown(const Piece& piece) const {
    if (!clip_ || !clip_->isAncestorOf(this)) return true;  // not placed in it yet
    const QRectF shown(QPointF(mapFrom(clip_, QPoint(0, 0))), QSizeF(clip_->size()));
    return shown.contains(piece_rect(piece).toRect());
}

void Panel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Copied pictures are not always held to the widget's share of its parent when the screen is
    // drawn through the scene; the paint event's region is.
    painter.setClipRegion(event->region());
    paint_box(painter, QRectF(rect()), style_);
    QFont text_font = font();
    for (const Piece& piece : pieces_) {
        if (!piece_shown(piece)) continue;
        switch (piece.kind) {
            case Piece::Kind::Box:
                paint_box(painter, piece_rect(piece), piece.box);
                break;
            case Piece::Kind::Picture:
                paint_picture(painter, piece_rect(piece), piece.picture, piece.opacity);
                break;
            case Piece::Kind::Text:
                if (text_font.pixelSize() != piece.pixel_size) text_font.setPixelSize(piece.pixel_size);
                paint_text(painter, piece_rect(piece), text_font, piece);
                break;
        }
    }
}

bool Panel::event(QEvent* event) {
    if (on_input) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                if (on_input(event)) return true;
                break;
            default:
                break;
        }
    }
    return QWidget::event(event);
}

BoxLabel::BoxLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    if (!name.isEmpty()) setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The message bar shows the service's words: never as HTML, which could blank the bar or
    // load a local file through an image tag.
    setTextFormat(Qt::PlainText);
}

void BoxLabel::set_box_style(const BoxStyle& style) {
    style_ = style;
    has_style_ = true;
    update();
}

void BoxLabel::paintEvent(QPaintEvent* event) {
    if (has_style_) paint_box(this, style_, event->region());
    QLabel::paintEvent(event);
}

PictureView::PictureView(Mode mode, QWidget* parent, const QString& name) : QWidget(parent), mode_(mode) {
    if (!name.isEmpty()) setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PictureView::set_image(const QImage& image) {
    image_ = image;
    update();
}

void PictureView::set_fill(const QColor& color) {
    fill_ = color;
    update();
}

void PictureView::set_picture_opacity(double opacity) {
    opacity_ = opacity;
    update();
}

QRectF PictureView::picture_rect() const {
    if (image_.isNull()) return {};
    return fitted(image_.size(), QRectF(rect()), mode_ == Mode::Cover);
}

void PictureView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (fill_.alpha() > 0) painter.fillRect(rect(), fill_);
    if (image_.isNull()) return;
    painter.setClipRegion(event->region());  // the picture may be larger than the view (Cover)
    paint_picture(painter, picture_rect(), image_, opacity_);
}

WrappedText::WrappedText(const QString& text, QWidget* parent) : QLabel(parent) {
    // Plain before the text comes: a text that looks like HTML would otherwise be parsed as such.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);  // gives the label its height-for-width size policy
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

WrappedText::~WrappedText() = default;

void WrappedText::forget_measures_if_stale() const {
    // setText is not virtual, so a changed text shows only here. Texts are shared, so the test
    // costs nothing while the text stays the one measured.
    if (measured_text_.isSharedWith(text()) || measured_text_ == text()) return;
    measured_text_ = text();
    forget_measures();
}

void WrappedText::forget_measures() const {
    measures_.clear();
    natural_width_ = -1;
    kept_layout_.reset();
}

void WrappedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange)
        forget_measures();
    QLabel::changeEvent(event);
}

void WrappedText::measure_natural() const {
    if (natural_width_ >= 0) return;
    QTextLayout layout;
    double widest = 0;
    natural_height_ = int(std::ceil(lay_out(layout, -1, &widest)));
    natural_width_ = int(std::ceil(widest));
}

int WrappedText::heightForWidth(int width) const {
    forget_measures_if_stale();
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    measure_natural();
    // Nothing breaks where the widest line fits, which is most labels at most widths.
    if (inner > natural_width_) return natural_height_ + m.top() + m.bottom();
    for (const Measure& measure : measures_)
        if (measure.width == width) return measure.height;
    double laid_height = 0;
    laid_out(inner, &laid_height);
    const int height = int(std::ceil(laid_height)) + m.top() + m.bottom();
    // A few widths are enough: the hint's and the one the row is given, while a window resizes.
    constexpr qsizetype KEPT_WIDTHS = 4;
    if (measures_.size() >= KEPT_WIDTHS) measures_.removeFirst();
    measures_.append({width, height});
    return height;
}

QSize WrappedText::sizeHint() const {
    forget_measures_if_stale();
    const QMargins m = contentsMargins();
    measure_natural();
    const int width = std::min(natural_width_ + 1, QFontMetrics(font()).averageCharWidth() * 60) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const QFontMetrics metrics(font());
    const int width = metrics.averageCharWidth() * 4 + m.left() + m.right();
    return {width, metrics.height() + m.top() + m.bottom()};
}

const QTextLayout& WrappedText::laid_out(int width, double* height) const {
    forget_measures_if_stale();
    if (!kept_layout_ || kept_width_ != width) {
        kept_layout_ = std::make_unique<QTextLayout>();
        kept_layout_->setCacheEnabled(true);
        kept_height_ = lay_out(*kept_layout_, width);
        kept_width_ = width;
    }
    *height = kept_height_;
    return *kept_layout_;
}

void WrappedText::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect();
    double height = 0;
    const QTextLayout& layout = laid_out(area.width(), &height);
    double top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += std::max(0.0, (area.height() - height) / 2.0);
    else if (alignment() & Qt::AlignBottom)
        top += std::max(0.0, area.height() - height);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Only the lines in the part to paint: a long text in a scrolled list shows a few of its many.
    const QPointF origin(area.left(), top);
    const double from = event->rect().top() - top;
    const double to = event->rect().bottom() + 1 - top;
    int line = 0;
    for (int past = layout.lineCount(); line < past;) {  // the first line reaching the part
        const int middle = (line + past) / 2;
        if (layout.lineAt(middle).rect().bottom() < from)
            line = middle + 1;
        else
            past = middle;
    }
    for (; line < layout.lineCount(); ++line) {
        const QTextLine shown = layout.lineAt(line);
        if (shown.y() > to) break;
        shown.draw(&painter, origin);
    }
}

namespace {
// Wider than any text of the game's, so only its own line ends break it.
constexpr double UNBROKEN_WIDTH = 1e6;

// The text layout looks for the end of a word before it breaks a word longer than its line
// anywhere, and looks again from each new line: a long run without a place to break costs the
// square of its length (a megabyte of it, minutes). An invisible break chance (a zero-width
// space) every so many characters of such a run bounds that look; no word of a real text is
// that long, so no real text breaks anywhere else.
constexpr qsizetype LONGEST_UNBROKEN_RUN = 200;
const QChar BREAK_CHANCE(0x200B);

QString with_break_chances(const QString& text) {
    QList<qsizetype> breaks;  // where a line may break, in order, the end included
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    bool long_run = false;
    qsizetype last = 0;
    for (qsizetype at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary()) {
        long_run = long_run || at - last > LONGEST_UNBROKEN_RUN;
        breaks.append(at);
        last = at;
    }
    if (!long_run) return text;
    QString out;
    out.reserve(text.size() + text.size() / LONGEST_UNBROKEN_RUN + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype copied = 0;
    qsizetype chance = 0;  // the last place a line may break before this character
    qsizetype next_break = 0;
    for (qsizetype at = characters.toNextBoundary(); at >= 0; at = characters.toNextBoundary()) {
        while (next_break < breaks.size() && breaks[next_break] <= at) chance = breaks[next_break++];
        // Between two whole characters, never inside one, so nothing that joins is cut.
        if (at - chance >= LONGEST_UNBROKEN_RUN && at < text.size()) {
            out += QStringView(text).mid(copied, at - copied);
            out += BREAK_CHANCE;
            copied = at;
            chance = at;
        }
    }
    out += QStringView(text).mid(copied);
    return out;
}
}  // namespace

double WrappedText::lay_out(QTextLayout& layout, int width, double* widest) const {
    return lay_out(layout, text(), font(), alignment(), width, widest);
}

double WrappedText::lay_out(QTextLayout& layout, const QString& text, const QFont& font, Qt::Alignment alignment,
                            int width, double* widest) {
    QString content = text;
    content.replace('\n', QChar::LineSeparator);
    layout.setText(with_break_chances(content));
    layout.setFont(font);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double leading = QFontMetricsF(font).leading();
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (width < 0) {
            line.setLineWidth(UNBROKEN_WIDTH);
            if (widest) *widest = std::max(*widest, line.naturalTextWidth());
        } else {
            line.setLineWidth(std::max(1, width));
        }
        if (y > 0) y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

namespace {
constexpr QMargins ROW_MARGINS(12, 10, 12, 10);
constexpr int ROW_SPACING = 10;
constexpr int BUTTON_SPACING = 6;
}  // namespace

MenuRow::MenuRow(QWidget* parent, const QString& name) : Panel(parent, name) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MenuRow::set_front(QWidget* piece) {
    front_ = piece;
    piece->setParent(this);
    if (!building_) updateGeometry();
}

void MenuRow::set_text(QLabel* text) {
    text_ = text;
    text->setParent(this);
    if (!building_) updateGeometry();
}

void MenuRow::add_button(QWidget* button) {
    buttons_.append(button);
    button->setParent(this);
    if (!building_) updateGeometry();
}

// A row without its pieces is measured from its sketch, so that it keeps its place in the list
// when they come and go.
int MenuRow::buttons_width() const {
    int width = 0;
    if (!has_pieces()) {
        for (const QSize& button : sketch_.buttons) width = std::max(width, button.width());
        return width;
    }
    for (const QWidget* button : buttons_)
        width = std::max({width, button->sizeHint().width(), button->minimumWidth()});
    return width;
}

int MenuRow::buttons_height() const {
    int height = 0;
    qsizetype count = buttons_.size();
    if (!has_pieces()) {
        for (const QSize& button : sketch_.buttons) height += button.height();
        count = sketch_.buttons.size();
    }
    for (const QWidget* button : buttons_) height += std::max(button->sizeHint().height(), button->minimumHeight());
    if (count > 0) height += BUTTON_SPACING * int(count - 1);
    return height;
}

int MenuRow::front_width() const {
    if (!has_pieces()) return sketch_.front.isEmpty() ? -1 : sketch_.front.width();
    return front_ ? front_->width() : -1;
}

int MenuRow::front_height() const {
    if (!has_pieces()) return sketch_.front.isEmpty() ? 0 : sketch_.front.height();
    return front_ ? front_->height() : 0;
}

// What is left for the text out of the row's whole width.
int MenuRow::text_width(int width) const {
    int used = ROW_MARGINS.left() + ROW_MARGINS.right();
    if (front_width() >= 0) used += front_width() + ROW_SPACING;
    if (buttons_width() > 0) used += buttons_width() + ROW_SPACING;
    return std::max(0, width - used);
}

QFont MenuRow::sketch_font() const {
    // What a label of that pixel size inside the row gets.
    QFont font = this->font();
    if (sketch_.text_pixel_size > 0) font.setPixelSize(sketch_.text_pixel_size);
    return font;
}

// Measured as WrappedText measures itself.
int MenuRow::sketch_text_height(int width) const {
    if (sketch_.text.isNull()) return 0;
    if (sketch_natural_width_ < 0) {
        QTextLayout layout;
        double widest = 0;
        sketch_natural_height_ = int(std::ceil(
            WrappedText::lay_out(layout, sketch_.text, sketch_font(), Qt::AlignLeft | Qt::AlignVCenter, -1, &widest)));
        sketch_natural_width_ = int(std::ceil(widest));
    }
    if (width > sketch_natural_width_) return sketch_natural_height_;
    if (width != sketch_measured_width_) {
        QTextLayout layout;
        sketch_measured_height_ = int(std::ceil(
            WrappedText::lay_out(layout, sketch_.text, sketch_font(), Qt::AlignLeft | Qt::AlignVCenter, width)));
        sketch_measured_width_ = width;
    }
    return sketch_measured_height_;
}

int MenuRow::heightForWidth(int width) const {
    int inner = std::max(front_height(), buttons_height());
    if (text_)
        inner = std::max(inner, text_->heightForWidth(text_width(width)));
    else if (!has_pieces())
        inner = std::max(inner, sketch_text_height(text_width(width)));
    return inner + ROW_MARGINS.top() + ROW_MARGINS.bottom();
}

QSize MenuRow::sizeHint() const {
    int width = ROW_MARGINS.left() + ROW_MARGINS.right();
    if (front_width() >= 0) width += front_width() + ROW_SPACING;
    if (buttons_width() > 0) width += buttons_width() + ROW_SPACING;
    if (text_) {
        width += text_->sizeHint().width();
    } else if (!has_pieces() && !sketch_.text.isNull()) {
        sketch_text_height(0);
        width += std::min(sketch_natural_width_ + 1, QFontMetrics(sketch_font()).averageCharWidth() * 60);
    }
    return {width, heightForWidth(width)};
}

QSize MenuRow::minimumSizeHint() const {
    int width = ROW_MARGINS.left() + ROW_MARGINS.right();
    int inner = std::max(front_height(), buttons_height());
    if (front_width() >= 0) width += front_width() + ROW_SPACING;
    if (buttons_width() > 0) width += buttons_width() + ROW_SPACING;
    if (text_) {
        width += text_->minimumSizeHint().width();
        inner = std::max(inner, text_->minimumSizeHint().height());
    } else if (!has_pieces() && !sketch_.text.isNull()) {
        const QFontMetrics metrics(sketch_font());
        width += metrics.averageCharWidth() * 4;
        inner = std::max(inner, metrics.height());
    }
    return {width, inner + ROW_MARGINS.top() + ROW_MARGINS.bottom()};
}

void MenuRow::defer_pieces(Sketch sketch, std::function<void(MenuRow&)> build) {
    sketch_ = std::move(sketch);
    build_ = std::move(build);
    sketch_natural_width_ = -1;
    sketch_measured_width_ = -1;
    updateGeometry();
}

void MenuRow::build_pieces() {
    if (!build_ || has_pieces()) return;
    building_ = true;
    // Each new piece would be marked for repainting on its own, and Qt looks over every sibling
    // above a marked widget, thousands in a long list: the row is marked once instead.
    const bool toggle_updates = updatesEnabled();
    if (toggle_updates) setUpdatesEnabled(false);
    build_(*this);
    building_ = false;
    // Pieces added to a row on show must be shown by hand; those of a row not shown yet show with it.
    if (isVisible()) {
        if (front_) front_->show();
        if (text_) text_->show();
        for (QWidget* button : buttons_) button->show();
    }
    if (toggle_updates) setUpdatesEnabled(true);
    fit_pieces();
}

void MenuRow::drop_pieces() {
    if (!build_ || !has_pieces()) return;
    QList<QWidget*> pieces = buttons_;
    pieces << front_ << text_;
    front_ = nullptr;
    text_ = nullptr;
    buttons_.clear();
    for (QWidget* piece : pieces) {
        if (!piece) continue;
        piece->hide();
        // Later: one of them may be running the very event that moved the list.
        piece->deleteLater();
    }
    fit_pieces();
}

void MenuRow::fit_pieces() {
    place();
    // Only a row whose height changes asks its list to lay out again: the list lays out all of
    // its rows, thousands in a large gallery, and a row measured from its sketch keeps its height
    // when its pieces come.
    if (heightForWidth(width()) != height()) updateGeometry();
}

void MenuRow::resizeEvent(QResizeEvent* event) {
    place();
    Panel::resizeEvent(event);
}

bool MenuRow::event(QEvent* event) {
    // A piece asks for another size (a new text, another font): place them again and tell the list.
    if (event->type() == QEvent::LayoutRequest) {
        fit_pieces();
        return true;
    }
    return Panel::event(event);
}

namespace {

// Asks the list's row builder to look again once the layouts it waits for have run.
const QEvent::Type BUILD_NEAR_VIEW = QEvent::Type(QEvent::registerEventType());

// Watches what moves the visible part over the list: the page scrolling, growing or laid out
// again, the viewport resizing.
class RowBuilder : public QObject {
public:
    RowBuilder(QScrollArea* area, QLayout* list) : QObject(area), area_(area), list_(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
                // A scroll: the rows are where they were in the page, and the ones coming into
                // view get their pieces before they are drawn.
                if (watched == area_->widget()) build_near_view();
                break;
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::LayoutRequest:
                // The rows are placed only once the layouts have run, after this event.
                if (!asked_) {
                    asked_ = true;
                    QCoreApplication::postEvent(this, new QEvent(BUILD_NEAR_VIEW));
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent* event) override {
        if (event->type() != BUILD_NEAR_VIEW) return QObject::event(event);
        asked_ = false;
        build_near_view();
        return true;
    }

    void build_near_view() {
        QWidget* holder = list_ ? list_->parentWidget() : nullptr;
        QWidget* viewport = area_->viewport();
        if (!holder || !holder->isVisible() || !viewport->isAncestorOf(holder)) return;
        const QRect view(holder->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        const int screen = std::max(1, viewport->height());
        const QRect near = view.adjusted(0, -screen, 0, screen);
        const QRect far = view.adjusted(0, -4 * screen, 0, 4 * screen);
        // Rows on show and a screenful each way, and at least a few rows each way, which a
        // row of a great height would otherwise leave out. The entries lie in order down the
        // list, so the first one reaching a height is found by halving.
        const int count = list_->count();
        auto first_reaching = [&](int y) {
            int low = 0;
            int high = count;
            while (low < high) {
                const int middle = (low + high) / 2;
                if (list_->itemAt(middle)->geometry().bottom() < y)
                    low = middle + 1;
                else
                    high = middle;
            }
            return low;
        };
        constexpr int NEAR_ROWS = 8;
        constexpr int KEPT_ROWS = 4 * NEAR_ROWS;
        const int first_shown = first_reaching(view.top());
        const int last_shown = std::max(first_shown, first_reaching(view.bottom()));
        const int first_near = std::max(0, std::min(first_reaching(near.top()), first_shown - NEAR_ROWS));
        const int last_near = std::min(count - 1, std::max(first_reaching(near.bottom()), last_shown + NEAR_ROWS));
        const int first_kept = std::max(0, std::min(first_reaching(far.top()), first_shown - KEPT_ROWS));
        const int last_kept = std::min(count - 1, std::max(first_reaching(far.bottom()), last_shown + KEPT_ROWS));

        // Those built before and now far away let go of their pieces. In order down the list,
        // the rows kept are those lying between the first and the last one kept.
        const int kept_top = count > 0 ? list_->itemAt(first_kept)->geometry().top() : 0;
        const int kept_bottom = count > 0 ? list_->itemAt(last_kept)->geometry().bottom() : -1;
        QWidget* focus = QApplication::focusWidget();
        QList<QPointer<MenuRow>> still_built;
        for (const QPointer<MenuRow>& row : std::as_const(built_)) {
            // Rows of an earlier opening are gone from the list, waiting for their deletion.
            if (!row || !row->has_pieces() || row->parentWidget() != holder) continue;
            const QRect place = row->geometry();
            const bool kept = place.bottom() >= kept_top && place.top() <= kept_bottom;
            if (kept || (focus && row->isAncestorOf(focus))) {
                still_built.append(row);
                continue;
            }
            row->drop_pieces();
        }
        built_ = still_built;
        for (int i = first_near; i <= last_near; ++i) {
            auto* row = qobject_cast<MenuRow*>(list_->itemAt(i)->widget());
            if (!row || !row->pieces_deferred() || row->has_pieces()) continue;
            row->build_pieces();
            built_.append(row);
        }
    }

private:
    QScrollArea* area_;
    QPointer<QLayout> list_;
    bool asked_ = false;
    QList<QPointer<MenuRow>> built_;  // the deferred rows that hold their pieces
};

}  // namespace

void keep_rows_built_near_view(QScrollArea* area, QLayout* list) {
    auto* builder = new RowBuilder(area, list);
    area->viewport()->installEventFilter(builder);
    if (QWidget* page = area->widget()) page->installEventFilter(builder);
    if (QWidget* holder = list->parentWidget()) holder->installEventFilter(builder);
}

void MenuRow::place() {
    const QRect inner = rect().marginsRemoved(ROW_MARGINS);
    int left = inner.left();
    int right = inner.right() + 1;
    if (front_) {
        front_->move(left, inner.top() + (inner.height() - front_->height()) / 2);
        left += front_->width() + ROW_SPACING;
    }
    if (!buttons_.isEmpty()) {
        const int width = buttons_width();
        right -= width;
        int top = inner.top() + std::max(0, (inner.height() - buttons_height()) / 2);
        for (QWidget* button : buttons_) {
            const int height = std::max(button->sizeHint().height(), button->minimumHeight());
            button->setGeometry(right, top, width, height);
            top += height + BUTTON_SPACING;
        }
        right -= ROW_SPACING;
    }
    if (text_) text_->setGeometry(left, inner.top(), std::max(0, right - left), inner.height());
}

ShownTogether::ShownTogether(QLayout* layout)
    : list_(layout ? layout->parentWidget() : nullptr), was_hidden_(!list_ || list_->isHidden()) {
    if (was_hidden_) return;
    // A focused entry is going anyway; hiding it would hand the focus to the next one and
    // scroll the list there.
    if (QWidget* focus = QApplication::focusWidget(); focus && list_->isAncestorOf(focus)) focus->clearFocus();
    list_->hide();
}

ShownTogether::~ShownTogether() {
    if (was_hidden_) return;
    // Every new widget asks to be polished, and a polished button asks its row for a new
    // layout. Asked while the list is shown, that lands behind all the other requests, and the
    // next one for the same row searches the whole queue for it: once per row. Hidden, the rows
    // take no such requests, so the polish is delivered now, in one pass over the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    // Every widget shown asks on its own to be painted, and painting thousands of separately
    // dirty children of one parent costs the square of their number. The requests pending before
    // are delivered, those the showing made are dropped, and the window is painted once instead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    list_->show();
    // The list gets its height now, so that the rows that come into view are known at once and
    // can make their pieces before anything is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, BUILD_NEAR_VIEW);
    QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
    list_->window()->update();
}

void swallow_taps(Panel* panel) {
    // Touches stay with the children (a touch nobody takes arrives as a mouse press).
    panel->on_input = [](QEvent* event) {
        event->accept();
        return true;
    };
}

QLabel* make_text(QWidget* parent, const QString& text, int pixel_size, Color color, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    // Never HTML: some of these show a service's or a file's name.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(align);
    set_text_look(label, pixel_size, color);
    return label;
}

void set_text_look(QLabel* label, int pixel_size, Color color) {
    QFont font = label->font();
    font.setPixelSize(pixel_size);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, to_qcolor(color));
    label->setPalette(palette);
}

void enable_drag_scrolling(QScrollArea* area) {
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // A delayed press would make a tile or a thumbnail answer late; the scroller takes a press
    // back from its widget when the drag starts instead.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    scroller->setScrollerProperties(properties);
}

void place_fraction(QWidget* child, QSizeF parent, double left, double right, double top, double bottom) {
    const QPointF top_left(parent.width() * left, parent.height() * top);
    const QPointF bottom_right(parent.width() * right, parent.height() * bottom);
    child->setGeometry(QRectF(top_left, bottom_right).toRect());
}

}  // namespace nookery
