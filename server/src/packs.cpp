/*
 * Finds picture packs under a root folder laid out as app/pack and serves each as a zip file.
 * Listing reads the folders afresh on each call and leaves out packs that break a rule, while find
 * picks one out of such a listing. archive takes the result and names the zip by a digest of the
 * pictures' names, sizes and times, so an unchanged pack reuses its file and a changed one gets a
 * new name. Building and replacing archives happens under one mutex.
 */
#include "packs.h"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <system_error>

#include "text_util.h"

namespace fs = std::filesystem;

namespace quillbay {

namespace {

constexpr int kMaxMinAge = 150;

bool hidden(const fs::path& name) {
    const std::string text = name.filename().string();
    return text.empty() || text.front() == '.';
}

// A folder that cannot be opened gives an empty list, not an error. Sorting matters because
// directory order is unspecified, and list keeps the first of two packs with the same id.
std::vector<std::string> sorted_subfolders(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return names;
    for (const auto& entry : it) {
        std::error_code type_ec;
        if (hidden(entry.path()) || entry.is_symlink(type_ec) || !entry.is_directory(type_ec)) continue;
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> collect_pictures(const fs::path& folder) {
    std::vector<std::string> pictures;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return pictures;
    for (auto end = fs::recursive_directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        std::error_code type_ec;
        // Links could point outside the pack; hidden entries are editor or system litter.
        if (hidden(entry.path()) || entry.is_symlink(type_ec)) {
            // Skipping the entry alone is not enough: the walk would still go down into a hidden
            // folder and collect its pictures.
            if (entry.is_directory(type_ec)) it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file(type_ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!is_picture_name(name)) continue;
        // Paths are relative to the pack with forward slashes, such as "animals/cat.png". They
        // serve both to reopen the file and as its name in the zip.
        pictures.push_back(entry.path().lexically_relative(folder).generic_string());
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// Title and age limit from pack.json; nullopt when the file exists but cannot
// be trusted.
struct PackMeta {
    std::string title;
    std::optional<int> min_age;
};

// With no pack.json the slug is the title and there is no age limit. A nullopt makes list drop the
// whole pack, so a broken file never shows a pack without its limit.
std::optional<PackMeta> read_meta(const fs::path& folder, const std::string& slug) {
    PackMeta meta{slug, std::nullopt};
    const fs::path file = folder / "pack.json";
    std::error_code ec;
    if (!fs::exists(file, ec)) return meta;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // The last argument turns off exceptions: bad JSON comes back as a discarded value, which the
    // object check below refuses.
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    if (const auto title = doc.find("title"); title != doc.end()) {
        if (!title->is_string()) return std::nullopt;
        const std::string text = trim(title->get<std::string>());
        if (!text.empty()) meta.title = text;
    }
    if (const auto age = doc.find("min_age"); age != doc.end() && !age->is_null()) {
        if (!age->is_number_integer()) return std::nullopt;
        const auto value = age->get<long long>();
        if (value < 0 || value > kMaxMinAge) return std::nullopt;
        // 0 leaves the limit unset, just like null or a missing key. 12 is stored, while -1, 151
        // and 12.5 have already been refused.
        if (value > 0) meta.min_age = static_cast<int>(value);
    }
    return meta;
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a closing zero byte, so 8 bytes need 17 characters; the last is
    // dropped again to leave 16.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

// An unkeyed BLAKE2b hash, 32 hex digits at the default size. `size` must lie within the library's
// range of 16 to 64 bytes.
std::string digest_hex(const std::string& data, std::size_t size = 16) {
    unsigned char out[crypto_generichash_BYTES_MAX];
    crypto_generichash(out, size, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    return hex(out, size);
}

// Changes with any added, removed, renamed, resized or touched picture.
std::optional<std::string> fingerprint(const PackInfo& pack) {
    std::ostringstream text;
    for (const auto& picture : pack.pictures) {
        std::error_code ec;
        const fs::path file = pack.folder / picture;
        const auto size = fs::file_size(file, ec);
        if (ec) return std::nullopt;
        const auto stamp = fs::last_write_time(file, ec);
        if (ec) return std::nullopt;
        // A file name cannot contain a zero byte, so the fields cannot run into each other.
        text << picture << '\0' << size << '\0' << stamp.time_since_epoch().count() << '\n';
    }
    return digest_hex(text.str());
}

bool already_compressed(const std::string& name) {
    const std::string lower = ascii_lower(name);
    for (const char* ext : {".png", ".jpg", ".jpeg", ".webp"}) {
        const std::string e(ext);
        // The length test comes first because the subtraction would wrap around for a name shorter
        // than the extension.
        if (lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

// Adding a file only queues it; the pictures are read and the archive written in zip_close, so a
// read error may first appear there. On failure `error` is set, and the caller removes whatever is
// left at `target`.
bool write_zip(const PackInfo& pack, const fs::path& target, std::string& error) {
    int code = 0;
    zip_t* zip = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        error = std::string("cannot create archive: ") + zip_error_strerror(&err);
        zip_error_fini(&err);
        return false;
    }
    for (const auto& picture : pack.pictures) {
        const fs::path file = pack.folder / picture;
        zip_source_t* source = zip_source_file(zip, file.c_str(), 0, 0);
        if (!source) {
            error = "cannot read " + picture + ": " + zip_strerror(zip);
            zip_discard(zip);
            return false;
        }
        const zip_int64_t index = zip_file_add(zip, picture.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds, so here it must be
            // freed by hand.
            zip_source_free(source);
            error = "cannot add " + picture + ": " + zip_strerror(zip);
            zip_discard(zip);
            return false;
        }
        // Deflating a PNG or JPEG again only costs time.
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                 already_compressed(picture) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(zip) != 0) {
        error = std::string("cannot write archive: ") + zip_strerror(zip);
        // A failed close leaves the archive open; discarding it frees it without writing.
        zip_discard(zip);
        return false;
    }
    return true;
}

}  // namespace

bool is_picture_name(const std::string& name) {
    const auto dot = name.rfind('.');
    // A name that is only an extension, like ".png", does not count. The last dot decides, so
    // "cat.old.PNG" does.
    if (dot == std::string::npos || dot == 0) return false;
    static const std::set<std::string> kExtensions = {"png", "jpg", "jpeg", "webp", "bmp", "svg"};
    return kExtensions.count(ascii_lower(name.substr(dot + 1))) > 0;
}

PackLibrary::PackLibrary(fs::path root, fs::path cache_dir)
    : root_(std::move(root)), cache_dir_(std::move(cache_dir)) {}

std::vector<std::string> PackLibrary::app_names() const { return sorted_subfolders(root_); }

std::vector<PackInfo> PackLibrary::list(const std::string& app) const {
    std::vector<PackInfo> packs;
    const auto apps = app_names();
    // Only a name found by listing the root is joined to a path, so a request for "../other" gets
    // an empty list.
    if (std::find(apps.begin(), apps.end(), app) == apps.end()) return packs;
    const fs::path app_dir = root_ / app;  // `app` is one of the listed names
    std::set<std::string> seen_ids;
    for (const auto& slug : sorted_subfolders(app_dir)) {
        PackInfo pack;
        pack.app = app;
        pack.slug = slug;
        pack.id = clean_pack_id(slug);
        // The game refuses such ids and merges packs whose ids collide; offer the first only.
        if (is_unsafe_pack_id(pack.id) || !utf8_length(slug) || !seen_ids.insert(pack.id).second) continue;
        pack.folder = app_dir / slug;
        const auto meta = read_meta(pack.folder, slug);
        if (!meta) continue;
        pack.title = meta->title;
        pack.min_age = meta->min_age;
        pack.pictures = collect_pictures(pack.folder);
        if (pack.pictures.empty()) continue;
        packs.push_back(std::move(pack));
    }
    return packs;
}

// An empty `app` searches all apps in name order. Within an app an exact slug wins over a cleaned
// id: the second loop runs only when no slug fits, so a pack whose id equals another's slug does
// not hide it.
std::optional<PackInfo> PackLibrary::find(const std::string& app, const std::string& slug) const {
    std::vector<std::string> apps;
    if (app.empty()) {
        apps = app_names();
    } else {
        apps.push_back(app);
    }
    for (const auto& name : apps) {
        auto packs = list(name);
        for (auto& pack : packs) {
            if (pack.slug == slug) return std::move(pack);
        }
        for (auto& pack : packs) {
            if (pack.id == slug) return std::move(pack);
        }
    }
    return std::nullopt;
}

std::optional<fs::path> PackLibrary::archive(const PackInfo& pack, std::string& error) {
    const auto print = fingerprint(pack);
    if (!print) {
        error = "pack " + pack.slug + " changed while it was read";
        return std::nullopt;
    }
    // Names come from digests, never from the slug itself.
    const std::string prefix = digest_hex(pack.app + '\0' + pack.slug);
    const fs::path target = cache_dir_ / (prefix + "-" + *print + ".zip");

    // Held through the whole build, so a second caller for the same pack waits and then finds the
    // finished file just below.
    std::lock_guard lock(build_mutex_);
    std::error_code ec;
    if (fs::is_regular_file(target, ec)) return target;

    fs::create_directories(cache_dir_, ec);
    unsigned char nonce[8];
    randombytes_buf(nonce, sizeof nonce);
    // The archive is built under a random name in the same folder and renamed when complete, so
    // `target` never names a half-written zip. The "." after the prefix keeps it out of the
    // cleanup below, which looks for "-".
    const fs::path partial = cache_dir_ / (prefix + ".partial-" + hex(nonce, sizeof nonce));
    if (!write_zip(pack, partial, error)) {
        fs::remove(partial, ec);
        return std::nullopt;
    }
    fs::rename(partial, target, ec);
    if (ec) {
        // The message is taken before the removal, which overwrites `ec`.
        error = "cannot store archive: " + ec.message();
        fs::remove(partial, ec);
        return std::nullopt;
    }
    // Older archives of this pack are stale now; a download still reading one
    // keeps its open file.
    for (const auto& entry : fs::directory_iterator(cache_dir_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix + "-", 0) == 0 && entry.path() != target) fs::remove(entry.path(), ec);
    }
    return target;
}

}  // namespace quillbay
