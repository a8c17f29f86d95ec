#pragma once
// The game's one controller. It owns every piece of state for the whole run and carries every
// operation; each concern's operations are defined in the file named beside its group. The board's
// fields (the level model, sorting, the basket and the power-ups) are those of the Board record it
// is made of (core/Board.h), so the rules there run on it as it is.
#include <cstdint>

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <nlohmann/json.hpp>

#include "core/Board.h"
#include "core/Categories.h"
#include "core/Level.h"
#include "core/Rng.h"
#include "packs/Library.h"
#include "platform/Dirs.h"
#include "service/Wire.h"
#include "ui/Accessible.h"
#include "ui/Style.h"

class QEvent;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace nookery {

class BoxLabel;
class CredentialStore;
struct KeyBinding;
class MenuRow;
class Panel;
class PictureView;
struct ProgressRecord;

struct MainSettings {
    GameDirs dirs;
    QString api_base;  // QB_API_BASE
    QString ca_file;   // extra certificate authorities (PEM) for a self-hosted service
    // The credential store's service name; tests give each game its own entry.
    QString credential_service = QStringLiteral("Quillbay");
    // How long start-up waits for the credential store before it plays on signed out.
    int credential_read_ms = 3000;
};

inline constexpr double CANVAS_WIDTH = 720;
inline constexpr double CANVAS_HEIGHT = 1280;
inline const QString QB_APP_LABEL = QStringLiteral("Nookery");
inline const QString QB_APP_SLUG = QStringLiteral("nookery");
inline const QString SAVE_PATH = QStringLiteral("nookery_save.json");
inline const QString QB_ACCOUNT_PATH = QStringLiteral("quillbay_account.json");
inline const QString QB_DEVICE_PATH = QStringLiteral("quillbay_device_id.txt");
inline const QString QB_LINK_PATH = QStringLiteral("quillbay_link.txt");

class Main : public QObject, public Board {
    Q_OBJECT
public:
    explicit Main(MainSettings settings, QObject* parent = nullptr);
    ~Main() override;

    const MainSettings settings;
    QGraphicsScene* scene() const { return ui_scene; }

    // ---- Level flow and progress (scripts/Main.cpp) ----
    std::int64_t current_level = 1;
    std::int64_t highest_level = 1;
    bool level_completed = false;
    std::int64_t level_penalty = 0;
    QVariantList completed_level_ids;  // decimal texts; a cloud save may bring numbers
    // The levels of completed_level_ids for quick look-ups, and the list they were read from:
    // any change to the list, or a new list, unshares it from that copy and so asks for a reread.
    mutable QSet<std::int64_t> completed_level_index;
    mutable QVariantList completed_level_index_source;

    void _start_up();  // the controller's entry: load, build, service, then queue the rest
    void _finish_startup();
    void _tick(double delta);  // the per-frame tick
    void _start_level(std::int64_t level, bool force_restart = false);
    void _complete_level();
    void _show_completed_level_state();
    QString _completed_key(std::int64_t level) const;
    bool _is_level_completed(std::int64_t level) const;
    void _mark_level_completed(std::int64_t level);
    void _on_restart_pressed();
    void _on_previous_pressed();
    void _on_next_pressed();

    // ---- Level model (core/Level.cpp, scripts/Main.cpp) ----
    // Board: active_category_ids, pantry_columns, bin_states, items_remaining, next_item_uid.
    Rng rng;

    void _generate_level(std::int64_t level);
    std::optional<PantryItem> _front_item(std::int64_t column) const;
    std::optional<PantryItem> _remove_front_item(std::int64_t column);
    std::int64_t _count_pantry_items() const;

    // ---- Sorting, streaks and clean sweeps (rules: core/Sorting.cpp; on screen: scripts/Play.cpp) ----
    // Board: selected_item_uid, streak_category_id, streak_count, best_streak, combo_score.
    void _on_pantry_item_pressed(std::int64_t column);
    void _on_bin_pressed(const QString& category_id);
    void _quick_sort_front_item(std::int64_t column);
    bool _quick_sort_first_visible_for_category(const QString& category_id);
    void _sort_selected_item_to_category(const QString& category_id);
    void _record_sort(const QString& category_id);
    void _reset_streak();
    std::int64_t _clean_sweep_category(const QString& category_id);
    std::optional<PantryItem> _get_selected_item() const;
    std::optional<PantryItem> _take_selected_from_pantry();
    void _place_item_in_bin(const PantryItem& item, const QString& category_id);

