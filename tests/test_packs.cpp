// Pack ids, folder listings, activity and the level's background, on small fixture folders.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "persistence/Json.h"
#include "tests/TestSupport.h"

#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Feeds the four id helpers small tables and literal lists. _clean_pack_id gives the canonical id,
// and the starter check and the list normaliser are both expected to accept uncleaned spellings.
TEST(PackRules, CleaningTitlesAndStarters) {
    struct Case {
        // The second field holds the expected result: an id in the first table, a display title in
        // the second.
        QString text, id;
    };
    // Cleaning trims the ends, lowers the case and turns each inner space into its own underscore,
    // so two spaces give two. A leading starter_ becomes starter- once: STARTER_starter_x ends as
    // starter-starter_x, with the second one untouched.
    const Case ids[] = {
        {"Ocean Views", "ocean_views"},
        {"  Starter Fruits\t", "starter-fruits"},
        {"starter_fruits", "starter-fruits"},
        {"STARTER_starter_x", "starter-starter_x"},
        {"default", "default"},
        {"Two  Spaces", "two__spaces"},
        {QString(), QString()},
    };
    for (const Case& c : ids) EXPECT_EQ(_clean_pack_id(c.text), c.id) << c.text.toStdString();

    // Separators split the id into words, and a run of them counts as one gap: free__x gives Free
    // X. Just the first letter of a word is raised and the rest stay as they are, hence MIxed
    // Case. An id of separators alone gives an empty title.
    const Case titles[] = {
        {"starter-fruit_basket", "Starter Fruit Basket"},
        {"default", "Default"},
        {"free__x", "Free X"},
        {"ocean_views", "Ocean Views"},
        {"mIxed_case", "MIxed Case"},
        {"___", ""},
    };
    for (const Case& c : titles) EXPECT_EQ(_title_from_pack_id(c.text), c.id) << c.text.toStdString();

    // The starter and free prefixes count with a separator behind them, so starterkit is an
    // ordinary pack.
    EXPECT_TRUE(_is_starter_pack("Default"));
    EXPECT_TRUE(_is_starter_pack("Starter Fruits"));
    EXPECT_TRUE(_is_starter_pack("free_stuff"));
    EXPECT_FALSE(_is_starter_pack("night_kitchen"));
    EXPECT_FALSE(_is_starter_pack("starterkit"));

    // Entries are cleaned before duplicates are looked for, so the first two collapse into one.
    // The empty string is dropped and the number 5 is kept as text.
    EXPECT_EQ(_normalize_pack_id_list({" Starter Fruits ", "starter_fruits", "", "Default", qlonglong(5)}),
              (QStringList{"starter-fruits", "default", "5"}));
}

TEST(PackRules, ServiceSlugsThatWouldMakeOddOrHiddenFoldersAreRefused) {
    struct Case {
        QString id;
        bool safe;
    };
    // A QString built from a plain char literal stops at its first NUL, so the character is joined
    // in as a QChar.
    const QChar nul(0);
    // The length limit counts UTF-8 bytes, not characters: fifty é take two bytes apiece and reach
    // exactly 100, and one more letter makes 101 and is refused. A single dot inside or at the end
    // passes, while a leading dot or two in a row do not. Control characters, the line separator
    // and the marks that change text direction are refused wherever they stand.
    const Case cases[] = {
        {"ocean_views", true},
        {"a.b", true},
        {"trailing.", true},
        {QString::fromUtf8("été_plage"), true},
        {QString::fromUtf8("🌊_waves"), true},
        {QString::fromUtf8("a\u200Bb"), true},  // a zero-width space reorders nothing
        {QString(100, 'a'), true},
        {QString(50, QChar(0xE9)), true},  // 100 bytes
        {QString(), false},
        {"a/b", false},
        {"a\\b", false},
        {"..", false},
        {"x..y", false},
        {".", false},
        {".hidden", false},
        {QStringLiteral("x") + nul + QStringLiteral("y"), false},
        {"line\nbreak", false},
        {"tab\there", false},
        {QString::fromUtf8("a\x7F"), false},
        {QString::fromUtf8("a\u0085b"), false},
        {QString::fromUtf8("a\u2028b"), false},
        {QString::fromUtf8("\u202Egnp.evil"), false},
        {QString::fromUtf8("a\u202Ab"), false},
        {QString::fromUtf8("a\u2066b"), false},
        {QString::fromUtf8("a\u2069b"), false},
        {QString::fromUtf8("a\u200Eb"), false},
        {QString::fromUtf8("a\u200Fb"), false},
        {QString::fromUtf8("a\u061Cb"), false},
        {QString(101, 'a'), false},
        {QStringLiteral("a") + QString(50, QChar(0xE9)), false},  // 101 bytes
    };
    for (const Case& c : cases) EXPECT_EQ(is_safe_service_pack_id(c.id), c.safe) << c.id.toStdString();
}

