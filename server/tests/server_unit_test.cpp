// Unit tests for the service's text rules, options, pack library and heap policy.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "heap_policy.h"
#include "http_types.h"
#include "options.h"
#include "packs.h"
#include "service.h"
#include "test_support.h"
#include "text_util.h"

namespace quillbay {
namespace {

TEST(CleanPackId, MatchesTheGamesCleaning) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Ocean Views", "ocean_views"},
        {"Starter Fruits", "starter-fruits"},
        {"starter_fruits", "starter-fruits"},
        {"starter_starter_x", "starter-starter_x"},
        {"my starter_x", "my_starter_x"},
        {" \t\nNight  Bakery\r ", "night__bakery"},
        {std::string("\x01Mixed\x1f", 7), "mixed"},
        {"Crème", "crème"},
        {"\xC3\x89t\xC3", "\xC3\xA9t\xC3"},  // bytes that are not UTF-8 stay as they are
        {"", ""},
    };
    for (const auto& [raw, id] : cases) EXPECT_EQ(clean_pack_id(raw), id) << "[" << raw << "]";
}

// The game's own _clean_pack_id wrote this table (server/tests/tools), so a
// name the game and the service would clean apart shows here.
TEST(CleanPackId, AgreesWithTheGamesTableOfNames) {
    const std::string text = qbtest::read_file(QUILLBAY_PACK_ID_TABLE);
    const auto table = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(table.is_array() && table.size() > 1000) << "unreadable table " << QUILLBAY_PACK_ID_TABLE;
    std::size_t checked = 0;
    for (const auto& pair : table) {
        ASSERT_TRUE(pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) << pair.dump();
        const std::string name = pair[0];
        EXPECT_EQ(clean_pack_id(name), pair[1].get<std::string>()) << "[" << name << "]";
        ++checked;
    }
    EXPECT_EQ(checked, table.size());
}

TEST(BoundedJson, DepthIsCheckedBeforeAnythingRecursiveSeesTheDocument) {
    struct Case {
        std::string text;
        bool parsed;
        bool too_deep;
    };
    const std::vector<Case> cases = {
        {R"({"app_slug":"nookery","save":{"levels":[1,2,3]}})", true, false},
        {std::string(32, '[') + std::string(32, ']'), true, false},
        {std::string(33, '[') + std::string(33, ']'), false, true},
        {std::string(100000, '['), false, true},  // never closed, and deep
        {"{\"a\":" + std::string(40, '['), false, true},
        {"[1,2", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        bool too_deep = false;
        const auto value = parse_bounded_json(c.text, too_deep);
        EXPECT_EQ(!value.is_discarded(), c.parsed) << c.text.substr(0, 60);
        EXPECT_EQ(too_deep, c.too_deep) << c.text.substr(0, 60);
    }
}

// What a request holds (a body, its parsed copy) comes from a heap and stays
// there when freed, so serving it never changes the memory map, which can
// wait behind a password hash.
TEST(HeapPolicy, RequestSizedBlocksComeFromTheHeapAndStayThereWhenFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's, which this policy is for";
#endif
    ASSERT_TRUE(keep_heap_headroom());
    // A thread of its own, as requests are served: its heap is not the main one.
    std::thread([] {
        constexpr std::size_t kBlock = 256 * 1024;  // above the allocator's own first threshold for mappings
        constexpr std::size_t kCount = 32;
        const auto before = mallinfo2();
        std::vector<char*> blocks;
        for (std::size_t i = 0; i < kCount; ++i) {
            auto* block = static_cast<char*>(std::malloc(kBlock));
            ASSERT_NE(block, nullptr);
            std::memset(block, static_cast<int>(i), kBlock);
            blocks.push_back(block);
        }
        const auto held = mallinfo2();
        EXPECT_EQ(held.hblkhd, before.hblkhd) << "blocks were mapped one by one";
        volatile char seen = 0;
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            seen = static_cast<char>(seen + (*it)[kBlock - 1]);
            std::free(*it);
        }
        EXPECT_GE(mallinfo2().arena, held.arena) << "freed blocks went back to the system";
    }).join();
}

TEST(HiddenControls, ControlAndDirectionCharactersAreFound) {
    for (const char* bad : {"a\x07"
                            "b",
                            "\xe2\x80\xae"
                            "abc",
                            "x\xe2\x81\xa6y", "\xc2\x9b", "tab\there", "\xff"}) {
        EXPECT_TRUE(has_hidden_controls(bad)) << bad;
    }
    for (const char* good : {"Ann Lee", "Crème brûlée", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "🍞 baker", ""}) {
        EXPECT_FALSE(has_hidden_controls(good)) << good;
    }
}