    // ---- Basket and power-ups (rules: core/Powerups.cpp; on screen: scripts/Play.cpp) ----
    // Board: basket_items, basket_mode_active, labels_charge, rearranger_charge, vacuum_charge,
    // highlighted_bin_id. The power-up row's buttons, labels, keys and charges follow POWERUPS.
    void _on_powerup_basket() { _use_powerup(powerup_basket); }
    void _hold_front_item(std::int64_t column);
    void _on_basket_item_pressed(std::int64_t index);
    void _on_powerup_labels() { _use_powerup(powerup_labels); }
    void _on_powerup_rearranger() { _use_powerup(powerup_rearranger); }
    void _on_powerup_vacuum() { _use_powerup(powerup_vacuum); }
    void _return_item_to_pantry(const PantryItem& item);
    // A power-up's press: ignored while the level counts as completed.
    void _use_powerup(PowerupRule use);
    // What a rule says happened, played out in its order: messages, pops, a bin's completion,
    // redraws and the level's end.
    void _apply_board_events(const BoardEvents& events);

    // ---- Screen, HUD and messages (ui/Screen.cpp) ----
    double message_timer = 0;
    QGraphicsProxyWidget* ui_layer = nullptr;
    QWidget* root_control = nullptr;
    PictureView* bg_texture_rect = nullptr;
    QWidget* reveal_overlay = nullptr;
    QWidget* fx_layer = nullptr;
    Panel* hud_panel = nullptr;
    QLabel* title_label = nullptr;
    QLabel* level_label = nullptr;
    QLabel* items_label = nullptr;
    QLabel* tagline_label = nullptr;
    BoxLabel* message_label = nullptr;
    // Speaks each message, and each change of the status line, to assistive tools.
    Announcer* announcer = nullptr;
    Panel* pantry_frame_panel = nullptr;
    QScrollArea* pantry_scroll = nullptr;
    QWidget* pantry_row = nullptr;
    Panel* basket_panel = nullptr;
    QWidget* basket_row = nullptr;
    QWidget* powerup_row = nullptr;
    QList<QPushButton*> powerup_buttons;  // one per row of POWERUPS, in its order
    QScrollArea* bins_scroll = nullptr;
    QWidget* bins_row = nullptr;
    QPushButton* previous_button = nullptr;
    QPushButton* restart_button = nullptr;
    QPushButton* next_button = nullptr;
    QPushButton* packs_button = nullptr;
    QPushButton* gallery_button = nullptr;
    QPushButton* account_button = nullptr;  // for its key

    void _build_ui();
    void _update_ui();
    void _show_message(const QString& text, double seconds);
    void _update_message_timer(double delta);
    // Whether the tick has work in the next frame: a timed message on show.
    bool _wants_frames() const { return message_timer > 0; }
    // Set by the program: runs the frame loop again, which stops while nothing is timed.
    std::function<void()> frames_wanted;

    // ---- Shelf, basket and bin views (ui/Board.cpp) ----
    QMap<QString, Panel*> bin_panels;
    QHash<QString, QImage> pantry_item_texture_cache;
    // Bin panels still playing their exit animation: they keep their place in the bins row.
    QList<QPointer<Panel>> exiting_bin_panels;

    QString _pantry_item_image_path(const QString& category_id) const;
    QImage _get_pantry_item_texture(const QString& category_id);
    Panel* _make_item_tile(const PantryItem& item, bool is_front, bool interactive, std::function<void()> action);
    bool _on_item_tile_input(QEvent* event, const std::function<void()>& action);
    void _rebuild_pantry_ui();
    void _rebuild_bins_ui();
    // Puts the bins row's panels at their slots; exiting panels hold a slot but are not moved.
    void _place_bin_panels();
    void _update_bins_highlight();
    void _rebuild_basket_ui();