// The service's tests check its own cleaning and slug rule against this table, which the game's
// rules wrote (server/tests/tools): it must still be what the game makes of each name.
TEST(PackRules, TheTableTheServiceIsCheckedAgainstIsStillTheGamesOwn) {
    // The macro must expand to a string literal, because it is wrapped in QStringLiteral here and
    // streamed as text below.
    QFile file(QStringLiteral(NOOKERY_PACK_ID_TABLE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << NOOKERY_PACK_ID_TABLE;
    const Json table = parse_json(file.readAll());
    // Without a minimum size, an empty or cut-off table would pass, since the loop would have
    // little or nothing to compare.
    ASSERT_TRUE(table.is_array() && table.size() > 1000);
    for (const Json& row : table) {
        // A row holds the raw name, its cleaned id and whether that id is refused. The check is
        // fatal so that the typed reads below find the types they ask for.
        ASSERT_TRUE(row.is_array() && row.size() == 3 && row[0].is_string() && row[1].is_string() &&
                    row[2].is_boolean())
            << row.dump();
        const QString name = from_std(row[0].get<std::string>());
        const QString id = _clean_pack_id(name);
        EXPECT_EQ(id, from_std(row[1].get<std::string>())) << row.dump();
        // The slug rule is applied to the cleaned id, not the raw name. The table stores true for
        // refused, the opposite of what the function returns, hence the negation.
        EXPECT_EQ(!is_safe_service_pack_id(id), row[2].get<bool>()) << row.dump();
    }
}

TEST(PackRules, LongIdListsKeepTheFirstOfEachIdInOrder) {
    // A long-time player's list: 60,000 entries, each id four times in differing spellings.
    QVariantList saved;
    QStringList expected;
    for (int i = 0; i < 15000; ++i) expected.append(QStringLiteral("pack_%1").arg(i));
    // The four spellings differ in case, in a leading space and in a space for the underscore, and
    // the last repeats the first. For i = 7 they all clean to pack_7, so 60,000 entries must
    // shrink to the 15,000 of the first round, in that round's order.
    for (const char* form : {"pack_%1", " PACK_%1", "Pack %1", "pack_%1"})
        for (int i = 0; i < 15000; ++i) saved.append(QString::fromLatin1(form).arg(i));
    EXPECT_EQ(_normalize_pack_id_list(saved), expected);
}

TEST(PackRules, CodePointOrderAndPathResolution) {
    // Comparing UTF-16 units would go wrong here: U+1F34E is stored as a surrogate pair starting
    // with 0xD83C, which is below 0xFF5E, so the apple would sort before the wide tilde although
    // its code point is higher.
    QStringList paths = {QString::fromUcs4(U"res://a/\U0001F34E.png"), QString::fromUcs4(U"res://a/\uFF5E.png"),
                         "res://a/B.png", "res://a/a.png"};
    sort_by_codepoint(paths);
    EXPECT_EQ(paths, (QStringList{"res://a/B.png", "res://a/a.png", QString::fromUcs4(U"res://a/\uFF5E.png"),
                                  QString::fromUcs4(U"res://a/\U0001F34E.png")}));

    const GameDirs dirs{"/res", "/data"};
    EXPECT_EQ(dirs.resolve("res://image_packs/default/a.png"), "/res/image_packs/default/a.png");
    EXPECT_EQ(dirs.resolve("user://server_packs/x/y.png"), "/data/server_packs/x/y.png");
    // An empty string is the refusal. It is expected for a path with a .. part, for one without a
    // known scheme, and for one that is still absolute once the scheme is removed.
    for (const QString& unsafe :
         QStringList{"user://../secret.png", "res://a/../../b.png", "/etc/passwd", "res:///abs.png", "c.png"})
        EXPECT_TRUE(dirs.resolve(unsafe).isEmpty()) << unsafe.toStdString();
}

TEST(PackRules, FallbackColours) {
    struct Case {
        std::int64_t level;
        Color rgb;
    };
    // The expected channels are rounded to three decimals, hence the tolerance of 0.001 below. In
    // both colours the largest channel is 0.720 and the smallest 0.518, so it is the hue that
    // changes with the level. Level 101 must give the same colour as level 1.
    const Case cases[] = {{1, {0.720, 0.603, 0.518}}, {10, {0.559, 0.518, 0.720}}, {101, {0.720, 0.603, 0.518}}};
    for (const Case& c : cases) {
        const Color got = _fallback_background_color(c.level);
        EXPECT_NEAR(got.r, c.rgb.r, 0.001) << c.level;
        EXPECT_NEAR(got.g, c.rgb.g, 0.001) << c.level;
        EXPECT_NEAR(got.b, c.rgb.b, 0.001) << c.level;
        EXPECT_EQ(got.a, 1.0);
    }
}

// A scan caught in a folder loop never returns; this ends the run with a failure instead of
// leaving the suite to hang.
class Deadline {
public:
    // The watcher thread starts inside the initializer list and uses the other members at once. It
    // keeps the pointer to the text, not a copy, so the text must outlive this object; a string
    // literal does.
    explicit Deadline(std::chrono::seconds limit, const char* what)
        : watcher_([this, limit, what] {
              std::unique_lock lock(mutex_);
              // The result is false just when the time is up and done_ is still unset. The
              // predicate also covers a destructor that ran before the watcher began to wait,
              // where the notification alone would be missed.
              if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "FAILED: %s did not finish within its deadline\n", what);
                  std::fflush(stderr);
                  // The stuck thread cannot be unwound from here, so the process ends without
                  // running destructors or exit handlers. Those handlers would normally flush
                  // streams, hence the explicit flush before it.
                  std::_Exit(1);
              }
          }) {}
    // The flag is set under the mutex so that the change cannot slip in between the watcher's test
    // and its sleep. The join must follow, because destroying a thread that is still joinable
    // terminates the program.
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        watcher_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    // Must stay the last member: members are built in the order declared, and the thread reads the
    // mutex, the condition variable and the flag as soon as it runs.
    std::thread watcher_;
};