TEST(Query, DecodesLikeAFormAndKeepsTheFirstValue) {
    Request req;
    req.params = parse_query("route=%2Fsave&app_slug=noo%6Bery&x=a+b&x=second&flag&bad=%zz%4");
    EXPECT_EQ(req.param("route"), "/save");
    EXPECT_EQ(req.param("app_slug"), "nookery");
    EXPECT_EQ(req.param("x"), "a b");
    EXPECT_TRUE(req.has_param("flag"));
    EXPECT_EQ(req.param("bad"), "%zz%4");
    EXPECT_FALSE(req.has_param("missing"));
    EXPECT_EQ(percent_decode("/a+b%20c", false), "/a+b c");
    req.headers = {{"content-TYPE", "application/json"}};
    EXPECT_EQ(req.header("Content-Type"), "application/json");
}

TEST(CleanPackId, UnsafeIdsAreRecognised) {
    for (const char* id : {"", "a/b", "a\\b", "..", "x..y", "../x"}) EXPECT_TRUE(is_unsafe_pack_id(id)) << id;
    for (const char* id : {"ocean_views", "starter-fruits", "a.b"}) EXPECT_FALSE(is_unsafe_pack_id(id)) << id;
}

TEST(Age, CountsFullYears) {
    struct Case {
        CivilDate birth, today;
        int age;
    };
    const std::vector<Case> cases = {
        {{2000, 6, 15}, {2018, 6, 15}, 18},
        {{2000, 6, 15}, {2018, 6, 14}, 17},
        {{2000, 6, 15}, {2018, 5, 31}, 17},
        {{2000, 6, 15}, {2018, 7, 1}, 18},
        {{2000, 12, 31}, {2019, 1, 1}, 18},
        {{2008, 2, 29}, {2026, 2, 28}, 17},  // a leap-day birthday comes on 1 March in common years
        {{2008, 2, 29}, {2026, 3, 1}, 18},
        {{2008, 2, 29}, {2028, 2, 29}, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(age_in_years(c.birth, c.today), c.age)
            << c.birth.year << "-" << c.birth.month << "-" << c.birth.day << " on " << c.today.year << "-"
            << c.today.month << "-" << c.today.day;
    }
}

TEST(Dates, OnlyRealCalendarDaysParse) {
    for (const char* good : {"2000-02-29", "1999-12-31", "2024-01-01"}) EXPECT_TRUE(parse_date(good)) << good;
    for (const char* bad : {"1900-02-29", "2001-02-29", "2000-04-31", "2000-13-01", "2000-00-10", "2000-1-01",
                            "20000101", "2000-01-01 ", "abcd-ef-gh", ""}) {
        EXPECT_FALSE(parse_date(bad)) << bad;
    }
}

TEST(Utf8, CountsCodePointsAndRejectsBadBytes) {
    EXPECT_EQ(utf8_length("abc"), 3u);
    EXPECT_EQ(utf8_length("ééé"), 3u);
    EXPECT_EQ(utf8_length("🍞x"), 2u);
    for (const std::string& bad : {std::string("\xff"), std::string("\xc3"), std::string("\xc0\xaf"),
                                   std::string("\xed\xa0\x80"), std::string("a\xe2\x82")}) {
        EXPECT_FALSE(utf8_length(bad)) << "bytes of length " << bad.size();
    }
}

TEST(Email, PlainShapeCheck) {
    for (const char* good : {"a@b.co", "ann.lee-smith@example.com", "x+y@sub.example.org"}) {
        EXPECT_TRUE(is_plausible_email(good)) << good;
    }
    for (const char* bad : {"", "plain", "@example.com", "a@", "a@b", "a@.com", "a@b.", "a@b..com", "a b@c.de",
                            "a@b@c.de", "tab\t@c.de"}) {
        EXPECT_FALSE(is_plausible_email(bad)) << bad;
    }
    EXPECT_EQ(username_from_email("ann.lee-smith@example.com"), "ann_lee_smith");
    EXPECT_EQ(username_from_email("no-at.sign"), "no_at_sign");
}

TEST(LogSafePath, HidesTokenLikeRunsAndControlCharacters) {
    const std::string token(64, 'a');
    EXPECT_EQ(log_safe_path("/auth/login"), "/auth/login");
    EXPECT_EQ(log_safe_path("/download/pack"), "/download/pack");
    EXPECT_EQ(log_safe_path("/x/" + token + "/y"), "/x/***/y");
    EXPECT_EQ(log_safe_path("/a\nfake 200 line"), "/a?fake 200 line");
    EXPECT_LE(log_safe_path(std::string(1000, '/')).size(), 160u);
}

TEST(Options, DefaultsAndForms) {
    const auto defaults = parse_options({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->port, 8787);
    EXPECT_EQ(defaults.options->bind, "127.0.0.1");
    EXPECT_EQ(defaults.options->data_dir, "./quillbay-data");
    EXPECT_EQ(defaults.options->base, "/quillbay/api/v1");
    EXPECT_TRUE(defaults.options->packs_dir.empty());
    EXPECT_FALSE(defaults.options->query_routes_only);

    const auto set = parse_options({"--port=9000", "--bind", "::1", "--base", "/x/y/", "--query-routes-only",
                                    "--tls-cert", "c.pem", "--tls-key=k.pem", "--packs", "p", "--data", "d"});
    ASSERT_TRUE(set.options) << set.error;
    EXPECT_EQ(set.options->port, 9000);
    EXPECT_EQ(set.options->bind, "::1");
    EXPECT_EQ(set.options->base, "/x/y");
    EXPECT_TRUE(set.options->query_routes_only);
    EXPECT_EQ(set.options->tls_cert, "c.pem");
    EXPECT_EQ(set.options->tls_key, "k.pem");
    EXPECT_EQ(set.options->packs_dir, "p");
    EXPECT_EQ(set.options->data_dir, "d");

    const auto root = parse_options({"--base", "/"});
    ASSERT_TRUE(root.options);
    EXPECT_EQ(root.options->base, "");

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--base", "/a b"},
                                                                                     {"--base", "/a//b"},
                                                                                     {"--base", "/a?b"},
                                                                                     {"--port", "-1"},
                                                                                     {"--port", "1x"},
                                                                                     {"--data", ""},
                                                                                     {"extra"}}) {
        EXPECT_FALSE(parse_options(bad).options) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
    }
}

