/*
 * Parses the operator's words completely before touching a database, so bad usage ends with status
 * 2 and no store opened. After that it opens a store, finds the account by e-mail, and either
 * prints its kept saves as tab-separated lines or asks the store to restore one version. Results
 * go to `out` and complaints to `err`, so a listing can be piped on its own.
 */
#include "admin.h"

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "options.h"
#include "text_util.h"

namespace fs = std::filesystem;

namespace quillbay {

namespace {

constexpr const char* kDatabaseFile = "quillbay.sqlite3";

struct SavesArgs {
    std::string action;
    std::string email;
    std::string app = "nookery";
    std::string data_dir = "./quillbay-data";
    std::string database;
    // Empty until --version is given, which lets restore tell a missing version from a given one.
    std::optional<std::int64_t> version;
};

// Gives nullopt with the reason in `error`, or a full set of arguments with defaults for what was
// left out. An option given twice keeps its last value.
std::optional<SavesArgs> parse_saves_args(const std::vector<std::string>& args, std::string& error) {
    SavesArgs parsed;
    if (args.empty() || (args[0] != "list" && args[0] != "restore")) {
        error = "saves needs list or restore";
        return std::nullopt;
    }
    parsed.action = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        // Takes both spellings: "--version=7" splits at the first '=' into "--version" and "7",
        // while "--version 7" uses the next word, and the ++i below keeps the loop from reading
        // that word as an option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = name + " needs a value";
            return std::nullopt;
        }
        if (name == "--email") {
            parsed.email = value;
        } else if (name == "--app") {
            parsed.app = value;
        } else if (name == "--data") {
            parsed.data_dir = value;
        } else if (name == "--database") {
            if (!is_database_uri(value)) {
                error = "--database needs a postgresql:// URI";
                return std::nullopt;
            }
            parsed.database = value;
        } else if (name == "--version") {
            std::int64_t number = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value must be a positive number. "12x" parses as 12 but leaves `end` at
            // the x, so it is refused, as are "0", "-3", an empty value and one too large for 64
            // bits.
            if (ec != std::errc() || end != value.data() + value.size() || number <= 0) {
                error = "--version needs a version number from saves list";
                return std::nullopt;
            }
            parsed.version = number;
        } else {
            error = "unknown option: " + name;
            return std::nullopt;
        }
    }
    // Only the check trims here; the e-mail is stored as typed, so run_saves_command trims it
    // again on use.
    if (trim(parsed.email).empty()) {
        error = "saves " + parsed.action + " needs --email";
        return std::nullopt;
    }
    if (parsed.action == "restore" && !parsed.version) {
        error = "saves restore needs --version";
        return std::nullopt;
    }
    return parsed;
}

// What an operator needs to tell two saves apart.
std::string progress_of(const std::string& json) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is not an
    // object and so gives "-" instead of ending the whole listing.
    const auto save = nlohmann::json::parse(json, nullptr, false);
    if (!save.is_object()) return "-";
    std::string text;
    const auto highest = save.find("highest_level");
    // A missing or non-integer field shows as "-". A save with highest_level 12 and three
    // completed_level_ids gives "12", a tab, then "3".
    text += highest != save.end() && highest->is_number_integer() ? std::to_string(highest->get<long long>()) : "-";
    text += '\t';
    const auto cleared = save.find("completed_level_ids");
    text += cleared != save.end() && cleared->is_array() ? std::to_string(cleared->size()) : "-";
    return text;
}

}  // namespace

std::unique_ptr<Store> open_store(const std::string& database_uri, const fs::path& data_dir, std::size_t connections) {
    if (!database_uri.empty()) return std::make_unique<Store>(open_postgres(database_uri, connections));
    return std::make_unique<Store>(open_sqlite((data_dir / kDatabaseFile).string(), connections));
}

int run_saves_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto parsed = parse_saves_args(args, error);
    if (!parsed) {
        err << "quillbay-server: " << error << "\n" << usage_text();
        return 2;
    }
    try {
        std::error_code ec;
        // Checked before open_store, so a mistyped --data is reported as such. A database URI
        // skips the check, and passing `ec` makes a file system error count as no file rather than
        // throw.
        if (parsed->database.empty() && !fs::is_regular_file(fs::path(parsed->data_dir) / kDatabaseFile, ec)) {
            err << "quillbay-server: no database in " << parsed->data_dir << "\n";
            return 1;
        }
        const auto store = open_store(parsed->database, parsed->data_dir, 1);
        const auto account = store->find_account(trim(parsed->email));
        if (!account) {
            err << "quillbay-server: no account with the e-mail " << trim(parsed->email) << "\n";
            return 1;
        }
        const std::int64_t id = account->account.id;
        if (parsed->action == "list") {
            const auto saves = store->list_saves(id, parsed->app);
            if (saves.empty()) {
                err << "quillbay-server: no saves of " << parsed->app << " for that account\n";
                return 1;
            }
            out << "version\tsaved at (UTC)\tbytes\thighest level\tlevels cleared\n";
            for (const auto& save : saves) {
                out << save.version << '\t' << iso_utc(save.updated_at) << '\t' << save.json.size() << '\t'
                    << progress_of(save.json) << '\n';
            }
            return 0;
        }
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        // The version is present here because parse_saves_args refuses a restore without one. An
        // empty result means no such version is kept; otherwise it holds the new version number
        // printed below.
        const auto restored = store->restore_save(id, parsed->app, *parsed->version, now);
        if (!restored) {
            err << "quillbay-server: version " << *parsed->version << " is not among the kept saves of " << parsed->app
                << " for that account\n";
            return 1;
        }
        out << "version " << *parsed->version << " is the latest save again, as version " << *restored << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "quillbay-server: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace quillbay