    // ---- Picture reveal, effects and completion panel (ui/Reveal.cpp) ----
    QList<Panel*> reveal_strips;
    std::int64_t reveal_strips_done = 0;
    Panel* complete_panel = nullptr;
    QLabel* complete_title_label = nullptr;
    QLabel* complete_body_label = nullptr;
    QPushButton* view_image_button = nullptr;
    QPushButton* save_image_button = nullptr;

    void _build_reveal_overlay();
    void _reveal_next_strip();
    void _reveal_all_strips();
    void _show_sort_pop(const QString& emoji, const QString& category_id, bool sweep = false);
    // The pop with the number the sort step recorded: the streak may have grown since.
    void _show_sort_pop(const QString& emoji, const QString& category_id, bool sweep, std::int64_t streak);
    void _on_bin_completed(const QString& category_id);
    void _build_complete_panel();

    // ---- Menu panel and image preview (ui/Menu.cpp) ----
    Panel* content_menu_panel = nullptr;
    QLabel* content_menu_title = nullptr;
    QScrollArea* content_menu_scroll = nullptr;
    QVBoxLayout* content_menu_vbox = nullptr;
    Panel* image_preview_panel = nullptr;
    PictureView* image_preview_texture = nullptr;
    QLabel* image_preview_label = nullptr;
    // The picture on show, decoded again at a larger size when the window grows.
    QString image_preview_path;

    void _build_content_menu_panel();
    void _build_image_preview_panel();
    void _open_content_menu(const QString& title);
    void _close_content_menu();
    void _add_menu_info(const QString& text);
    QPushButton* _add_small_menu_button(QHBoxLayout* row, const QString& text, std::function<void()> action);
    void _show_image_preview(const QString& path);
    void _close_image_preview();
    // A label for list entries that wraps at word boundaries and breaks a word longer than its line.
    QLabel* _make_wrapped_text(const QString& text, int pixel_size) const;

    // ---- Image pack library and level backgrounds (packs/Backgrounds.cpp) ----
    QList<ImagePack> image_packs;
    QStringList background_image_paths;
    QStringList saved_active_pack_ids;
    QString current_level_image_path;

    void _scan_background_images();
    QStringList _collect_image_paths(const QString& folder_path) const;
    void _add_image_pack(const QString& pack_id, const QString& title, const QString& folder, bool default_active,
                         const QStringList& image_paths);
    void _apply_pack_active_state(ImagePack& pack, const QString& pack_id);
    void _refresh_active_background_image_paths();
    void _apply_level_background(std::int64_t level);
    QImage _load_texture_compat(const QString& path) const;
    // Level pictures decoded on worker threads at the size shown, kept for the run; made at the
    // first level start. The size of the background view's last request, in device pixels.
    class PictureLoader* background_pictures = nullptr;
    QSize background_picture_size;
    // What the level pictures held may take: the one on show and, as far as this allows, its
    // neighbours decoded ahead. At the default window of a 1080p screen one picture takes 6.7 MB,
    // so only the picture on show is held there; in a window of the canvas's size both neighbours.
    qint64 background_memory_bytes = qint64(12) << 20;
    QString _background_path_for_level(std::int64_t level) const;
    QSize _background_shown_size() const;
    // refresh: the picture on show again at a new size; it stays until the new one is in.
    void _request_background_picture(std::int64_t level, bool refresh = false);
    void _prefetch_neighbour_backgrounds(std::int64_t level);
    // A window grown past the size the picture was decoded at asks for it again.
    void _watch_background_view_size();
    void _normalize_saved_pack_ids();
    ImagePack* _get_pack(const QString& pack_id);
    QStringList _current_active_pack_ids() const;

    // ---- Packs menu and gallery (packs/Gallery.cpp) ----
    QStringList discovered_image_paths;
    QStringList saved_gallery_paths;
    std::int64_t gallery_slots = 9999;
    // Decodes the rows' thumbnails off the main thread and keeps them; made at the first opening.
    class ThumbnailLoader* gallery_thumbnails = nullptr;

