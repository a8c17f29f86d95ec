// The bounded JSON reader that every file and response body goes through, and the integer rule.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include <QByteArray>

#include "persistence/Json.h"

using namespace nookery;

namespace {

// Feeds texts to parse_json and compares the result with a plainer text read the same way, or
// expects a discarded value when the text is not JSON. The nesting cases build very deep input
// with nested() and measure what comes back with depth_of(). The last cases carry values through
// json_to_variant and back, and check that the JSON and QVariant integer readers give the same
// number. These two limits are the ends to which integers out of range are clamped.
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

// Wraps inner in depth pairs: nested("[", "]", 2) gives [[1]]. Eight bytes a level is just what
// the longest pair used here takes, six to open and two to close.
QByteArray nested(const char* open, const char* close, int depth, const char* inner = "1") {
    QByteArray text;
    text.reserve(depth * 8);
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// How many containers deep a value goes, walked without recursion.
std::size_t depth_of(const Json& value) {
    // A scalar counts 0, an empty list 1. For {"a": [1]} the object gives 1, the list inside it 2,
    // and the number is passed over, so the answer is 2.
    std::size_t deepest = 0;
    // The stack is on the heap, so depth can't exhaust the call stack. It holds pointers into
    // value, which stays unchanged during the walk.
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

TEST(JsonReaderTest, ValidJsonThatTheLibraryRefusesIsRead) {
    struct Case {
        const char* name;
        // Carries its own length, so a text with a NUL inside reaches the reader whole.
        QByteArray text;
        const char* dumped;  // nullptr: not JSON
    };
    // Reals too large become the largest double with their sign kept, tiny ones become 0.0, and an
    // unpaired surrogate becomes U+FFFD, bytes EF BF BD. Integers that fit 64 bits, signed or
    // unsigned, stay exact. Some expected strings are split after \xBD because a following b or A
    // would be read as another hex digit. The NUL case passes its length of 7, since the
    // constructor would otherwise stop at the NUL.
    const Case cases[] = {
        {"huge real", "[1e400]", "[1.7976931348623157e+308]"},
        {"huge negative real", R"({"a": -1.5E+999})", R"({"a":-1.7976931348623157e+308})"},
        {"huge integer", "[1" + QByteArray(400, '0') + "]", "[1.7976931348623157e+308]"},
        {"huge exponent digits", "[0.5e99999999999999999999999]", "[1.7976931348623157e+308]"},
        {"tiny real", "[1e-400, 0.0000e999]", "[0.0,0.0]"},
        {"largest double kept", "[1.7976931348623157e308]", "[1.7976931348623157e+308]"},
        {"64-bit integers kept", "[18446744073709551615, -9223372036854775808]",
         "[18446744073709551615,-9223372036854775808]"},
        {"lone high surrogate", R"(["\ud83c"])", "[\"\xEF\xBF\xBD\"]"},
        {"lone low surrogate inside", R"(["a\uDC00b"])",
         "[\"a\xEF\xBF\xBD"
         "b\"]"},
        {"high then other escape", R"(["\ud83c\u0041"])",
         "[\"\xEF\xBF\xBD"
         "A\"]"},
        {"two highs then a pair", R"(["\ud83c\ud83c\udf4e"])", "[\"\xEF\xBF\xBD\xF0\x9F\x8D\x8E\"]"},
        {"high at the end of the text", R"(["x\ud83c"])", "[\"x\xEF\xBF\xBD\"]"},
        {"a pair is kept", R"(["\ud83c\udf4e"])", "[\"\xF0\x9F\x8D\x8E\"]"},
        {"escaped backslash is no escape", R"(["\\ud83c", "\\\ud83c"])", R"(["\\ud83c","\\\uFFFD"])"},
        {"number text inside a string", R"(["1e400", "\"1e400"])", R"(["1e400","\"1e400"])"},
        {"key with a surrogate", R"({"\udfff": 1e400})", "{\"\xEF\xBF\xBD\":1.7976931348623157e+308}"},
        {"not JSON", "current_level = 5", nullptr},
        {"empty", "", nullptr},
        {"trailing comma", "[1,]", nullptr},
        {"leading zero stays invalid", "[01e400]", nullptr},
        {"number glued to a word", "[1e400x]", nullptr},
        {"bad escape", R"(["\u12"])", nullptr},
        {"invalid UTF-8", "[\"\xFF\xFE\"]", nullptr},
        {"unterminated string", "[\"\\ud83c", nullptr},
        {"NUL byte", QByteArray("[1,\0 2]", 7), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json parsed = parse_json(c.text);
        // A null pointer must not reach the comparison below, where it would be taken as text to
        // parse.
        if (!c.dumped) {
            EXPECT_TRUE(parsed.is_discarded());
            continue;
        }
        ASSERT_FALSE(parsed.is_discarded());
        // dump() replaces the replacement character's escape with its UTF-8 on output.
        EXPECT_EQ(parsed.dump(), parse_json(c.dumped).dump());
    }
}

TEST(JsonReaderTest, DeepNestingIsPrunedAndTheRestKept) {
    struct Case {
        const char* name;
        QByteArray deep;
    };
    // The mixed case opens two containers a step, so 50,000 steps reach the same 100,000 levels as
    // the others.
    const Case cases[] = {
        {"lists", nested("[", "]", 100'000)},
        {"objects", nested(R"({"a":)", "}", 100'000)},
        {"mixed", nested(R"([{"a":)", "}]", 50'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The deep part sits between two plain members, so "after" shows that reading picks up at
        // the right place once the deep part has been pruned.
        const QByteArray text = R"({"before": 1, "deep": )" + c.deep + R"(, "after": [2, "three"]})";
        const Json parsed = parse_json(text);
        ASSERT_TRUE(parsed.is_object());
        EXPECT_EQ(parsed["before"], 1);
        EXPECT_EQ(parsed["after"], Json::parse(R"([2, "three"])"));
        // The top object is the first level; the container past the bound is kept, empty.
        EXPECT_EQ(depth_of(parsed), JSON_MAX_DEPTH + 1);
        // The recursive operations are safe on what comes back.
        EXPECT_FALSE(parsed.dump().empty());
        // Reading the pruned result again must change nothing: the emptied container one level
        // past the bound is kept a second time.
        EXPECT_EQ(parsed, parse_json(QByteArray::fromStdString(parsed.dump())));
        EXPECT_EQ(json_to_variant(parsed).toMap().value("before").toLongLong(), 1);
    }
}

TEST(JsonReaderTest, NestingUpToTheBoundIsKeptWhole) {
    // The string sits in the innermost list, so cutting even one level would lose it. With a bound
    // of 2 the text would be [["core"]].
    const QByteArray text = nested("[", "]", int(JSON_MAX_DEPTH), "\"core\"");
    const Json parsed = parse_json(text);
    // The input has no spaces, as dump() writes it, so the two can be compared as text.
    EXPECT_EQ(parsed.dump(), text.toStdString());
    EXPECT_EQ(variant_to_json(json_to_variant(parsed)), parsed);
}

TEST(JsonReaderTest, UnbalancedDeepTextIsNotJson) {
    // Pruning must not hide missing closers: the text is still followed to its end and refused.
    EXPECT_TRUE(parse_json(QByteArray(200'000, '[')).is_discarded());
    EXPECT_TRUE(parse_json(QByteArray(200'000, '{')).is_discarded());
    // The first closer ends the list, and the 199,999 after it are trailing text.
    EXPECT_TRUE(parse_json("[" + QByteArray(200'000, ']')).is_discarded());
}

TEST(JsonReaderTest, ConversionsKeepKindsOrderAndMembers) {
    const Json original = Json::parse(R"({"b": [1, -2, 18446744073709551615, 2.5, "x", true, null, [], {}],
                                          "a": {"z": {"y": ["deep"]}}})");
    const QVariant variant = json_to_variant(original);
    const QVariantList list = variant.toMap().value("b").toList();
    // One entry for each kind of value, so the indexes below depend on this order.
    ASSERT_EQ(list.size(), 9);
    // 18446744073709551615 is above the signed 64-bit maximum, so it has to stay unsigned to keep
    // its value.
    EXPECT_EQ(list[2].typeId(), QMetaType::ULongLong);
    EXPECT_EQ(list[3].typeId(), QMetaType::Double);
    EXPECT_EQ(list[4].typeId(), QMetaType::QString);
    // An empty list must stay a list and not turn into a null.
    EXPECT_EQ(list[7].typeId(), QMetaType::QVariantList);
    EXPECT_EQ(variant.toMap().value("a").toMap().value("z").toMap().value("y").toList().value(0).toString(), "deep");
    EXPECT_EQ(variant_to_json(variant), original);
}

TEST(JsonReaderTest, EveryIntegerReaderAgrees) {
    struct Case {
        const char* json;
        std::int64_t expected;
    };
    // Fractions are cut toward zero, so -3.9 gives -3, and values out of range stop at MAX or MIN.
    // Strings follow the same rule after their outer spaces are dropped, with "07" read as decimal
    // 7. Booleans give 1 or 0; null, containers and text that is no number give 0.
    const Case cases[] = {
        {"12", 12},
        {"-3", -3},
        {"3.9", 3},
        {"-3.9", -3},
        {"18446744073709551615", MAX},
        {"9223372036854775808", MAX},
        {"-9223372036854775809", MIN},
        {"1e400", MAX},
        {"-1e400", MIN},
        {"1e-400", 0},
        {R"("07")", 7},
        {R"(" 12 ")", 12},
        {R"("18446744073709551615")", MAX},
        {R"("-99999999999999999999")", MIN},
        {R"("1e400")", MAX},
        {R"("7.9")", 7},
        {R"("x")", 0},
        {"true", 1},
        {"false", 0},
        {"null", 0},
        {"[5]", 0},
        {R"({"a": 5})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each text is read as the single element of a list, then copied out, so value outlives
        // the temporary list.
        const Json value = parse_json(QByteArray("[") + c.json + "]")[0];
        EXPECT_EQ(json_to_int64(value), c.expected);
        // The same value goes through QVariant, so a difference between the two readers shows up
        // under the case's name.
        EXPECT_EQ(variant_to_int64(json_to_variant(value)), c.expected);
    }
    // Built directly as an unsigned variant, without the JSON reader. A plain cast to signed would
    // give -1 instead of MAX.
    EXPECT_EQ(variant_to_int64(QVariant(qulonglong(18446744073709551615ull))), MAX);
}

}  // namespace
