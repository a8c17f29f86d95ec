// The Quillbay account session and the cloud save.
#include <QDateTime>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QTimer>

#include "persistence/Files.h"
#include "persistence/Json.h"
#include "persistence/Progress.h"
#include "scripts/Main.h"
#include "service/Credentials.h"

namespace nookery {

namespace {
// Our small files are read only when they are regular files of a sane size: a FIFO or a link to a
// device at their path must not block or flood the start-up.
constexpr qint64 SMALL_FILE_LIMIT = 1024 * 1024;

std::optional<QByteArray> read_small_file(const QString& path) {
    FileRead read = read_regular_file(path, SMALL_FILE_LIMIT);
    if (read.outcome != FileReadOutcome::Read) return std::nullopt;
    return std::move(read.bytes);
}

bool write_whole_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    return file.write(bytes) == bytes.size() && file.commit();
}

int code_points(const QString& text) { return int(text.toUcs4().size()); }

constexpr int CREDENTIAL_FLUSH_MS = 2000;
}  // namespace

QString Main::_qb_data_path(const QString& name) const { return settings.dirs.data_dir + '/' + name; }

void Main::_qb_setup() {
    qb_credentials = new CredentialStore(settings.credential_service, QB_APP_SLUG, this);
    _load_qb_account();
    qb_device_id = _qb_get_or_create_device_id();
    if (const auto link = read_small_file(_qb_data_path(QB_LINK_PATH)))
        qb_linked_email = QString::fromUtf8(*link).trimmed();

    if (!settings.ca_file.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(settings.ca_file, QSsl::Pem);
        QSslConfiguration::setDefaultConfiguration(tls);
    }
    qb_http = new QNetworkAccessManager(this);
    qb_http->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);

    if (!qb_token.isEmpty())
        QTimer::singleShot(0, this, [this] { _qb_fetch_packs_catalog(); });
    else
        QTimer::singleShot(0, this, [this] { _qb_check_health(); });
}

void Main::_qb_flush_credentials() {
    if (qb_reply) {
        qb_reply->disconnect(this);
        qb_reply->abort();
    }
    if (qb_credentials) qb_credentials->wait_idle(CREDENTIAL_FLUSH_MS);
}

QString Main::_qb_get_or_create_device_id() {
    const QString path = _qb_data_path(QB_DEVICE_PATH);
    if (const auto bytes = read_small_file(path)) {
        const QString id = QString::fromUtf8(*bytes).trimmed();
        if (!id.isEmpty()) return id;
    }
    const QString id = QStringLiteral("%1-%2-%3")
                           .arg(QB_APP_SLUG)
                           .arg(QDateTime::currentSecsSinceEpoch())
                           .arg(process_random().next_u32());
    write_whole_file(path, id.toUtf8());  // when it fails, the id serves this run only
    return id;
}

void Main::_load_qb_account() {
    const auto bytes = read_small_file(_qb_data_path(QB_ACCOUNT_PATH));
    if (!bytes) return;
    const Json account = parse_json(*bytes);
    if (account.is_discarded() || !account.is_object()) return;
    qb_email = qb_text_member(account, "email");
    qb_display_name = qb_text_member(account, "display_name");
    const auto routes = account.find("use_query_routes");
    qb_use_query_routes = routes != account.end() && routes->is_boolean() && routes->get<bool>();
    QString stored;
    if (qb_credentials) qb_credentials->read(&stored, settings.credential_read_ms);
    qb_token = stored;
    // An older account file kept the token itself; it moves to the credential store.
    const QString old_token = qb_text_member(account, "token");
    if (!old_token.isEmpty()) {
        qb_token = old_token;
        if (qb_credentials) qb_credentials->store(qb_token);
    }
}

void Main::_save_qb_account() {
    if (qb_credentials) qb_credentials->store(qb_token);
    Json account = Json::object();
    account["display_name"] = to_std(qb_display_name);
    account["email"] = to_std(qb_email);
    account["saved_at"] = to_std(qb_local_timestamp());
    account["use_query_routes"] = qb_use_query_routes;
    write_whole_file(_qb_data_path(QB_ACCOUNT_PATH), QByteArray::fromStdString(account.dump(1, '\t')));
}

void Main::_clear_qb_account() {
    qb_token.clear();
    qb_email.clear();
    qb_display_name.clear();
    qb_last_status = QStringLiteral("Logged out; local mode");
    _save_qb_account();
}

void Main::_qb_login_from_fields(QLineEdit* email_input, QLineEdit* password_input) {
    _qb_login(email_input ? email_input->text() : QString(), password_input ? password_input->text() : QString());
}

void Main::_qb_login(const QString& email_text, const QString& password) {
    const QString email = email_text.trimmed();
    if (email.isEmpty() || password.isEmpty()) {
        _show_message(QStringLiteral("Enter email and password."), 1.6);
        return;
    }
    qb_email = email;
    qb_last_status = QStringLiteral("Signing in...");
    Json body = Json::object();
    body["email"] = to_std(email);
    body["password"] = to_std(password);
    body["device_id"] = to_std(qb_device_id);
    body["device_name"] = to_std(QSysInfo::prettyProductName());
    _qb_send(QStringLiteral("login"), body);
}

