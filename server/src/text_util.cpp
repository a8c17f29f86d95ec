/*
 * Cleans, checks and converts small pieces of text: pack ids, e-mail addresses, dates, times and
 * request paths for the log. The functions share no mutable state and hand results back by value,
 * so they can be called in any order and from several threads. ICU supplies character properties,
 * case mapping and normalisation, while utf8_length() decodes by hand and serves the e-mail
 * functions as their UTF-8 check. Cleaning and refusing are separate steps: clean_pack_id() gives
 * an id without judging it, and is_unsafe_pack_id() judges one without changing it.
 */
#include "text_util.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace quillbay {

namespace {

// Lower case as the game's Qt does it: the full mapping of each character on
// its own (İ becomes two), never by its neighbours (a final Σ stays σ) and
// never by a language's rules. Bytes that are not UTF-8 stay as they are.
std::string lower_each_character(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past what it read and gives a negative c for malformed bytes, so start
        // to i is exactly the piece to copy unchanged.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        // ASCII needs no ICU call: Q is 81, and 81 - 65 + 97 = 113 is q.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
            continue;
        }
        // ICU's case mapping works on UTF-16, where one code point takes at most two units.
        UChar source[2];
        std::int32_t source_length = 0;
        UBool error = false;
        U16_APPEND(source, source_length, 2, c, error);
        UChar lowered[8];
        UErrorCode status = U_ZERO_ERROR;
        // Passing one character at a time is what hides its neighbours: a Σ that ends a word has
        // no letter before it here, so it becomes σ and not ς.
        const std::int32_t lowered_length = u_strToLower(lowered, 8, source, source_length, "", &status);
        if (U_FAILURE(status) || error) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        std::int32_t k = 0;
        // One character can come back as several: İ (two bytes) becomes i and U+0307, three bytes
        // together, so the output can outgrow the space reserved.
        while (k < lowered_length) {
            UChar32 l = 0;
            U16_NEXT(lowered, k, lowered_length, l);
            std::uint8_t encoded[4];
            std::int32_t n = 0;
            UBool bad = false;
            U8_APPEND(encoded, n, 4, l, bad);
            if (!bad) out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
        }
    }
    return out;
}

}  // namespace

// Works in a fixed order, since the prefix test needs lower case and underscores already in place:
// " Starter My Pack" is trimmed, lowered to "starter my pack", joined to "starter_my_pack" and
// ends as "starter-my_pack". Text of nothing but blanks and controls gives an empty id.
std::string clean_pack_id(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    std::string id = lower_each_character(text.substr(begin, end - begin));
    for (char& c : id) {
        if (c == ' ') c = '_';
    }
    constexpr std::string_view kStarter = "starter_";
    // Index 7 is the underscore of the prefix; an id shorter than the prefix cannot compare equal,
    // so the index exists.
    if (id.compare(0, kStarter.size(), kStarter) == 0) id[kStarter.size() - 1] = '-';
    return id;
}

// The byte tests come first, and the empty test first of all, because front() needs a character.
// The limit counts bytes: 50 two-byte letters fit, 51 do not.
bool is_unsafe_pack_id(std::string_view id) {
    constexpr std::size_t kMaxPackIdBytes = 100;
    if (id.empty() || id.front() == '.' || id.size() > kMaxPackIdBytes || id.find('/') != std::string_view::npos ||
        id.find('\\') != std::string_view::npos || id.find("..") != std::string_view::npos) {
        return true;
    }
    // The game's own list, by code point: controls, the line and paragraph separators, and the
    // marks, embeddings, overrides and isolates that reorder the text around them. Bytes that are not UTF-8 never name
    // a pack.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(id.data());
    const auto length = static_cast<std::int32_t>(id.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return true;
        // U+0080 to U+009F take two bytes in UTF-8, so they can be told from parts of ordinary
        // letters only after decoding.
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
        const bool reorders =
            c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
        if (control || reorders) return true;
    }
    return false;
}

// Removes the six ASCII blanks only; other control characters at the ends stay, unlike in
// clean_pack_id().
std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Changes A to Z alone, so É stays É and the length in bytes never changes.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string email_key(std::string_view email) {
    // Must come before the conversion: fromUTF8() puts U+FFFD in place of malformed bytes, which
    // would give different broken addresses the same key.
    if (!utf8_length(email)) return std::string(email);
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU has no NFC: ") + u_errorName(status));
    const auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(email.data(), static_cast<std::int32_t>(email.size())));
    icu::UnicodeString key = nfc->normalize(text, status);
    key.foldCase(U_FOLD_CASE_DEFAULT);
    key = nfc->normalize(key, status);
    // One check covers both steps, since ICU calls do nothing once status holds a failure;
    // foldCase() takes no status and can only show trouble through a bogus string.
    if (U_FAILURE(status) || key.isBogus()) {
        throw std::runtime_error(std::string("cannot normalise an e-mail address: ") + u_errorName(status));
    }
    std::string out;
    key.toUTF8String(out);
    return out;
}