// A relative target is resolved from the folder that holds the link, not from the working
// directory. A failed assertion leaves this helper alone: the test is marked failed but its next
// lines still run.
void link_folder(const QString& target, const QString& link) {
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

class PackFolders : public GameFixture {
protected:
    // A path without the prefix is kept whole, so a stray one shows up in full when the lists are
    // compared.
    QStringList names(const QStringList& paths, const QString& prefix) {
        QStringList out;
        for (const QString& p : paths) out.append(p.startsWith(prefix) ? p.mid(prefix.size()) : p);
        return out;
    }
};

TEST_F(PackFolders, ListingKeepsPicturesAndSkipsTheRest) {
    const QString root = resource_dir();
    // Real pictures that must be listed. The extension matches in either case, but the names left
    // out match by exact case and spelling: Cover.jpg, cover.png and beach_THUMB.png stay, while
    // cover.jpg and beach_thumb.png below are skipped.
    for (const char* name : {"p/a.png", "p/Photo.PNG", "p/cover.png", "p/Cover.jpg", "p/beach_THUMB.png",
                             "p/deep/er/x.webp", "p/c.bmp", "p/d.jpeg"})
        write_picture(root, name);
    write_text(root, "p/b.svg", "<svg/>");
    // An .import or .remap companion stands for the picture it names: e.png and f.jpg are listed
    // although just their companions exist, and a.png is not listed twice. The suffix is
    // case-sensitive, so g.png.IMPORT adds nothing.
    for (const char* name : {"p/a.png.import", "p/e.png.import", "p/f.jpg.remap", "p/cover.jpg", "p/preview.jpg",
                             "p/thumbnail.jpg", "p/beach_thumb.png", "p/.hidden.png", "p/Thumbnails/t.png",
                             "p/.dir/z.png", "p/notes.txt", "p/g.png.IMPORT", "p/noext"})
        write_text(root, name, "x");
    const Main& game = make_game();
    EXPECT_EQ(names(game._collect_image_paths("res://p"), "res://p/"),
              (QStringList{"Cover.jpg", "Photo.PNG", "a.png", "b.svg", "beach_THUMB.png", "c.bmp", "cover.png",
                           "d.jpeg", "deep/er/x.webp", "e.png", "f.jpg"}));
    EXPECT_TRUE(game._collect_image_paths("res://missing").isEmpty());
}

// The comparison works on UTF-16 without converting; the plain reference is UTF-8 byte order.
TEST(PackRules, CodePointOrderAgreesWithUtf8BytesAcrossTheSurrogateRange) {
    // The samples sit on both sides of the points where UTF-8 grows by a byte (0x7F, 0x7FF,
    // 0xFFFF) and of the surrogate gap between 0xD7FF and 0xE000, where UTF-16 order and code
    // point order part ways.
    const char32_t samples[] = {U'a',   U'B',   U'~',   0x7F,   0xE9,   0x7FF,   0x800,   0xD7FF,
                                0xE000, 0xF8FF, 0xFF5E, 0xFFFD, 0xFFFF, 0x10000, 0x1F34E, 0x10FFFF};
    QStringList texts;
    for (char32_t first : samples)
        for (char32_t second : {char32_t(U'x'), char32_t(0xFFFD), char32_t(0x1F600)}) {
            const char32_t chars[] = {first, second};
            texts.append(QString::fromUcs4(chars, 2));
            // The one-character text is a prefix of its two-character partner, which tests that
            // the shorter sorts first. It is added three times, so equal texts are compared as
            // well, and for those neither may be less.
            texts.append(QString::fromUcs4(chars, 1));
        }
    for (const QString& a : texts)
        for (const QString& b : texts)
            ASSERT_EQ(codepoint_less(a, b), a.toUtf8() < b.toUtf8()) << a.toStdString() << " vs " << b.toStdString();
}

// Thousands of files, nested, with every kind of name the listing leaves out; the walk must give
// what a plain filter and a UTF-8 byte sort give.
TEST_F(PackFolders, AGeneratedTreeListsInTheReferenceOrder) {
    const QString root = resource_dir() + "/image_packs/big";
    QStringList expected;
    // Empty files are enough, because the listing goes by name and does not look at the contents.
    // The assertion returns from the lambda alone.
    auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    };
    const QString odd_names[] = {QStringLiteral("Zebra"), QString::fromUcs4(U"été"), QString::fromUcs4(U"～wave"),
                                 QString::fromUcs4(U"🍎apple")};
    for (int folder = 0; folder < 40; ++folder) {
        // The remainders make folders share parents while the number keeps the last part unique:
        // folders 0 and 28 both lie under f0/Zebra, as depth0 and depth28.
        const QString relative =
            QStringLiteral("f%1/%2/depth%3").arg(folder % 7).arg(odd_names[folder % 4]).arg(folder);
        for (int i = 0; i < 60; ++i) {
            const QString base = QStringLiteral("%1/%2_%3").arg(relative, odd_names[i % 4]).arg(i);
            touch(root + "/" + base + ".png");
            expected.append("res://image_packs/big/" + base + ".png");
            if (i % 10 == 0) touch(root + "/" + base + ".png.import");  // counts once
            if (i % 10 == 1) {                                          // only a companion entry
                // A .png with the same base name exists, but the .JPG is a different picture, so
                // its companion adds an entry of its own.
                touch(root + "/" + base + ".JPG.remap");
                expected.append("res://image_packs/big/" + base + ".JPG");
            }
        }
        for (const char* skipped : {"/cover.jpg", "/x_thumb.png", "/.hidden.png", "/notes.txt", "/Thumbnails/t.png",
                                    "/.cache/c.png", "/preview.jpg"})
            touch(root + "/" + relative + skipped);
    }
    // Sorting by UTF-8 bytes gives code point order without using the game's own comparison, so
    // the two can check each other.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    // Each of the 40 folders adds 60 pictures and 6 companion entries, 2,640 in total. The check
    // stops a broken generator from comparing two short lists.
    ASSERT_GT(expected.size(), 2000);

    Main& game = make_game();
    EXPECT_EQ(game._collect_image_paths("res://image_packs/big"), expected);
    // Without a saved choice this pack would stay inactive, being neither a starter pack nor a
    // downloaded one, and its pictures would not be dealt.
    game.saved_active_pack_ids = {"big"};
    game._scan_background_images();
    // The second pack is the default one, which exists without a folder and comes first; that is
    // why the generated pack is at index 1.
    ASSERT_EQ(game.image_packs.size(), 2);
    EXPECT_EQ(game.image_packs[1].image_paths, expected);
    EXPECT_EQ(game.background_image_paths, expected);
}

