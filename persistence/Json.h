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

// Any value as an integer: numbers truncated, decimal texts read, anything else 0.
std::int64_t json_to_int64(const Json& value);
std::int64_t variant_to_int64(const QVariant& value);

QVariant json_to_variant(const Json& value);
Json variant_to_json(const QVariant& value);
Json string_list_json(const QStringList& list);

// Parses text as JSON; a discarded value when it is not JSON.
Json parse_json(const QByteArray& text);

}  // namespace nookery