// The lead byte tells how many bytes follow, and each of those adds six bits: é is C3 A9, so cp
// starts at 3 and becomes 3 * 64 + 0x29 = 0xE9. Empty text gives 0, a valid count, so callers must
// test the optional and not the number.
std::optional<std::size_t> utf8_length(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return std::nullopt;
        }
        // i + extra is the last byte of the character: E2 82 at the end of the text needs index 2
        // of 2 bytes and is refused before anything is read past the end.
        if (i + extra >= text.size() && extra > 0) return std::nullopt;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // kMin is indexed by the number of following bytes: C0 AF decodes to 0x2F, below kMin[1] =
        // 0x80, so a two-byte spelling of "/" is refused.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        i += extra + 1;
        ++count;
    }
    return count;
}

// Asks ICU for the character's properties instead of keeping a list. Tabs and line breaks count as
// controls, while U+2028 and U+2029, which is_unsafe_pack_id() refuses, pass here.
bool has_hidden_controls(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return true;
        if (u_charType(c) == U_CONTROL_CHAR || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) return true;
    }
    return false;
}

bool is_plausible_email(std::string_view email) {
    if (email.empty() || email.size() > 254) return false;
    for (char c : email) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 128 up pass, so addresses in other scripts are allowed; the last line checks
        // that they form valid UTF-8.
        if (u <= 32 || u == 127) return false;
    }
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    const std::string_view domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    // The missing dot is tested first, which also covers an empty domain, so front() and back()
    // have a character to read.
    if (dot == std::string_view::npos || domain.front() == '.' || domain.back() == '.' ||
        domain.find("..") != std::string_view::npos) {
        return false;
    }
    return utf8_length(email).has_value();
}

std::string username_from_email(std::string_view email) {
    std::string name(email.substr(0, email.find('@')));
    for (char& c : name) {
        if (c == '.' || c == '-') c = '_';
    }
    return name;
}

namespace {

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<CivilDate> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Accepts digits only, so a sign or a blank inside a field fails the parse.
    auto digits = [&](std::size_t from, std::size_t count, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    CivilDate date;
    if (!digits(0, 4, date.year) || !digits(5, 2, date.month) || !digits(8, 2, date.day)) {
        return std::nullopt;
    }
    // The month's range is tested before days_in_month() uses it as an index. 2023-02-29 fails
    // because 29 is more than 28; 2024-02-29 passes.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > days_in_month(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

CivilDate utc_today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

// Born 2004-02-29, on 2022-02-28: 18 by the years, less one as 28 < 29, so 17. A birth date after
// today gives a negative age.
int age_in_years(const CivilDate& birth, const CivilDate& today) {
    int age = today.year - birth.year;
    if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --age;
    return age;
}

// Strictly later: equal dates give false.
bool date_after(const CivilDate& a, const CivilDate& b) {
    if (a.year != b.year) return a.year > b.year;
    if (a.month != b.month) return a.month > b.month;
    return a.day > b.day;
}

std::string iso_utc(long long unix_seconds) {
    const auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string log_safe_path(std::string_view path) {
    constexpr std::size_t kMaxRun = 24;
    constexpr std::size_t kMaxLength = 160;
    std::string out;
    std::size_t i = 0;
    while (i < path.size() && out.size() < kMaxLength) {
        auto alnum = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
        };
        if (alnum(path[i])) {
            std::size_t j = i;
            while (j < path.size() && alnum(path[j])) ++j;
            if (j - i >= kMaxRun) {
                out += "***";
            } else {
                out.append(path.substr(i, j - i));
            }
            i = j;
            continue;
        }
        const auto u = static_cast<unsigned char>(path[i]);
        out.push_back(u < 32 || u == 127 || u >= 128 ? '?' : path[i]);
        ++i;
    }
    // The loop tests the length only before each piece, so a run of 23 added at 159 reaches 182
    // and is cut here.
    if (out.size() > kMaxLength) out.resize(kMaxLength);
    return out;
}

}  // namespace quillbay
