// The shared content menu and the picture preview.

#include <algorithm>

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "packs/Thumbnails.h"
#include "scripts/Main.h"
#include "ui/Palette.h"
#include "ui/Pixels.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

const QSizeF CANVAS(CANVAS_WIDTH, CANVAS_HEIGHT);

constexpr Color MENU_FILL{0.30, 0.19, 0.10, 0.97};
constexpr Color PREVIEW_FILL{0.15, 0.09, 0.05, 0.97};

const QString LEAVING_ENTRIES = QStringLiteral("LeavingMenuEntries");

// Empties a layout: its widgets go (later, since one of them may be running the very press that
// asked for the rebuild) and its nested layouts and spacers with it.
void destroy_entries(QLayout* layout) {
    QList<QWidget*> gone;
    // From the end: taking the first of thousands of items moves all the others each time.
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(layout->count() - 1);
        if (QWidget* widget = item->widget()) {
            gone.append(widget);
        } else if (QLayout* nested = item->layout()) {
            destroy_entries(nested);
        }
        delete item;
    }
    if (gone.isEmpty()) return;
    // Out of the list now, while it is empty: a child of the list deleted later is looked for
    // among all the list's entries, by then the thousands of a new opening. They wait in a
    // hidden holder of the same window, since moving a widget to another window walks the
    // window's whole focus chain.
    QWidget* list = layout->parentWidget();
    QWidget* holder = list && list->parentWidget() ? list->parentWidget() : list;
    auto* leaving = holder ? holder->findChild<QWidget*>(LEAVING_ENTRIES, Qt::FindDirectChildrenOnly) : nullptr;
    if (holder && !leaving) {
        leaving = new QWidget(holder);
        leaving->setObjectName(LEAVING_ENTRIES);
        leaving->hide();
    }
    for (QWidget* widget : gone) {
        widget->hide();
        if (leaving && leaving != widget) widget->setParent(leaving);
        widget->deleteLater();
    }
}

// How many pixels a widget of the screen covers on the largest view of the screen (never fewer
// than its own size): the views scale the whole canvas to the window.
QSize shown_pixels(const QWidget* widget) {
    return (QSizeF(widget->size()) * std::max(1.0, shown_scale(widget))).toSize();
}

// Calls back when a watched view changes size.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QObject* parent, std::function<void()> on_resize)
        : QObject(parent), on_resize_(std::move(on_resize)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) on_resize_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> on_resize_;
};

}  // namespace

QLabel* Main::_make_wrapped_text(const QString& text, int pixel_size) const {
    auto* label = new WrappedText(text);
    set_text_look(label, pixel_size, TEXT_CREAM);
    return label;
}

void Main::_build_content_menu_panel() {
    content_menu_panel = new Panel(root_control, QStringLiteral("ContentMenu"));
    content_menu_panel->set_box_style(_make_style(MENU_FILL, 24, SURFACE_BORDER, 2));
    place_fraction(content_menu_panel, CANVAS, 0.045, 0.955, 0.115, 0.89);
    swallow_taps(content_menu_panel);
    const QSizeF size = content_menu_panel->size();

    content_menu_title = make_text(content_menu_panel, QString(), 26);
    place_fraction(content_menu_title, size, 0.05, 0.95, 0.025, 0.075);
    // Read as a group named by its title: title, list, then "Close".
    content_menu_panel->access_role = QAccessible::Grouping;
    content_menu_panel->access_name = [title = content_menu_title] { return title->text(); };

    content_menu_scroll = new QScrollArea(content_menu_panel);
    content_menu_scroll->setObjectName(QStringLiteral("ContentMenuScroll"));
    content_menu_scroll->setFrameShape(QFrame::NoFrame);
    content_menu_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_menu_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_menu_scroll->setWidgetResizable(true);
    place_fraction(content_menu_scroll, size, 0.05, 0.95, 0.09, 0.87);

    // The list sits at the top of the scrolled page with a stretch below it, so that entries
    // appended to the list stack from the top whatever their size policies.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ContentMenuPage"));
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->setSpacing(0);
    auto* list = new QWidget(page);
    list->setObjectName(QStringLiteral("ContentMenuList"));
    // Not capped at its size hint: a row's hint is measured at its natural width, and a row
    // with a long name needs more height at the list's narrower one.
    list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    content_menu_vbox = new QVBoxLayout(list);
    content_menu_vbox->setContentsMargins(0, 0, 0, 0);
    content_menu_vbox->setSpacing(8);
    page_layout->addWidget(list);
    page_layout->addStretch(1);
    content_menu_scroll->setWidget(page);
    // The panel's own fill shows through the list.
    page->setAutoFillBackground(false);
    content_menu_scroll->viewport()->setAutoFillBackground(false);

    // A slim bar in the panel's colours shows where the list stands.
    style_scroll_bar(content_menu_scroll->verticalScrollBar());
    style_scroll_bar(content_menu_scroll->horizontalScrollBar());

    // Dragging scrolls the list, and the wheel as in any scroll area.
    enable_drag_scrolling(content_menu_scroll);
    // Long lists make the pieces of their rows only near the visible part.
    keep_rows_built_near_view(content_menu_scroll, content_menu_vbox);

    auto* close = new QPushButton(QStringLiteral("Close"), content_menu_panel);
    place_fraction(close, size, 0.30, 0.70, 0.895, 0.975);
    connect(close, &QPushButton::clicked, this, [this] { _close_content_menu(); });

    content_menu_panel->hide();
}

