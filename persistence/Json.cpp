#include "persistence/Json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace nookery {

std::string to_std(const QString& text) { return text.toStdString(); }
QString from_std(const std::string& text) { return QString::fromStdString(text); }

namespace {
constexpr std::int64_t INT64_LOW = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t INT64_HIGH = std::numeric_limits<std::int64_t>::max();

std::int64_t truncate_real(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = double(INT64_LOW);
    constexpr double hi = double(INT64_HIGH);
    if (value <= lo) return INT64_LOW;
    if (value >= hi) return INT64_HIGH;
    return static_cast<std::int64_t>(value);  // truncates toward zero
}

std::int64_t text_to_int64(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong whole = trimmed.toLongLong(&ok, 10);
    if (ok) return whole;
    // Qt reports a real too large for a double as a failure, with an infinity: it saturates.
    const double real = trimmed.toDouble(&ok);
    return ok || std::isinf(real) ? truncate_real(real) : 0;
}

QVariant scalar_variant(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
            return qlonglong(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return qulonglong(value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return value.get<double>();
        case Json::value_t::string:
            return from_std(value.get<std::string>());
        default:
            return {};
    }
}

Json scalar_json(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
            return std::int64_t(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return std::uint64_t(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString:
            return to_std(value.toString());
        case QMetaType::QStringList:
            return string_list_json(value.toStringList());
        default:
            return nullptr;
    }
}

// ---- The text pre-pass: the two kinds of valid JSON that nlohmann/json refuses ----

constexpr const char* LARGEST_DOUBLE = "1.7976931348623157e308";
constexpr const char* REPLACEMENT_ESCAPE = "\\ufffd";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_char(char c) { return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// The four hex digits at s as a code unit, or -1.
int hex4(const char* s) {
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = s[i];
        const int digit = is_digit(c)              ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// True when [s, end) is exactly one JSON number whose magnitude is beyond the doubles. A number
// too small for a double is left alone: the parser reads it as 0 or a subnormal.
bool overflows_double(const char* s, const char* end) {
    const char* p = s;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* const digits_begin = p;
    if (p == end || !is_digit(*p)) return false;
    if (*p == '0')
        ++p;
    else
        while (p < end && is_digit(*p)) ++p;
    const char* const int_end = p;
    const char* frac_end = p;
    if (p < end && *p == '.') {
        ++p;
        if (p == end || !is_digit(*p)) return false;
        while (p < end && is_digit(*p)) ++p;
        frac_end = p;
    }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exp_negative = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !is_digit(*p)) return false;
        for (; p < end && is_digit(*p); ++p)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
        if (exp_negative) exponent = -exponent;
    }
    if (p != end) return false;  // not one number: the parser will say so

    double ignored = 0;
    if (std::from_chars(s, end, ignored).ec != std::errc::result_out_of_range) return false;
    // Out of range either way; the decimal exponent of the first significant digit tells which.
    long long magnitude = exponent;
    for (const char* d = digits_begin; d < frac_end; ++d) {
        if (*d == '.' || *d == '0') continue;
        magnitude += d < int_end ? (int_end - d - 1) : -(d - int_end);  // '.' sits at int_end
        return magnitude >= 0;
    }
    return false;
}

// Rewrites what nlohmann/json would refuse although it is valid JSON: a number beyond the doubles
// becomes the largest double of its sign, a lone surrogate escape becomes \ufffd. Everything else
// is copied unchanged; text without either comes back as the same, shared, array.
QByteArray repair_for_parser(const QByteArray& text) {
    const char* const s = text.constData();
    const qsizetype end = text.size();
    QByteArray out;
    qsizetype copied = 0;
    bool changed = false;
    const auto replace = [&](qsizetype from, qsizetype to, const char* with) {
        if (!changed) out.reserve(text.size());
        changed = true;
        out.append(s + copied, from - copied);
        out.append(with);
        copied = to;
    };

    qsizetype i = 0;
    while (i < end) {
        const char c = s[i];
        if (c == '"') {
            for (++i; i < end && s[i] != '"';) {
                if (s[i] != '\\') {
                    ++i;
                } else if (i + 6 <= end && s[i + 1] == 'u' && hex4(s + i + 2) >= 0) {
                    const int unit = hex4(s + i + 2);
                    const bool paired = is_high_surrogate(unit) && i + 12 <= end && s[i + 6] == '\\' &&
                                        s[i + 7] == 'u' && is_low_surrogate(hex4(s + i + 8));
                    if (paired) {
                        i += 12;
                    } else {
                        if (is_high_surrogate(unit) || is_low_surrogate(unit)) replace(i, i + 6, REPLACEMENT_ESCAPE);
                        i += 6;
                    }
                } else {
                    i += 2;  // any other escape, \" and \\ included
                }
            }
            ++i;  // the closing quote
        } else if (c == '-' || is_digit(c)) {
            const qsizetype start = i;
            while (i < end && is_number_char(s[i])) ++i;
            if (overflows_double(s + start, s + i)) {
                replace(start, i, c == '-' ? "-" : "");
                out.append(LARGEST_DOUBLE);
            }
        } else {
            ++i;
        }
    }
    if (!changed) return text;
    out.append(s + copied, end - copied);
    return out;
}

// ---- The bounded tree builder ----

// Builds the tree from the parser's events with a stack of its own. A container that opens
// deeper than JSON_MAX_DEPTH is kept empty, and all it holds is skipped unstored.
class BoundedTreeBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit BoundedTreeBuilder(Json& root) : root_(root) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t&) override { return put(nullptr); }  // JSON text has none
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (skipped_ == 0) member_ = &(*open_.back())[name];  // a repeated key: the last one wins
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Stores a value where the parser stands; the stored value, or nullptr while skipping.
    Json* place(Json&& value) {
        if (skipped_ > 0) return nullptr;
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }
    bool put(Json&& value) {
        place(std::move(value));
        return true;
    }
    bool open(Json&& empty) {
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        Json* slot = place(std::move(empty));
        if (open_.size() >= JSON_MAX_DEPTH)
            ++skipped_;
        else
            open_.push_back(slot);
        return true;
    }
    bool close() {
        if (skipped_ > 0)
            --skipped_;
        else
            open_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Json*> open_;  // the containers being filled, outermost first
    Json* member_ = nullptr;   // the object member that the next value fills
    std::size_t skipped_ = 0;  // depth inside a pruned container
};
}  // namespace

std::int64_t json_to_int64(const Json& value) { return variant_to_int64(scalar_variant(value)); }

std::int64_t variant_to_int64(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return text_to_int64(value.toString());
        case QMetaType::Double:
        case QMetaType::Float:
            return truncate_real(value.toDouble());
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return value.toLongLong();
        case QMetaType::ULongLong: {
            const qulonglong raw = value.toULongLong();
            return raw > qulonglong(INT64_HIGH) ? INT64_HIGH : std::int64_t(raw);
        }
        default:
            return 0;
    }
}

