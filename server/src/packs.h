#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillbay {

struct PackInfo {
    std::string app;   // the app folder's name
    std::string slug;  // the pack folder's name, as listed
    std::string id;    // the slug cleaned the way the game cleans it
    std::string title;
    std::optional<int> min_age;
    std::filesystem::path folder;
    std::vector<std::string> pictures;  // relative to the folder, "/"-separated, sorted
};

// True when a file name has one of the picture extensions the game decodes.
bool is_picture_name(const std::string& name);

// The packs of `<root>/<app>/<pack>/`. Folders are found by listing, never by
// joining a requested name into a path, and the listing is read afresh on
// every call so packs can be added while the service runs.
class PackLibrary {
public:
    PackLibrary(std::filesystem::path root, std::filesystem::path cache_dir);

    // The app's packs, sorted by slug (byte order). A pack needs at least one
    // picture; one whose pack.json is unreadable is left out, so an age limit
    // can never be lost to a typo. Unknown app: empty.
    std::vector<PackInfo> list(const std::string& app) const;

    // A pack by its slug as listed or by its cleaned id; in one app, or in all
    // apps (in name order) when `app` is empty.
    std::optional<PackInfo> find(const std::string& app, const std::string& slug) const;

    // The pack's ZIP archive, built on first use and rebuilt when the pack's
    // pictures change (by name, size or modification time). nullopt on failure,
    // with the reason in `error` (for the server's own log, not the player).
    std::optional<std::filesystem::path> archive(const PackInfo& pack, std::string& error);

    const std::filesystem::path& root() const { return root_; }
    // The app folders, in name order.
    std::vector<std::string> app_names() const;

private:
    std::filesystem::path root_;
    std::filesystem::path cache_dir_;
    std::mutex build_mutex_;
};

}  // namespace quillbay
