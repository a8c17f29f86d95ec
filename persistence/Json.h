#pragma once
// Bridges between our JSON values (nlohmann/json) and Qt values, with the lenient number rules of
// the game's files: reals truncate toward zero, decimal texts are read.
#include <cstdint>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <nlohmann/json.hpp>

namespace nookery {

using Json = nlohmann::json;

std::string to_std(const QString& text);
QString from_std(const std::string& text);

// Any value as an integer: numbers truncated, decimal texts read, anything else 0; whatever lies
// beyond 64 bits saturates. The JSON reader only hands its scalars to the QVariant one, so the
// two never disagree.
std::int64_t json_to_int64(const Json& value);
std::int64_t variant_to_int64(const QVariant& value);

// Both walk the tree with a stack of their own, so no depth of nesting reaches the call stack.
QVariant json_to_variant(const Json& value);
Json variant_to_json(const QVariant& value);
Json string_list_json(const QStringList& list);

// Containers nested deeper than this read as empty containers of their kind.
inline constexpr std::size_t JSON_MAX_DEPTH = 64;

// Parses text from outside (a file, a response body) as JSON; a discarded value when it is not
// JSON. Never recursive: what comes back is at most JSON_MAX_DEPTH + 1 containers deep, so the
// recursive dump, comparison and conversions are safe on it. A number beyond the range of a
// double reads as the largest double of its sign, and a lone surrogate escape as U+FFFD.
Json parse_json(const QByteArray& text);

}  // namespace nookery