TEST_F(PackFolders, FolderLinksAreFollowedOnceToFoldersNotWalkedYet) {
    // A pack copied by hand may hold links: to itself, to a parent, or to a folder elsewhere.
    const QString root = resource_dir();
    write_picture(root, "p/a.png");
    write_picture(root, "p/sub/b.png");
    write_picture(root, "elsewhere/c.png");
    QDir().mkpath(root + "/p/empty");
    link_folder(".", root + "/p/self");
    link_folder("..", root + "/p/sub/up");
    link_folder("../..", root + "/p/sub/root");  // the folder above the pack: walked once, via the link
    link_folder("../elsewhere", root + "/p/there");
    link_folder("empty", root + "/p/also_empty");
    // The target does not exist, so the link must add nothing and must not stop the walk.
    link_folder("missing", root + "/p/dangling");
    const Main& game = make_game();
    QStringList listed;
    {
        // The inner block ends the deadline as soon as the listing returns, so the comparison
        // below is not timed.
        const Deadline deadline(std::chrono::seconds(60), "listing a pack with looping links");
        listed = names(game._collect_image_paths("res://p"), "res://p/");
    }
    // The result fixes the order of the walk: sub is finished, links included, before there is
    // reached. So elsewhere is first entered through sub/root, and the direct link finds it
    // already walked. The way back into p through sub/root is skipped for the same reason.
    EXPECT_EQ(listed, (QStringList{"a.png", "sub/b.png", "sub/root/elsewhere/c.png"}));
}

