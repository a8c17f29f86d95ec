#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillbay {

// The game's own cleaning of a folder name or slug into a pack id: trimmed of
// blanks and control characters, lower case, spaces to "_", "starter_" prefix
// to "starter-". Letters of every script change case, as in the game.
std::string clean_pack_id(std::string_view text);

// A pack id the game would refuse from the service: empty, holding a path
// separator or "..", starting with ".", longer than 100 bytes, not UTF-8, or
// holding a control character, U+2028, U+2029 or a character that reorders
// the text (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069).
bool is_unsafe_pack_id(std::string_view id);

std::string trim(std::string_view text);
std::string ascii_lower(std::string_view text);

// The key an e-mail address is found by, so that spellings people take for one
// address find one account: the address in NFC, fully case folded (É and é, ß
// and ss, Σ, σ and ς alike), then in NFC again, since folding can undo the
// composition. Compatibility forms stay apart: a full-width Ｆ is not an F.
// Bytes that are not UTF-8 are their own key. Throws std::runtime_error when
// ICU cannot normalise at all.
std::string email_key(std::string_view email);

// Number of code points in UTF-8 text; nullopt when the bytes are not valid UTF-8.
std::optional<std::size_t> utf8_length(std::string_view text);

// True when UTF-8 text holds a control character or one that changes the
// direction of the text around it (U+202E and its kin); also for text that is
// not UTF-8.
bool has_hidden_controls(std::string_view text);

// A plain e-mail shape check: one "@", a local part, and a dotted domain, no
// blanks or control characters, at most 254 bytes.
bool is_plausible_email(std::string_view email);

// The username the game derives from an e-mail: the part before the first "@",
// with "." and "-" turned into "_".
std::string username_from_email(std::string_view email);

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Parses YYYY-MM-DD and checks that the day exists in that month.
std::optional<CivilDate> parse_date(std::string_view text);
CivilDate utc_today();
// Full years from birth to today; a 29 February birthday counts from 1 March in
// common years.
int age_in_years(const CivilDate& birth, const CivilDate& today);
bool date_after(const CivilDate& a, const CivilDate& b);

// UTC time as YYYY-MM-DDTHH:MM:SSZ.
std::string iso_utc(long long unix_seconds);

// Makes a request path safe for the log: control characters become "?", long
// runs of letters and digits (anything that might be a token someone put in
// a URL) become "***", and the result is cut at 160 bytes.
std::string log_safe_path(std::string_view path);

}  // namespace quillbay
