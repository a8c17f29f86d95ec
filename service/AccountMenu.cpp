// The Account menu and the Create Account screen. Both are snapshots of the state, built whole
// each time they open; the texts typed into their inputs live only in the inputs.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "scripts/Main.h"
#include "ui/Palette.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

constexpr Color ACCENT_SIGNED_IN{0.42, 0.72, 0.38, 0.95};
constexpr Color ACCENT_CONNECTED{0.55, 0.68, 0.82, 0.95};
constexpr Color ACCENT_FAILURE{0.88, 0.32, 0.22, 0.95};
constexpr Color ACCENT_NEUTRAL{0.62, 0.52, 0.42, 0.95};

constexpr Color CARD_FILL{0.27, 0.17, 0.09, 0.94};
constexpr Color INPUT_FILL{0.17, 0.10, 0.05, 0.95};
constexpr Color INPUT_FOCUS_FILL{0.23, 0.14, 0.08, 0.97};
constexpr Color INPUT_BORDER{0.80, 0.62, 0.36, 0.30};

// A row across the list for buttons that share its width.
QHBoxLayout* add_button_row(QVBoxLayout* list) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("QbButtonRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    list->addWidget(row);
    return layout;
}

// Return in any of the inputs presses the screen's main button; Tab walks the inputs in order.
void link_inputs(const QList<QLineEdit*>& inputs, QPushButton* main_button) {
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QObject::connect(inputs[i], &QLineEdit::returnPressed, main_button, &QPushButton::click);
        if (i > 0) QWidget::setTabOrder(inputs[i - 1], inputs[i]);
    }
}

}  // namespace

void Main::_on_account_pressed() { _show_account_menu(); }

void Main::_show_account_menu() {
    _open_content_menu(QStringLiteral("Quillbay"));
    if (qb_token.isEmpty()) {
        _add_qb_status_card(QStringLiteral("Guest"), QStringLiteral("Playing offline with bundled starter packs."),
                            _qb_account_status_color());
    } else {
        _add_qb_status_card(qb_display_name.isEmpty() ? qb_email : qb_display_name,
                            QStringLiteral("Signed in as ") + qb_email, _qb_account_status_color());
    }
    _add_qb_server_card();
    if (qb_token.isEmpty())
        _add_qb_sign_in_form();
    else
        _add_qb_cloud_tools();
    _add_qb_library_summary();
    _add_qb_debug_summary();
}

Color Main::_qb_account_status_color() const {
    if (!qb_token.isEmpty()) return ACCENT_SIGNED_IN;
    if (qb_last_status.startsWith(QLatin1String("Connected"))) return ACCENT_CONNECTED;
    for (const char* failure : {"Cannot", "failed", "HTTP", "Bad"})
        if (qb_last_status.contains(QLatin1String(failure))) return ACCENT_FAILURE;
    return ACCENT_NEUTRAL;
}

void Main::_add_qb_status_card(const QString& title, const QString& detail, Color accent) {
    if (!content_menu_vbox) return;
    auto* card = new Panel(nullptr, QStringLiteral("QbStatusCard"));
    card->set_box_style(_make_style(CARD_FILL, 18, accent, 2));
    card->setMinimumHeight(92);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(4);
    QLabel* title_text = _make_wrapped_text(title, 23);
    title_text->setObjectName(QStringLiteral("QbStatusTitle"));
    QLabel* detail_text = _make_wrapped_text(detail, 14);
    detail_text->setObjectName(QStringLiteral("QbStatusDetail"));
    layout->addWidget(title_text);
    layout->addWidget(detail_text);
    content_menu_vbox->addWidget(card);
}

void Main::_add_qb_server_card() {
    QStringList lines{QStringLiteral("Server: ") + settings.api_base, QStringLiteral("Connection: ") + qb_last_status,
                      QStringLiteral("Route mode: ") + _qb_route_mode_label()};
    if (qb_last_http_code > 0) lines.append(QStringLiteral("Last HTTP: %1").arg(qb_last_http_code));
    _add_qb_section(QStringLiteral("Server"), lines.join('\n'));
    if (!content_menu_vbox) return;
    _add_small_menu_button(add_button_row(content_menu_vbox), QStringLiteral("Test"), [this] { _qb_check_health(); });
}

void Main::_add_qb_sign_in_form() {
    _add_qb_section(QStringLiteral("Sign In"), QStringLiteral("Use one Quillbay account across all games."));
    if (!content_menu_vbox) return;
    QLineEdit* email_input = _qb_make_input(QStringLiteral("Email"), false);
    email_input->setText(qb_email);
    QLineEdit* password_input = _qb_make_input(QStringLiteral("Password"), true);
    content_menu_vbox->addWidget(email_input);
    content_menu_vbox->addWidget(password_input);
    QHBoxLayout* row = add_button_row(content_menu_vbox);
    QPushButton* sign_in = _add_small_menu_button(row, QStringLiteral("Sign In"),
                                                  [=, this] { _qb_login_from_fields(email_input, password_input); });
    _add_small_menu_button(row, QStringLiteral("Create Account"),
                           [=, this] { _qb_show_register_menu_prefill(email_input, password_input); });
    link_inputs({email_input, password_input}, sign_in);
}