void Main::_qb_register_from_register_fields(QLineEdit* display_name_input, QLineEdit* email_input,
                                             QLineEdit* password_input, QLineEdit* confirm_input,
                                             QLineEdit* birthday_input) {
    const auto text = [](QLineEdit* input) { return input ? input->text() : QString(); };
    _qb_register(text(display_name_input), text(email_input), text(password_input), text(confirm_input),
                 text(birthday_input));
}

void Main::_qb_register(const QString& display_name_text, const QString& email_text, const QString& password,
                        const QString& confirmation, const QString& birthday_text) {
    const QString email = email_text.trimmed();
    QString display_name = display_name_text.trimmed();
    const QString birthday = birthday_text.trimmed();
    if (email.isEmpty() || code_points(password) < 8) {
        _show_message(QStringLiteral("Use an email and an 8+ character password."), 2.0);
        return;
    }
    if (password != confirmation) {
        _show_message(QStringLiteral("Passwords do not match."), 2.0);
        return;
    }
    const QString username = qb_username_from_email(email);
    if (display_name.isEmpty()) display_name = username;
    qb_email = email;
    Json body = Json::object();
    body["email"] = to_std(email);
    body["username"] = to_std(username);
    body["display_name"] = to_std(display_name);
    body["birthdate"] = to_std(birthday);
    body["password"] = to_std(password);
    body["device_id"] = to_std(qb_device_id);
    body["device_name"] = to_std(QSysInfo::prettyProductName());
    _qb_send(QStringLiteral("register"), body);
}

void Main::_qb_handle_login_response(const Json& response, bool link_device) {
    qb_token = qb_text_member(response, "token");
    const auto user_it = response.find("user");
    const Json user = user_it != response.end() && user_it->is_object() ? *user_it : Json::object();
    if (user.contains("email")) qb_email = qb_text_member(user, "email");
    if (user.contains("display_name"))
        qb_display_name = qb_text_member(user, "display_name");
    else if (user.contains("username"))
        qb_display_name = qb_text_member(user, "username");
    else
        qb_display_name = qb_email;
    if (!qb_token.isEmpty() && qb_credentials) qb_credentials->claim();
    _save_qb_account();
    if (link_device) _qb_link_device();
    qb_last_status = QStringLiteral("Logged in as ") + (qb_display_name.isEmpty() ? qb_email : qb_display_name);
    _show_message(qb_last_status, 2.0);
    _qb_fetch_packs_catalog();
}

void Main::_qb_logout() {
    if (qb_token.isEmpty()) {
        _clear_qb_account();
        _show_account_menu();
        return;
    }
    _qb_send(QStringLiteral("logout"));
}

void Main::_qb_download_cloud_save() {
    if (qb_token.isEmpty()) {
        _show_message(QStringLiteral("Log in first to load cloud save."), 1.8);
        return;
    }
    _qb_send(QStringLiteral("save_get"), Json::object(), QB_APP_SLUG);
}

void Main::_qb_upload_cloud_save() {
    if (qb_token.isEmpty() || !qb_pending_request.isEmpty()) return;
    Json body = Json::object();
    body["app_slug"] = to_std(QB_APP_SLUG);
    body["save"] = _qb_build_save_payload();
    _qb_send(QStringLiteral("save_post"), body);
}

void Main::_qb_save_now() {
    if (!qb_token.isEmpty() && qb_pending_request.isEmpty()) _qb_link_device();
    _qb_upload_cloud_save();
}

Json Main::_qb_build_save_payload() const { return cloud_save_json(_progress_record(), qb_local_timestamp()); }

void Main::_qb_apply_cloud_save(const Json& response) {
    // The player asked for the cloud copy: from now on this device keeps it up to date.
    _qb_link_device();
    const auto save_it = response.find("save");
    if (save_it == response.end() || !save_it->is_object()) {
        _show_message(QStringLiteral("No cloud save yet."), 1.6);
        return;
    }
    // A save without a member leaves the field as it is, the choice of packs included.
    ProgressRecord held = _progress_record();
    held.active_pack_ids = saved_active_pack_ids;
    _take_progress_record(read_cloud_save(*save_it, held));

    _save_progress();
    _scan_background_images();
    _start_level(current_level, false);
    _show_message(QStringLiteral("Cloud save loaded."), 1.6);
}

bool Main::_qb_device_linked() const {
    return !qb_token.isEmpty() && !qb_email.isEmpty() && qb_linked_email.compare(qb_email, Qt::CaseInsensitive) == 0;
}

void Main::_qb_link_device() {
    if (qb_email.isEmpty() || _qb_device_linked()) return;
    qb_linked_email = qb_email;
    write_whole_file(_qb_data_path(QB_LINK_PATH), qb_email.toUtf8());
}

}  // namespace nookery