TEST_F(PackFolders, ASingleSelfLinkListsThePictureOnce) {
    write_picture(resource_dir(), "image_packs/looped/a.png");
    link_folder(".", resource_dir() + "/image_packs/looped/self");
    Main& game = make_game();
    game._scan_background_images();
    ASSERT_NE(game._get_pack("looped"), nullptr);
    EXPECT_EQ(game._get_pack("looped")->image_paths, QStringList{"res://image_packs/looped/a.png"});
}

TEST_F(PackFolders, TheWalkGoesThirtyTwoFoldersDeep) {
    QString relative = "deep";
    // The picture is written before the path grows, so 0.png lies in the pack folder itself and
    // n.png lies n folders below it. That makes 41 pictures, eight of them too deep to be listed.
    for (int depth = 0; depth <= 40; ++depth) {
        write_picture(resource_dir(), relative + QStringLiteral("/%1.png").arg(depth));
        relative += QStringLiteral("/d");
    }
    const Main& game = make_game();
    const QStringList listed = game._collect_image_paths("res://deep");
    ASSERT_EQ(listed.size(), 33);  // the pack folder and 32 levels of sub-folders
    EXPECT_TRUE(listed.contains("res://deep" + QString("/d").repeated(32) + "/32.png"));
    EXPECT_FALSE(listed.contains("res://deep" + QString("/d").repeated(33) + "/33.png"));
}