void Main::_add_qb_cloud_tools() {
    _add_qb_section(QStringLiteral("Cloud"), QStringLiteral("Sync image packs and saves for this game."));
    if (!content_menu_vbox) return;
    QHBoxLayout* tools = add_button_row(content_menu_vbox);
    _add_small_menu_button(tools, QStringLiteral("Sync Packs"), [this] { _qb_fetch_packs_catalog(); });
    _add_small_menu_button(tools, QStringLiteral("Load Save"), [this] { _qb_download_cloud_save(); });
    _add_small_menu_button(tools, QStringLiteral("Save Now"), [this] { _qb_save_now(); });
    _add_small_menu_button(add_button_row(content_menu_vbox), QStringLiteral("Logout"), [this] { _qb_logout(); });
}

void Main::_add_qb_library_summary() {
    qsizetype active = 0;
    for (const ImagePack& pack : image_packs) active += pack.active;
    _add_qb_section(QStringLiteral("Library"),
                    QStringLiteral("Packs unlocked: %1\nPacks active: %2\nGallery: %3 / %4 saved\n"
                                   "Completed images discovered: %5")
                        .arg(image_packs.size())
                        .arg(active)
                        .arg(saved_gallery_paths.size())
                        .arg(gallery_slots)
                        .arg(discovered_image_paths.size()));
}

void Main::_add_qb_debug_summary() {
    QString body =
        QStringLiteral("Last URL: ") + (qb_last_url.isEmpty() ? QStringLiteral("No request yet") : qb_last_url);
    if (!qb_last_response_excerpt.isEmpty()) body += QStringLiteral("\nResponse: ") + qb_last_response_excerpt;
    // The message bar stays silent when a save fails; here the player can find out why.
    if (!last_save_failure.isEmpty()) body += QStringLiteral("\nLast save failed: ") + last_save_failure;
    _add_qb_section(QStringLiteral("Diagnostics"), body);
}

void Main::_qb_show_register_menu_prefill(QLineEdit* email_input, QLineEdit* password_input) {
    _show_register_menu(email_input ? email_input->text().trimmed() : QString(),
                        password_input ? password_input->text() : QString());
}

void Main::_show_register_menu(const QString& prefill_email, const QString& prefill_password) {
    _open_content_menu(QStringLiteral("Create Account"));
    _add_qb_status_card(QStringLiteral("Quillbay"),
                        QStringLiteral("Create one account to keep cloud saves and gallery storage across "
                                       "every Quillbay game."),
                        ACCENT_CONNECTED);
    if (!content_menu_vbox) return;
    QLineEdit* display_name_input = _qb_make_input(QStringLiteral("Display name"), false);
    QLineEdit* email_input = _qb_make_input(QStringLiteral("Email"), false);
    email_input->setText(prefill_email);
    QLineEdit* password_input = _qb_make_input(QStringLiteral("Password \u2014 at least 8 characters"), true);
    password_input->setText(prefill_password);
    QLineEdit* confirm_input = _qb_make_input(QStringLiteral("Confirm password"), true);
    confirm_input->setText(prefill_password);
    QLineEdit* birthday_input = _qb_make_input(QStringLiteral("Birthday for age-restricted packs, YYYY-MM-DD"), false);
    const QList<QLineEdit*> inputs{display_name_input, email_input, password_input, confirm_input, birthday_input};
    for (QLineEdit* input : inputs) content_menu_vbox->addWidget(input);

    QHBoxLayout* row = add_button_row(content_menu_vbox);
    QPushButton* create = _add_small_menu_button(row, QStringLiteral("Create"), [=, this] {
        _qb_register_from_register_fields(display_name_input, email_input, password_input, confirm_input,
                                          birthday_input);
    });
    _add_small_menu_button(row, QStringLiteral("Back"), [this] { _show_account_menu(); });
    link_inputs(inputs, create);
}

void Main::_add_qb_section(const QString& title, const QString& body) {
    if (!content_menu_vbox) return;
    QLabel* section = _make_wrapped_text(title + "\n" + body, 16);
    section->setObjectName(QStringLiteral("QbSection"));
    content_menu_vbox->addWidget(section);
}

QLineEdit* Main::_qb_make_input(const QString& placeholder, bool masked) {
    auto* input = new QLineEdit;
    input->setObjectName(QStringLiteral("QbInput"));
    input->setPlaceholderText(placeholder);
    // The grey hint text is the input's only caption, so a reader names the input by it.
    input->setAccessibleName(placeholder);
    input->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    input->setMinimumHeight(52);
    input->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; border: 1px solid %2; border-radius: 12px;"
                                        " color: %3; font-size: 16px; padding: 0 12px; }"
                                        "QLineEdit:focus { background-color: %4; border: 2px solid %5; }")
                             .arg(css_color(INPUT_FILL), css_color(INPUT_BORDER), css_color(TEXT_CREAM),
                                  css_color(INPUT_FOCUS_FILL), css_color(GOLDEN_BORDER)));
    QPalette palette = input->palette();
    palette.setColor(QPalette::PlaceholderText, to_qcolor(DIM_TEXT));
    input->setPalette(palette);
    return input;
}

}  // namespace nookery
