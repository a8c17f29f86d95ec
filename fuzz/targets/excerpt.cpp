// The Diagnostics excerpt. Two ways in: any text at all must give a short excerpt without a
// crash; and when the text is JSON, every string value of a "token" member, at any depth, must
// come out as three asterisks, with the rest of the document still the same JSON.
#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

namespace {
const QString MASK = QStringLiteral("***");

// Walks both documents side by side: the masked one may differ only in string values, and a
// token's string never survives. Iterative, as the documents may be deep.
void compare(const Json& original, const Json& masked) {
    struct Pair {
        const Json* original;
        const Json* masked;
    };
    std::vector<Pair> stack{{&original, &masked}};
    while (!stack.empty()) {
        const Pair pair = stack.back();
        stack.pop_back();
        const Json& a = *pair.original;
        const Json& b = *pair.masked;
        if (a.is_string()) {
            if (!b.is_string()) fuzz::fail("a string lost its kind");
            if (b != a && b.get<std::string>() != "***") fuzz::fail("a string was changed");
            continue;
        }
        if (a.type() != b.type() || a.size() != b.size()) fuzz::fail("the masked document has another shape");
        if (a.is_object()) {
            for (auto it = a.begin(); it != a.end(); ++it) {
                const auto found = b.find(it.key());
                if (found == b.end()) fuzz::fail("a member went missing", from_std(it.key()));
                if (it.key() == "token" && it->is_string() && *found != "***")
                    fuzz::fail("a token survived the mask", from_std(found->dump()));
                stack.push_back({&*it, &*found});
            }
        } else if (a.is_array()) {
            for (std::size_t i = 0; i < a.size(); ++i) stack.push_back({&a[i], &b[i]});
        } else if (a != b) {
            fuzz::fail("a value was changed");
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Main> game = fuzz::Sandbox().make_game();
    const QByteArray bytes = fuzz::bytes_of(data, size);
    const QString text = QString::fromUtf8(bytes);

    const QString excerpt = game->_qb_excerpt(text);
    if (excerpt.toUcs4().size() > 223) fuzz::fail("the excerpt is too long", excerpt);
    if (excerpt.contains('\n') || excerpt.contains('\r')) fuzz::fail("the excerpt keeps a line break");

    const Json document = parse_json(bytes);
    if (document.is_discarded()) return 0;
    // Both writing forms the service might use; the mask reads the text, not the structure.
    for (const int indent : {-1, 1}) {
        const std::string written = document.dump(indent, '\t', false, Json::error_handler_t::replace);
        const QString whole = game->_qb_excerpt(from_std(written), std::numeric_limits<int>::max());
        const Json masked = parse_json(whole.toUtf8());
        if (masked.is_discarded()) fuzz::fail("masking broke the JSON", whole);
        compare(parse_json(QByteArray::fromStdString(written)), masked);
    }
    return 0;
}