QVariant json_to_variant(const Json& value) {
    struct Frame {
        const Json* node;
        Json::const_iterator next;
        QVariantList list;
        QVariantMap map;
        QString key;  // its member name in the enclosing object
    };
    std::vector<Frame> open;
    QVariant result;
    const auto deliver = [&](QVariant done, const QString& key) {
        if (open.empty())
            result = std::move(done);
        else if (open.back().node->is_array())
            open.back().list.append(std::move(done));
        else
            open.back().map.insert(key, std::move(done));
    };
    const auto visit = [&](const Json& node, QString key) {
        if (node.is_structured())
            open.push_back({&node, node.cbegin(), {}, {}, std::move(key)});
        else
            deliver(scalar_variant(node), key);
    };

    visit(value, {});
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next == top.node->cend()) {
            QVariant done = top.node->is_array() ? QVariant(std::move(top.list)) : QVariant(std::move(top.map));
            const QString key = std::move(top.key);
            open.pop_back();
            deliver(std::move(done), key);
            continue;
        }
        const Json& child = *top.next;
        QString key = top.node->is_object() ? from_std(top.next.key()) : QString();
        ++top.next;
        visit(child, std::move(key));  // may grow `open`: `top` is not used after this
    }
    return result;
}

Json variant_to_json(const QVariant& value) {
    struct Frame {
        std::vector<std::pair<std::string, QVariant>> entries;  // names are empty in a list
        std::size_t next = 0;
        Json out;
        std::string key;
    };
    std::vector<Frame> open;
    Json result;
    const auto deliver = [&](Json done, const std::string& key) {
        if (open.empty())
            result = std::move(done);
        else if (open.back().out.is_array())
            open.back().out.push_back(std::move(done));
        else
            open.back().out[key] = std::move(done);
    };
    const auto visit = [&](const QVariant& node, std::string key) {
        Frame frame;
        frame.key = std::move(key);
        if (node.typeId() == QMetaType::QVariantList) {
            frame.out = Json::array();
            for (const QVariant& element : node.toList()) frame.entries.emplace_back(std::string(), element);
        } else if (node.typeId() == QMetaType::QVariantMap) {
            frame.out = Json::object();
            const QVariantMap map = node.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) frame.entries.emplace_back(to_std(it.key()), it.value());
        } else {
            deliver(scalar_json(node), frame.key);
            return;
        }
        open.push_back(std::move(frame));
    };

    visit(value, {});
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next == top.entries.size()) {
            Json done = std::move(top.out);
            const std::string key = std::move(top.key);
            open.pop_back();
            deliver(std::move(done), key);
            continue;
        }
        auto [key, child] = top.entries[top.next++];
        visit(child, std::move(key));  // may grow `open`: `top` is not used after this
    }
    return result;
}

Json string_list_json(const QStringList& list) {
    Json out = Json::array();
    for (const QString& text : list) out.push_back(to_std(text));
    return out;
}

Json parse_json(const QByteArray& text) {
    const QByteArray repaired = repair_for_parser(text);
    Json root;
    BoundedTreeBuilder builder(root);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(repaired.constData(), repaired.constData() + repaired.size(), &builder);
    } catch (const Json::exception&) {
        parsed = false;
    }
    return parsed ? root : Json(Json::value_t::discarded);
}

}  // namespace nookery