class PackLibraryTest : public ::testing::Test {
protected:
    void add(const std::string& relative, const std::string& bytes = "<svg/>") {
        qbtest::write_file(dir_.path() / "packs" / relative, bytes);
    }
    PackLibrary library() const { return PackLibrary(dir_.path() / "packs", dir_.path() / "cache"); }

    qbtest::TempDir dir_;
};

TEST_F(PackLibraryTest, ListsPicturesOnlyAndSkipsHiddenAndLinkedFiles) {
    add("game/p/b.PNG");
    add("game/p/a.svg");
    add("game/p/deep/er/c.webp");
    add("game/p/readme.txt");
    add("game/p/.secret.png");
    add("game/p/.git/x.png");
    add("outside/evil.png");
    std::filesystem::create_symlink(dir_.path() / "packs" / "outside" / "evil.png",
                                    dir_.path() / "packs" / "game" / "p" / "linked.png");
    std::filesystem::create_directory_symlink(dir_.path() / "packs" / "outside",
                                              dir_.path() / "packs" / "game" / "p" / "linked_dir");
    const auto packs = library().list("game");
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].pictures, (std::vector<std::string>{"a.svg", "b.PNG", "deep/er/c.webp"}));
}

TEST_F(PackLibraryTest, CollidingIdsKeepTheFirstFolder) {
    add("game/Ocean Views/a.svg");
    add("game/ocean_views/b.svg");
    add("game/other/c.svg");
    const auto packs = library().list("game");
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].slug, "Ocean Views");
    EXPECT_EQ(packs[1].slug, "other");
}

TEST_F(PackLibraryTest, FindsBySlugOrCleanedIdAcrossApps) {
    add("alpha/Ocean Views/a.svg");
    add("beta/Ocean Views/b.svg");
    add("beta/only_beta/c.svg");
    const auto lib = library();
    ASSERT_TRUE(lib.find("", "ocean_views"));
    EXPECT_EQ(lib.find("", "ocean_views")->app, "alpha");
    EXPECT_EQ(lib.find("beta", "Ocean Views")->app, "beta");
    EXPECT_TRUE(lib.find("", "only_beta"));
    EXPECT_FALSE(lib.find("alpha", "only_beta"));
    // The cleaned id is matched as sent, not cleaned again.
    EXPECT_FALSE(lib.find("", "OCEAN VIEWS"));
    EXPECT_FALSE(lib.find("../packs/alpha", "Ocean Views"));
    EXPECT_FALSE(lib.find("", "../alpha/Ocean Views"));
}

TEST_F(PackLibraryTest, AgeLimitAndTitleComeFromPackJson) {
    add("game/adult/a.svg");
    add("game/adult/pack.json", R"({"title":"  Grown Ups ","min_age":18})");
    add("game/zero/a.svg");
    add("game/zero/pack.json", R"({"min_age":0})");
    add("game/too_old/a.svg");
    add("game/too_old/pack.json", R"({"min_age":500})");
    add("game/not_object/a.svg");
    add("game/not_object/pack.json", R"([1])");
    const auto packs = library().list("game");
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].slug, "adult");
    EXPECT_EQ(packs[0].title, "Grown Ups");
    EXPECT_EQ(packs[0].min_age, 18);
    EXPECT_EQ(packs[1].slug, "zero");
    EXPECT_EQ(packs[1].title, "zero");
    EXPECT_FALSE(packs[1].min_age);
}

}  // namespace
}  // namespace quillbay