    void _on_packs_pressed();
    void _show_packs_menu();
    void _add_pack_row(const ImagePack& pack);
    void _on_toggle_pack_pressed(const QString& pack_id);
    void _on_gallery_pressed();
    void _show_gallery_menu();
    void _add_gallery_row(const QString& path);
    // The thumbnail, text and buttons of a gallery row, made when the row comes into view.
    void _build_gallery_row_pieces(MenuRow& row, const QString& path, const QString& text);
    void _on_remove_gallery_image(const QString& path);
    void _mark_current_image_discovered();
    void _on_save_current_image_pressed();
    void _update_save_image_button();
    void _update_view_image_button();
    void _on_view_current_image_pressed();

    // ---- Progress save file (persistence/Progress.cpp) ----
    // Why the last save was not written ("disk full", ...); empty once one was.
    QString last_save_failure;

    void _load_progress();
    void _save_progress();
    // What the file and the cloud save carry, pack ids as active now; and the fields a record read
    // back sets, its pack ids becoming the saved choice.
    ProgressRecord _progress_record() const;
    void _take_progress_record(const ProgressRecord& record);

    // ---- Service request channel (service/Channel.cpp) ----
    QNetworkAccessManager* qb_http = nullptr;
    QString qb_pending_request;
    QString qb_pending_pack_slug;
    // Each change is spoken to assistive tools (ui/Screen.cpp).
    WatchedText qb_last_status = QStringLiteral("Offline/local mode");
    std::int64_t qb_last_http_code = 0;
    QString qb_last_route;
    QString qb_last_url;
    QString qb_last_response_excerpt;
    HttpMethod qb_last_method = HttpMethod::GET;
    nlohmann::json qb_last_payload = nlohmann::json::object();
    bool qb_use_query_routes = false;
    // The whole request's deadline; tests shorten it.
    int qb_timeout_ms = QB_TIMEOUT_MS;
    // The reply in flight, so that its deadline and size guard can abort it.
    QPointer<QNetworkReply> qb_reply;

    void _qb_request(const QString& route, HttpMethod method, const nlohmann::json& payload,
                     const QString& pending_name, const QString& pack_slug = QString());
    // The request of a row of the route table (service/Routes.cpp): its route, with the query's
    // value encoded, and its method.
    void _qb_send(const QString& pending_name, const nlohmann::json& payload = nlohmann::json::object(),
                  const QString& query_value = QString(), const QString& pack_slug = QString());
    void _on_qb_request_completed(QbOutcome outcome, std::int64_t http_code,
                                  const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body);
    QString _qb_build_url(const QString& route) const;
    QList<QPair<QByteArray, QByteArray>> _qb_headers(bool with_json_body = false) const;
    QString _qb_result_to_text(const QbOutcome& outcome) const;
    QString _qb_excerpt(const QString& text, int max_length = 220) const;
    bool _qb_should_retry_with_query_route(std::int64_t http_code, const QString& body,
                                           const QString& pending_name) const;
    bool _qb_retry_last_request_with_query_route(const QString& reason);
    void _qb_check_health();
    QString _qb_route_mode_label() const;
    void _qb_on_reply_finished(QNetworkReply* reply);

    // ---- Account session and cloud save (service/Account.cpp) ----
    QString qb_token;
    QString qb_email;
    QString qb_display_name;
    QString qb_device_id;
    // The credential store behind qb_token; it knows whether its entry may be written.
    CredentialStore* qb_credentials = nullptr;
    // The account this device's progress belongs to (quillbay_link.txt).
    QString qb_linked_email;