TEST_F(PackFolders, ScanOrderMergesAndTitles) {
    const QString root = resource_dir();
    // This folder and the next differ in case alone, so the test needs a file system that keeps
    // them apart.
    write_picture(root, "image_packs/default/d1.png");
    write_picture(root, "image_packs/Default/D2.png");
    write_picture(root, "image_packs/Starter Fruits/s1.png");
    write_picture(root, "image_packs/starter_fruits/s2.png");
    write_picture(root, "image_packs/night_kitchen/n1.png");
    write_picture(data_dir(), "server_packs/night_kitchen/n2.png");
    write_picture(data_dir(), "server_packs/Ocean Views/o1.png");
    // A picture lying directly in image_packs belongs to no folder and must not become a pack.
    write_text(root, "image_packs/loose.png", "not a folder");
    Main& game = make_game();
    game._scan_background_images();

    QStringList ids, titles, folders;
    for (const ImagePack& pack : game.image_packs) {
        ids.append(pack.id);
        titles.append(pack.title);
        folders.append(pack.folder);
    }
    EXPECT_EQ(ids, (QStringList{"default", "starter-fruits", "night_kitchen", "ocean_views"}));
    EXPECT_EQ(titles, (QStringList{"Default", "Starter Fruits", "Night Kitchen", "Ocean Views"}));
    // Folders whose names clean to the same id become one pack, which reports a single folder but
    // holds the pictures of both. For night_kitchen the downloaded folder is reported in place of
    // the built-in one.
    EXPECT_EQ(folders, (QStringList{"res://image_packs/Default", "res://image_packs/starter_fruits",
                                    "user://server_packs/night_kitchen", "user://server_packs/Ocean Views"}));
    // The merged paths are in code point order across both folders, so Default comes before
    // default.
    EXPECT_EQ(game.image_packs[0].image_paths,
              (QStringList{"res://image_packs/Default/D2.png", "res://image_packs/default/d1.png"}));
    EXPECT_EQ(game.image_packs[1].image_paths.size(), 2);
    // Nothing chosen yet: starter packs and downloaded packs are active.
    EXPECT_EQ(game._current_active_pack_ids(),
              (QStringList{"default", "starter-fruits", "night_kitchen", "ocean_views"}));
}

// The rule on service slugs is not a rule on folders: a folder put there by hand, or a saved
// choice, keeps its id whatever it holds.
TEST_F(PackFolders, FoldersAndSavedIdsTheServiceRuleWouldRefuseStayAsTheyAre) {
    // Cleaning leaves these names unchanged, as they are lower case and have no spaces, so folder
    // name and id are the same text. The 120 letters exceed the slug limit of 100 bytes yet still
    // fit in a file name.
    const QStringList odd = {"line\nbreak", QString::fromUtf8("odd\u202Eone"), QString(120, 'x')};
    for (const QString& name : odd) write_picture(data_dir(), "server_packs/" + name + "/p.png");
    Main& game = make_game();
    game._scan_background_images();
    for (const QString& id : odd) {
        // Confirms the premise: if the slug rule accepted the name, finding the pack would prove
        // nothing.
        ASSERT_FALSE(is_safe_service_pack_id(id)) << id.toStdString();
        const ImagePack* pack = game._get_pack(id);
        ASSERT_TRUE(pack) << id.toStdString();
        EXPECT_EQ(pack->image_paths, QStringList{"user://server_packs/" + id + "/p.png"});
    }
    const QVariantList saved = {odd[0], odd[1], QStringLiteral(".hidden")};
    EXPECT_EQ(_normalize_pack_id_list(saved), (QStringList{odd[0], odd[1], ".hidden"}));
}

TEST_F(PackFolders, DefaultPackExistsWithoutFolder) {
    Main& game = make_game();
    game._scan_background_images();
    ASSERT_EQ(game.image_packs.size(), 1);
    EXPECT_EQ(game.image_packs[0].id, "default");
    // This title belongs to the pack made without a folder; one found on disk is titled from its
    // id, plain Default.
    EXPECT_EQ(game.image_packs[0].title, "Default Pack");
    EXPECT_TRUE(game.background_image_paths.isEmpty());
    // With nothing to deal, no picture can be picked for the level: the path stays empty and the
    // fallback colour fills the view.
    game._apply_level_background(1);
    EXPECT_TRUE(game.current_level_image_path.isEmpty());
    EXPECT_EQ(game.bg_texture_rect->fill(), to_qcolor(_fallback_background_color(1)));
    EXPECT_TRUE(game.bg_texture_rect->image().isNull());
}

