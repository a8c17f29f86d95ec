#include "persistence/Json.h"

#include <cmath>
#include <limits>

namespace nookery {

std::string to_std(const QString& text) { return text.toStdString(); }
QString from_std(const std::string& text) { return QString::fromStdString(text); }

namespace {
std::int64_t truncate_real(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double lo = double(std::numeric_limits<std::int64_t>::min());
    constexpr double hi = double(std::numeric_limits<std::int64_t>::max());
    if (value <= lo) return std::numeric_limits<std::int64_t>::min();
    if (value >= hi) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);  // truncates toward zero
}

std::int64_t text_to_int64(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong whole = trimmed.toLongLong(&ok, 10);
    if (ok) return whole;
    const double real = trimmed.toDouble(&ok);
    return ok ? truncate_real(real) : 0;
}
}  // namespace

std::int64_t json_to_int64(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        return raw > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : std::int64_t(raw);
    }
    if (value.is_number_float()) return truncate_real(value.get<double>());
    if (value.is_string()) return text_to_int64(from_std(value.get<std::string>()));
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return 0;
}

std::int64_t variant_to_int64(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString: return text_to_int64(value.toString());
        case QMetaType::Double:
        case QMetaType::Float: return truncate_real(value.toDouble());
        case QMetaType::Bool: return value.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: return value.toLongLong();
        default: return 0;
    }
}

QVariant json_to_variant(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return qlonglong(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return qulonglong(value.get<std::uint64_t>());
        case Json::value_t::number_float: return value.get<double>();
        case Json::value_t::string: return from_std(value.get<std::string>());
        case Json::value_t::array: {
            QVariantList list;
            for (const Json& element : value) list.append(json_to_variant(element));
            return list;
        }
        case Json::value_t::object: {
            QVariantMap map;
            for (auto it = value.begin(); it != value.end(); ++it) map.insert(from_std(it.key()), json_to_variant(it.value()));
            return map;
        }
        default: return {};
    }
}

Json variant_to_json(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool: return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong: return std::int64_t(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong: return std::uint64_t(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: return value.toDouble();
        case QMetaType::QString: return to_std(value.toString());
        case QMetaType::QStringList: return string_list_json(value.toStringList());
        case QMetaType::QVariantList: {
            Json list = Json::array();
            for (const QVariant& element : value.toList()) list.push_back(variant_to_json(element));
            return list;
        }
        case QMetaType::QVariantMap: {
            Json object = Json::object();
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) object[to_std(it.key())] = variant_to_json(it.value());
            return object;
        }
        default: return nullptr;
    }
}

Json string_list_json(const QStringList& list) {
    Json out = Json::array();
    for (const QString& text : list) out.push_back(to_std(text));
    return out;
}

Json parse_json(const QByteArray& text) {
    return Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

}  // namespace nookery
