/*
 * Decodes the text parts of a request and looks up values in it. parse_query cuts the raw query at
 * its separators first and decodes each half afterwards, so an encoded "&" or "=" stays inside its
 * name or value. The lookups on Request scan their pairs in order and return the first match.
 */
#include "http_types.h"

#include <algorithm>
#include <cctype>

namespace quillbay {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Sizes are compared first because std::equal reads as many characters from `b` as `a` has. The
// casts keep bytes above 127 from reaching tolower as negative numbers, which it does not accept.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // "%2B" gives 2 * 16 + 11 = 43, a "+". Skipping its digits and going on at once
                // keeps that "+" from being turned into a space below.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plus_is_space && c == '+' ? ' ' : c);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> params;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty()) continue;
        const auto eq = item.find('=');
        // Only the first "=" splits, so "a=b=c" gives "a" and "b=c". "a" and "a=" both give an
        // empty value.
        params.emplace_back(percent_decode(item.substr(0, eq), true),
                            eq == std::string_view::npos ? std::string() : percent_decode(item.substr(eq + 1), true));
    }
    return params;
}

std::string Request::param(std::string_view name) const {
    for (const auto& [key, value] : params) {
        if (key == name) return value;
    }
    return "";
}

bool Request::has_param(std::string_view name) const {
    return std::any_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; });
}

std::string Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) return value;
    }
    return "";
}

}  // namespace quillbay