TEST_F(PackFolders, ActivityFollowsTheSavedChoice) {
    write_picture(resource_dir(), "image_packs/default/d.png");
    write_picture(resource_dir(), "image_packs/extra/e.png");
    write_text(resource_dir(), "image_packs/empty_one/readme.txt", "no pictures here");
    Main& game = make_game();

    struct Case {
        QStringList saved;
        QStringList active;
        QStringList dealt;
    };
    // Active ids follow the order of the packs, not of the saved list, so extra, default comes
    // back as default, extra. An unknown id is ignored, while empty_one stays active although it
    // has no pictures, and default joins it so that something can be dealt.
    const Case cases[] = {
        {{}, {"default"}, {"res://image_packs/default/d.png"}},
        {{"extra"}, {"extra"}, {"res://image_packs/extra/e.png"}},
        {{"gone"}, {"default"}, {"res://image_packs/default/d.png"}},  // nothing left: default comes back
        {{"empty_one"}, {"default", "empty_one"}, {"res://image_packs/default/d.png"}},
        {{"extra", "default"},
         {"default", "extra"},
         {"res://image_packs/default/d.png", "res://image_packs/extra/e.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.join(",").toStdString());
        // One game goes through the cases in turn, so a scan must replace the results of the one
        // before. The choice has to be set first, since the scan builds the list of dealt pictures
        // from it.
        game.saved_active_pack_ids = c.saved;
        game._scan_background_images();
        EXPECT_EQ(game._current_active_pack_ids(), c.active);
        EXPECT_EQ(game.background_image_paths, c.dealt);
        EXPECT_EQ(game.saved_active_pack_ids, c.saved);  // the refresh never rewrites the choice
    }
}

TEST_F(PackFolders, LevelsDealPicturesInTurn) {
    // Pictures this small are decoded on the spot, which lets the checks below look at the image
    // without waiting for a worker.
    for (const char* name : {"image_packs/default/1.png", "image_packs/default/2.png", "image_packs/default/3.png"})
        write_picture(resource_dir(), name, {6, 10}, Qt::blue);
    write_text(resource_dir(), "image_packs/default/4_broken.png", "not a picture");
    Main& game = make_game();
    game._scan_background_images();
    // The picture is number (level - 1) modulo 4: level 8 gives 7 % 4 = 3, the fourth file. The
    // broken file keeps its turn because it was listed by name, before any decoding.
    const struct {
        std::int64_t level;
        const char* path;
    } cases[] = {
        {1, "1.png"}, {4, "4_broken.png"}, {5, "1.png"}, {3, "3.png"}, {8, "4_broken.png"},
    };
    for (const auto& c : cases) {
        game._apply_level_background(c.level);
        EXPECT_EQ(game.current_level_image_path, QString("res://image_packs/default/") + c.path) << c.level;
    }
    game._apply_level_background(4);  // cannot decode: fallback colour, the path stays
    EXPECT_TRUE(game.bg_texture_rect->image().isNull());
    EXPECT_EQ(game.bg_texture_rect->fill(), to_qcolor(_fallback_background_color(4)));
    // Level 4 left no image behind, so what is seen now was set by this call. PNG is lossless, so
    // the colour can be compared exactly.
    game._apply_level_background(1);
    EXPECT_FALSE(game.bg_texture_rect->image().isNull());
    EXPECT_EQ(game.bg_texture_rect->image().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(PackFolders, PicturesOfEveryFormatDecode) {
    const char* formats[] = {"png", "jpg", "webp", "bmp"};
    for (const char* format : formats)
        write_picture(resource_dir(), QString("f/x.%1").arg(format), {20, 30}, Qt::green);
    // The vector picture is written as text because Qt's image writers have no SVG format. Its
    // width and height attributes give the size expected below.
    write_text(
        resource_dir(), "f/x.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="30"><rect width="20" height="30" fill="#00ff00"/></svg>)");
    const Main& game = make_game();
    for (const char* format : {"png", "jpg", "webp", "bmp", "svg"}) {
        const QImage image = game._load_texture_compat(QString("res://f/x.%1").arg(format));
        ASSERT_FALSE(image.isNull()) << format;
        // Sizes are compared rather than colours, since JPEG is lossy and may shift a pure green.
        EXPECT_EQ(image.size(), QSize(20, 30)) << format;
    }
    EXPECT_TRUE(game._load_texture_compat("res://f/missing.png").isNull());
    // The path would lead back to an existing picture, but one with a .. part is not resolved, so
    // the result is the same null image as for a missing file.
    EXPECT_TRUE(game._load_texture_compat("res://f/../f/x.png").isNull());
}

}  // namespace