void Main::_build_image_preview_panel() {
    image_preview_panel = new Panel(root_control, QStringLiteral("ImagePreview"));
    image_preview_panel->set_box_style(_make_style(PREVIEW_FILL, 24, SURFACE_BORDER, 2));
    place_fraction(image_preview_panel, CANVAS, 0.035, 0.965, 0.065, 0.935);
    swallow_taps(image_preview_panel);
    const QSizeF size = image_preview_panel->size();

    image_preview_label = make_text(image_preview_panel, QStringLiteral("Gallery Image"), 20);
    place_fraction(image_preview_label, size, 0.05, 0.95, 0.025, 0.075);
    image_preview_panel->access_role = QAccessible::Grouping;
    image_preview_panel->access_name = [title = image_preview_label] { return title->text(); };

    image_preview_texture =
        new PictureView(PictureView::Mode::Fit, image_preview_panel, QStringLiteral("ImagePreviewTexture"));
    place_fraction(image_preview_texture, size, 0.035, 0.965, 0.09, 0.86);

    auto* close = new QPushButton(QStringLiteral("Close"), image_preview_panel);
    place_fraction(close, size, 0.30, 0.70, 0.885, 0.97);
    connect(close, &QPushButton::clicked, this, [this] { _close_image_preview(); });

    image_preview_panel->hide();
}

void Main::_open_content_menu(const QString& title) {
    if (!content_menu_panel) return;
    content_menu_title->setText(title);
    destroy_entries(content_menu_vbox);
    content_menu_panel->show();
}

void Main::_close_content_menu() {
    if (content_menu_panel) content_menu_panel->hide();
    // The entries stay hidden until the next opening, but the thumbnails held and the memory their
    // decoding took go back now.
    if (gallery_thumbnails) gallery_thumbnails->let_go();
}

void Main::_add_menu_info(const QString& text) {
    if (!content_menu_vbox) return;
    content_menu_vbox->addWidget(_make_wrapped_text(text, 15));
}

QPushButton* Main::_add_small_menu_button(QHBoxLayout* row, const QString& text, std::function<void()> action) {
    if (!row) return nullptr;
    auto* button = new QPushButton(text);
    button->setMinimumHeight(52);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _style_action_button(button, STANDARD_BUTTON_FILL, STANDARD_BUTTON_BORDER);
    set_button_text_size(button, 15);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    row->addWidget(button);
    return button;
}

void Main::_show_image_preview(const QString& path) {
    // Decoded at the size it is shown: a large photo at full size would cost many times the
    // window's own pixels.
    const QImage picture = image_preview_texture
                               ? _load_texture_scaled(settings.dirs, path, shown_pixels(image_preview_texture))
                               : _load_texture_compat(path);
    if (picture.isNull()) {
        _show_message(QStringLiteral("Could not load gallery image."), 1.6);
        return;
    }
    if (!image_preview_panel) return;
    image_preview_path = path;
    image_preview_texture->set_image(picture);
    image_preview_label->setText(path.mid(path.lastIndexOf('/') + 1));
    image_preview_panel->show();
    // A window grown since gets the picture again at its new size.
    const QString watcher_name = QStringLiteral("PreviewResizeWatcher");
    if (!image_preview_panel->findChild<QObject*>(watcher_name, Qt::FindDirectChildrenOnly) && ui_layer &&
        ui_layer->scene()) {
        auto* watcher = new ResizeWatcher(image_preview_panel, [this] {
            if (!image_preview_panel->isVisible() || image_preview_path.isEmpty()) return;
            const QSize wanted = shown_pixels(image_preview_texture);
            const QSize held = image_preview_texture->image().size();
            if (wanted.width() <= held.width() && wanted.height() <= held.height()) return;
            const QImage larger = _load_texture_scaled(settings.dirs, image_preview_path, wanted);
            if (!larger.isNull() && larger.width() > held.width()) image_preview_texture->set_image(larger);
        });
        watcher->setObjectName(watcher_name);
        for (QGraphicsView* view : ui_layer->scene()->views()) view->installEventFilter(watcher);
    }
}

void Main::_close_image_preview() {
    if (image_preview_panel) image_preview_panel->hide();
}

}  // namespace nookery