    void _qb_setup();
    QString _qb_data_path(const QString& name) const;
    // Before the controller goes: the reply in flight is dropped, pending token writes finish.
    void _qb_flush_credentials();
    QString _qb_get_or_create_device_id();
    void _load_qb_account();
    void _save_qb_account();
    void _clear_qb_account();
    void _qb_login_from_fields(QLineEdit* email_input, QLineEdit* password_input);
    void _qb_register_from_register_fields(QLineEdit* display_name_input, QLineEdit* email_input,
                                           QLineEdit* password_input, QLineEdit* confirm_input,
                                           QLineEdit* birthday_input);
    // The same two operations on plain texts, as the inputs hold them.
    void _qb_login(const QString& email_text, const QString& password);
    void _qb_register(const QString& display_name_text, const QString& email_text, const QString& password,
                      const QString& confirmation, const QString& birthday_text);
    // link_device: the answer is a registration made on this device, which links it.
    void _qb_handle_login_response(const nlohmann::json& response, bool link_device = false);
    void _qb_logout();
    void _qb_download_cloud_save();
    void _qb_upload_cloud_save();
    // "Save Now": links this device to the account, then uploads.
    void _qb_save_now();
    nlohmann::json _qb_build_save_payload() const;
    void _qb_apply_cloud_save(const nlohmann::json& response);
    // A device uploads its progress by itself only once linked to the signed-in account, so a
    // sign-in on a fresh device never overwrites the cloud copy with level 1.
    bool _qb_device_linked() const;
    void _qb_link_device();

    // ---- Pack catalog and downloads (service/Catalog.cpp) ----
    QStringList qb_download_queue;

    void _qb_fetch_packs_catalog();
    void _qb_apply_pack_catalog(const nlohmann::json& response);
    void _qb_queue_pack_download(const QString& pack_id);
    void _qb_start_next_pack_download();
    void _qb_install_pack_zip(const QString& pack_id, const QByteArray& bytes);

    // ---- Account and sign-up screens (service/AccountMenu.cpp) ----
    void _on_account_pressed();
    void _show_account_menu();
    Color _qb_account_status_color() const;
    void _add_qb_status_card(const QString& title, const QString& detail, Color accent);
    void _add_qb_server_card();
    void _add_qb_sign_in_form();
    void _add_qb_cloud_tools();
    void _add_qb_library_summary();
    void _add_qb_debug_summary();
    void _qb_show_register_menu_prefill(QLineEdit* email_input, QLineEdit* password_input);
    void _show_register_menu(const QString& prefill_email = QString(), const QString& prefill_password = QString());
    void _add_qb_section(const QString& title, const QString& body);
    QLineEdit* _qb_make_input(const QString& placeholder, bool masked);

    // ---- Keyboard (ui/Keys.cpp) ----
    // A key press on the game's window; true when the game took it. While a text input has the
    // focus it takes every key but Tab, Shift+Tab and Esc, so typing there types.
    bool _on_key_pressed(const KeyBinding& key, bool auto_repeat = false);
    // The control a key stands for, or none (an empty column, a free basket slot, no such bin).
    QWidget* _key_control(const KeyBinding& key) const;
    // Whether a tap at the control's centre would land on it: shown, and under no panel.
    bool _key_can_reach(QWidget* control) const;
    // Presses the control as a tap does: a button clicks, a tile gets the press of a finger.
    void _press_control(QWidget* control);
    // The buttons and inputs Tab walks, those of the topmost open panel first.
    QList<QWidget*> _key_focus_chain() const;
    void _move_key_focus(bool forward);
    // Gives the control the keyboard's focus and shows the frame on it.
    void _give_key_focus(QWidget* control);
    // The board item that holds the keyboard's focus, by its place: a shelf column or a basket
    // slot; index -1 when the focus is elsewhere.
    struct KeyFocusPlace {
        bool shelf = false;
        std::int64_t index = -1;
    };
    KeyFocusPlace _key_focus_place() const;
    // After the view that held the focus was built anew: the focus goes to the new item at the same
    // place, else the next place with one (built: the new items by place, null where none), else
    // the other view's first item. With none left it is let go, and key_focus_left_board says so.
    void _keep_key_focus(const KeyFocusPlace& place, const QList<QWidget*>& built);
    bool key_focus_left_board = false;
    // A board that emptied under the focus hands it to the completion panel's "Next Level".
    void _key_focus_after_clear();

private:
    QGraphicsScene* ui_scene = nullptr;
};

// A list value read as a list: a list gives itself, anything else an empty list.
QVariantList _variant_to_array(const QVariant& value);

}  // namespace nookery
