// The pack catalog, the download queue and the installation of downloaded packs: the unpacking
// on archives built here, the merge and the installation on the controller, and the whole chain
// against the real service with its sample packs.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/mount.h>
#include <zip.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "service/Unzip.h"
#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

// One entry for build_zip. The name is raw bytes so that hostile names such as "../outside.png" or
// "C:/drive.png" reach the archive unchanged. Kind comes last and defaults to File, so a plain
// file is written as {name, data}; for a Folder the data is ignored.
struct ZipEntry {
    enum class Kind { File, Folder, Link };
    QByteArray name;
    QByteArray data;  // a link's target for links
    Kind kind = Kind::File;
};

// A ZIP archive with these entries, in this order, names exactly as given.
QByteArray build_zip(const QList<ZipEntry>& entries) {
    // The archive is built as a real file because it is opened by path. The folder goes away when
    // the function returns, so the bytes have to be read back before that.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + "/built.zip");
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        ADD_FAILURE() << "zip_open: " << error;
        return {};
    }
    for (const ZipEntry& entry : entries) {
        if (entry.kind == ZipEntry::Kind::Folder) {
            QByteArray name = entry.name;
            // libzip adds the closing slash itself, so "set2/" and "set2" are both stored as
            // "set2/", the form in which the unpacking reports the entry.
            if (name.endsWith('/')) name.chop(1);
            EXPECT_GE(zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8), 0) << entry.name.constData();
            continue;
        }
        // libzip reads a source's bytes at zip_close, not here, so the source gets a copy of its
        // own. The last argument of zip_source_buffer, 1, hands that copy to libzip, which
        // releases it with free(); it must therefore come from malloc. The extra byte keeps an
        // empty entry from asking malloc for zero bytes.
        void* copy = std::malloc(size_t(entry.data.size()) + 1);
        std::memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << entry.name.constData();
        // A link in a ZIP is an ordinary entry whose data is the target and whose Unix mode says
        // "link". The mode sits in the upper 16 bits of the external attributes, hence the shift;
        // 0120777 is the link file type 0120000 together with the permissions 0777.
        if (entry.kind == ZipEntry::Kind::Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    // The file is written only now, with the sources added above, so reading it any earlier would
    // find no archive.
    EXPECT_EQ(zip_close(archive), 0);
    QFile file(dir.path() + "/built.zip");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites the unpacked size that the archive declares for its only entry, in both headers.
QByteArray with_declared_size(QByteArray zip, quint32 size) {
    // ZIP stores numbers with the lowest byte first. A size of 1000 is 0x3E8, so the four bytes
    // become E8 03 00 00.
    auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = char((size >> (8 * i)) & 0xff);
    };
    // The size stands twice: in the local header before the data and in the central directory
    // behind it. The search takes the first match of each signature, which is why the archive may
    // hold just one entry. The local header must be at offset 0, the central one somewhere after
    // it.
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    EXPECT_EQ(local, 0);
    EXPECT_GT(central, 0);
    // The unpacked size lies at offset 22 of a local header and at 24 of a central one, which has
    // one more two-byte version field in front. The checksum and the packed size keep their true
    // values, so the entry still inflates to its real length.
    put(local + 22);
    put(central + 24);
    return zip;
}

// The encoded bytes of a small valid picture. They are fetched through a temporary file because
// the fixture's write_picture writes to disk. The colour lets a test tell two pictures apart.
QByteArray picture_bytes(QColor color = Qt::blue) {
    QTemporaryDir dir;
    write_picture(dir.path(), "p.png", {6, 10}, color);
    QFile file(dir.path() + "/p.png");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that no compression makes smaller.
QByteArray noise(qsizetype size) {
    // The size must be a multiple of 4: the buffer starts uninitialized and is filled in whole
    // 32-bit words. The size is also the seed, so the same size gives the same bytes on each run
    // and a failure can be repeated.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// The archive of a small file of many entries: each under the size from which one entry's ratio
// is checked, together hundreds of times the archive.
QByteArray many_mid_sized_entries(int count) {
    // The names carry the index because libzip refuses a second entry of the same name. Each entry
    // is 900 KiB of zeros, so 40 of them declare 36,864,000 bytes while the archive itself stays
    // tiny.
    QList<ZipEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({QByteArray("zeros_") + QByteArray::number(i) + ".png", QByteArray(900 << 10, '\0')});
    return build_zip(entries);
}

// Every file below root, as paths relative to it, sorted; links included, folders left out.
QStringList files_below(const QString& root) {
    // QDir::System keeps links with a missing target in the list, and QDir::Hidden lets the walk
    // enter folders that start with a dot, so leftovers of an unpacking show up. Links to folders
    // are not entered. A root that does not exist gives an empty list, which several tests rely
    // on.
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order, and the tests compare whole lists.
    found.sort();
    return found;
}

// ---- Unpacking ----

class UnpackTest : public ::testing::Test {
protected:
    // The archive written to disk, unpacked into <root>/pack.
    UnpackResult unpack(const QByteArray& zip, const UnpackLimits& limits = {},
                        const std::function<DiskRoom()>& room = {}) {
        // Each call overwrites the same archive file, but the pack folder is left as the call
        // before made it, so a test with several cases sees the files of earlier ones. The file is
        // closed before unpacking so that its bytes have really reached the disk. Without a room
        // function, the callee receives an empty one.
        QFile file(archive_path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zip);
        file.close();
        return qb_unpack_archive(archive_path(), pack_folder(), limits, room);
    }
    QString archive_path() const { return root.path() + "/downloads/pack.zip"; }
    QString pack_folder() const { return root.path() + "/server_packs/pack"; }
    // Only the folder of the archive is made here. server_packs is left to the unpacking or to the
    // test, so that a refused archive can be seen to leave no file there.
    void SetUp() override { QDir().mkpath(root.path() + "/downloads"); }
    QTemporaryDir root;
};

// The name rule on its own, without an archive. What it turns down here is what the archive tests
// below expect to find among the skipped entries.
TEST(UnpackNames, HostileNamesAreRefused) {
    const QStringList allowed{"beach.png", "set2/dunes.jpg", "a b/c d.png", "deep/er/still/x.webp", ".hidden.png"};
    for (const QString& name : allowed) EXPECT_TRUE(qb_entry_name_allowed(name)) << name.toStdString();
    // The refusals go by the text of the name, not by where the path would lead: "a/../b.png"
    // stays inside the folder and "a..b.png" is one plain name, yet both are refused. "set2/" is
    // refused too, since a name with a closing slash names no file. A leading dot, by contrast, is
    // fine for an entry, though not for a pack id.
    const QStringList refused{"",         "set2/",           "../outside.png", "a/../b.png",
                              "a..b.png", "/abs.png",        "C:/drive.png",   "c:drive.png",
                              "a\\b.png", "\\\\host\\x.png", "tab\there",      "line\nbreak.png"};
    for (const QString& name : refused) EXPECT_FALSE(qb_entry_name_allowed(name)) << name.toStdString();
}

// One bad name costs that entry and not the archive: the outcome is still Unpacked, and the other
// files are written.
TEST_F(UnpackTest, WritesOnlyTheFilesOfTheArchiveInsideThePackFolder) {
    const QByteArray beach = picture_bytes(Qt::yellow);
    // The unpacking goes by names and sizes and does not look into the data, so a .jpg that is no
    // picture is written like any other file.
    const QByteArray dunes = "not really a jpeg";
    const UnpackResult result = unpack(build_zip({{"beach.png", beach},
                                                  {"set2/", {}, ZipEntry::Kind::Folder},
                                                  {"set2/dunes.jpg", dunes},
                                                  {"../outside.png", "escaped"}}));
    EXPECT_EQ(result.outcome, UnpackOutcome::Unpacked);
    EXPECT_EQ(result.written, (QStringList{"beach.png", "set2/dunes.jpg"}));
    // The folder entry counts as skipped although set2 exists afterwards: the folder is made for
    // the file inside it, not for its own entry.
    EXPECT_EQ(result.skipped, (QStringList{"set2/", "../outside.png"}));
    // Exactly two files in the whole tree beside the archive, and no staging folder left.
    EXPECT_EQ(files_below(root.path()),
              (QStringList{"downloads/pack.zip", "server_packs/pack/beach.png", "server_packs/pack/set2/dunes.jpg"}));
    // The file listing above cannot show an empty folder, so the folder level is looked at
    // separately, with hidden names included because a staging folder may start with a dot.
    EXPECT_EQ(QDir(root.path() + "/server_packs").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"pack"});
    QFile written(pack_folder() + "/beach.png");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), beach);
}

// The bad targets mostly lie inside the test's own tree, so an entry that got through would show
// in the listing at the end. "up.png" would sit in server_packs/pack, from where
// "../../absolute.png" leads to the same file as the absolute name. Links are skipped for what
// they are: their names alone would be allowed.
TEST_F(UnpackTest, AbsoluteDriveBackslashAndLinkEntriesAreSkipped) {
    const QString absolute = root.path() + "/absolute.png";
    const UnpackResult result = unpack(build_zip({{absolute.toUtf8(), "abs"},
                                                  {"C:/drive.png", "drive"},
                                                  {"set\\back.png", "back"},
                                                  {"link.png", "/etc/passwd", ZipEntry::Kind::Link},
                                                  {"up.png", "../../absolute.png", ZipEntry::Kind::Link},
                                                  {"good.png", "good"}}));
    EXPECT_EQ(result.outcome, UnpackOutcome::Unpacked);
    EXPECT_EQ(result.written, QStringList{"good.png"});
    EXPECT_EQ(result.skipped.size(), 5);
    EXPECT_EQ(files_below(root.path()), (QStringList{"downloads/pack.zip", "server_packs/pack/good.png"}));
}

// Here the archive's names are harmless and the folder on disk is the trap. "escape" is a link to
// a folder outside, "target.png" a link to a file that does not exist yet. Writing through either
// would create a file in the other directory, so that directory must stay empty, while "ok.png"
// still arrives.
TEST_F(UnpackTest, ALinkAlreadyInTheFolderIsNotFollowed) {
    QTemporaryDir elsewhere;
    QDir().mkpath(pack_folder());
    ASSERT_TRUE(QFile::link(elsewhere.path(), pack_folder() + "/escape"));
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/target.png", pack_folder() + "/target.png"));
    const UnpackResult result = unpack(build_zip({{"escape/inside.png", "x"}, {"target.png", "y"}, {"ok.png", "z"}}));
    EXPECT_EQ(result.outcome, UnpackOutcome::Unpacked);
    EXPECT_EQ(result.written, QStringList{"ok.png"});
    EXPECT_TRUE(files_below(elsewhere.path()).isEmpty());
}

TEST_F(UnpackTest, OversizedArchivesAreRefusedBeforeTheFirstFileIsWritten) {
    // An earlier download's file stays as it was.
    write_text(pack_folder(), "kept.png", "earlier");
    const QByteArray zeros(4 << 20, '\0');  // deflates about a thousand to one
    struct Case {
        const char* what;
        QList<ZipEntry> entries;
        UnpackLimits limits;
    };
    // Each limit is lowered on its own, so only one rule can refuse a case. Three entries of 1000
    // bytes each pass singly but declare 3000 together, over 2500; four entries exceed a bound of
    // three.
    UnpackLimits small_total;
    small_total.max_total_bytes = 2500;
    UnpackLimits few_entries;
    few_entries.max_entries = 3;
    const Case cases[] = {
        {"bomb-sized entry after a good one", {{"first.png", "fine"}, {"bomb.png", zeros}}, {}},
        {"declared total above the bound",
         {{"a.png", QByteArray(1000, 'a')}, {"b.png", QByteArray(1000, 'b')}, {"c.png", QByteArray(1000, 'c')}},
         small_total},
        {"more entries than the bound", {{"1.png", "1"}, {"2.png", "2"}, {"3.png", "3"}, {"4.png", "4"}}, few_entries},
    };
    // A harmless entry comes before the bomb, so a check made entry by entry while writing would
    // leave "first.png" behind. All cases share the folder with "kept.png", which also shows that
    // a refusal does not clear what an earlier download left.
    for (const Case& c : cases) {
        const UnpackResult result = unpack(build_zip(c.entries), c.limits);
        EXPECT_EQ(result.outcome, UnpackOutcome::Refused) << c.what;
        EXPECT_TRUE(result.written.isEmpty()) << c.what;
        EXPECT_EQ(files_below(root.path() + "/server_packs"), QStringList{"pack/kept.png"}) << c.what;
    }
    // Below the ratio's size floor a well-compressed entry is fine.
    const UnpackResult small = unpack(build_zip({{"zeros.png", QByteArray(64 << 10, '\0')}}));
    // This archive comes last because it does write: its file would upset the listing that the
    // loop above compares.
    EXPECT_EQ(small.outcome, UnpackOutcome::Unpacked);
}

// The bounds that concern the archive as a whole and the disk. The room function hands in made-up
// disk figures, so the edges can be tested to the byte without filling a disk.
TEST_F(UnpackTest, ManyMidSizedEntriesAndTheDiskAreJudgedBeforeTheFirstFileIsWritten) {
    write_text(pack_folder(), "kept.png", "earlier");
    const UnpackLimits limits;
    const QByteArray picture = picture_bytes();
    const QByteArray small = build_zip({{"a.png", picture}});
    // Free space without limit, so that in the budget cases nothing but the budget can refuse.
    const qint64 unbounded = std::numeric_limits<qint64>::max();
    struct Case {
        const char* what;
        QByteArray zip;
        DiskRoom room;
        QString reason;  // empty: unpacked
        // How often the unpacking is expected to ask for the disk figures: 0 when the archive's
        // own declarations already refuse it, otherwise exactly once.
        int room_asked;
    };
    // Both disk bounds are inclusive. With max - size + 1 bytes used, adding size gives max + 1
    // and is refused; one byte less gives exactly max and passes. With keep + size - 1 bytes free,
    // keep - 1 would remain and is refused; one byte more leaves exactly keep and passes.
    const Case cases[] = {
        // Refused on what the archive says of itself: the disk is not even looked at.
        {"many entries each below the ratio's floor", many_mid_sized_entries(40), {}, "200 times its size", 0},
        {"downloaded packs already at the budget",
         small,
         {limits.max_downloaded_bytes - picture.size() + 1, unbounded},
         "more than 4 GiB",
         1},
        {"too little left free", small, {0, limits.keep_free_bytes + picture.size() - 1}, "less than 1 GiB free", 1},
        {"exactly at the budget", small, {limits.max_downloaded_bytes - picture.size(), unbounded}, {}, 1},
        {"exactly the free space kept", small, {0, limits.keep_free_bytes + picture.size()}, {}, 1},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const UnpackResult result = unpack(c.zip, limits, [&] {
            ++asked;
            return c.room;
        });
        EXPECT_EQ(asked, c.room_asked) << c.what;
        if (c.reason.isEmpty()) {
            EXPECT_EQ(result.outcome, UnpackOutcome::Unpacked) << c.what;
            EXPECT_EQ(files_below(root.path() + "/server_packs"), (QStringList{"pack/a.png", "pack/kept.png"}))
                << c.what;
            // The next case again expects "kept.png" alone when it is refused, so the file of this
            // one has to go.
            QFile::remove(pack_folder() + "/a.png");
            continue;
        }
        EXPECT_EQ(result.outcome, UnpackOutcome::Refused) << c.what;
        EXPECT_TRUE(result.reason.contains(c.reason)) << c.what << ": " << result.reason.toStdString();
        EXPECT_TRUE(result.written.isEmpty()) << c.what;
        EXPECT_EQ(files_below(root.path() + "/server_packs"), QStringList{"pack/kept.png"}) << c.what;
    }
    // An archive that would write nothing never asks for the disk.
    int asked = 0;
    // Figures that would refuse any file at all, since no byte is free. The archive below has no
    // entry that may be written, so its outcome is Unpacked with nothing written, and the function
    // is not called.
    const auto count_asks = [&] {
        ++asked;
        return DiskRoom{0, 0};
    };
    EXPECT_EQ(unpack(build_zip({{"../outside.png", "x"}}), limits, count_asks).outcome, UnpackOutcome::Unpacked);
    EXPECT_EQ(asked, 0);
}

// What the budget is measured against: the lengths of the files, at any depth and in hidden
// folders too. The sum here is 1000 + 24 + 500 + 3 GiB = 3,221,226,996 bytes, more than a signed
// 32-bit number can hold.
TEST(DiskRoom, EveryFileBelowThePacksFolderCountsButNotWhatALinkPointsAt) {
    QTemporaryDir packs;
    QTemporaryDir elsewhere;
    write_text(packs.path(), "a/p.png", QByteArray(1000, 'p'));
    write_text(packs.path(), "b/deep/er/q.png", QByteArray(24, 'q'));
    write_text(packs.path(), ".b-unpacking-x/r.png", QByteArray(500, 'r'));  // left by a crash
    QFile sparse(packs.path() + "/c/huge.bin");
    // Resizing an empty file gives it a length of 3 GiB with hardly a block on disk. The
    // measurement has to report the length, so the test needs no real space.
    ASSERT_TRUE(QDir().mkpath(packs.path() + "/c") && sparse.open(QIODevice::WriteOnly) && sparse.resize(3LL << 30));
    sparse.close();
    write_text(elsewhere.path(), "big.bin", QByteArray(7000, 'x'));
    // One link to a file of 7000 bytes and one to its folder. Following either would add to the
    // total, and following the second would lead out of the packs folder.
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/big.bin", packs.path() + "/a/link.png"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), packs.path() + "/d"));
    const DiskRoom room = qb_measure_disk_room(packs.path());
    EXPECT_EQ(room.used_bytes, 1000 + 24 + 500 + (3LL << 30));
    EXPECT_GT(room.free_bytes, 0);
    // A packs folder that does not exist yet counts as empty and is not an error.
    EXPECT_EQ(qb_measure_disk_room(packs.path() + "/missing").used_bytes, 0);
}

// The bounds are first checked against the declared sizes, which is all that is known before
// inflating. The entry claims 1000 bytes but yields 307,200, so the bytes have to be counted again
// while they are written. The outcome is then Refused, and the part already written is removed.
TEST_F(UnpackTest, AnArchiveThatLiesAboutItsSizesIsCutOffAndRemoved) {
    // 300 KB that declare themselves as 1000 bytes: the bounds pass on paper.
    const QByteArray zip = with_declared_size(build_zip({{"liar.png", QByteArray(300 << 10, 'x')}}), 1000);
    const UnpackResult result = unpack(zip);
    EXPECT_EQ(result.outcome, UnpackOutcome::Refused);
    EXPECT_TRUE(files_below(root.path() + "/server_packs").isEmpty());
}

TEST_F(UnpackTest, BytesThatAreNoArchiveAreReportedAsSuch) {
    // Four ways to be no archive: a web page, a single byte, a file cut in half and a file without
    // its first 10 bytes. A ZIP is read from the directory at its end, so the third has lost that
    // directory, and in the fourth the offsets in the directory no longer fit.
    const QByteArray good = build_zip({{"a.png", "aaaa"}, {"b.png", QByteArray(5000, 'b')}});
    const QByteArray cases[] = {"<html>Not found</html>", QByteArray(1, '\0'), good.left(good.size() / 2),
                                good.right(good.size() - 10)};
    for (const QByteArray& bytes : cases) {
        EXPECT_EQ(unpack(bytes).outcome, UnpackOutcome::NotAnArchive) << bytes.left(20).toHex().constData();
        EXPECT_TRUE(files_below(root.path() + "/server_packs").isEmpty());
    }
}

// ---- The merge and the installation on the controller ----

class CatalogTest : public OnlineFixture {
protected:
    // The default pack with one picture, level 1 showing it, no choice of packs made yet.
    Main& game_with_default_pack() {
        // The order matters: the picture must be on disk before the scan, and the scan must have
        // filled the list of pictures before the level picks one from it.
        write_picture(resource_dir(), "image_packs/default/a.png");
        Main& game = make_game();
        game._scan_background_images();
        game.current_level = 1;
        game._apply_level_background(1);
        return game;
    }
    QString pack_file(const QString& relative) const { return data_dir() + "/server_packs/" + relative; }
    // The choice as the save file holds it, not as the game holds it in memory. A save without the
    // key reads as an empty list.
    QStringList saved_active_ids() const {
        QStringList ids;
        for (const auto& id : data_json(SAVE_PATH).value("active_pack_ids", Json::array())) ids.append(from_std(id));
        return ids;
    }
    static Json catalog(const char* text) { return parse_json(QByteArray(text)); }
};

// The whole installation called directly, without a network: save the archive, unpack it, scan
// again, make the pack the player's choice, put its picture on screen and save the game.
TEST_F(CatalogTest, AnInstalledPackBecomesTheOnlyNamedChoiceWithUserPaths) {
    Main& game = game_with_default_pack();
    const QByteArray zip = build_zip({{"harbour.png", picture_bytes(Qt::blue)},
                                      {"sub/", {}, ZipEntry::Kind::Folder},
                                      {"sub/dock.png", picture_bytes(Qt::green)},
                                      {"cover.jpg", "left out of the listing"},
                                      {"notes.txt", "unpacked, never used"}});
    game._qb_install_pack_zip("ocean_views", zip);

    // After a successful installation the archive stays in downloads, byte for byte.
    EXPECT_EQ(data_file("downloads/ocean_views.zip"), zip);
    EXPECT_EQ(files_below(data_dir() + "/server_packs"),
              (QStringList{"ocean_views/cover.jpg", "ocean_views/harbour.png", "ocean_views/notes.txt",
                           "ocean_views/sub/dock.png"}));
    const QStringList pictures{"user://server_packs/ocean_views/harbour.png",
                               "user://server_packs/ocean_views/sub/dock.png"};
    const ImagePack* pack = game._get_pack("ocean_views");
    ASSERT_TRUE(pack);
    // No catalog has named this pack, so its title is made from its id: "ocean_views" becomes
    // "Ocean Views".
    EXPECT_EQ(pack->title, "Ocean Views");
    EXPECT_EQ(pack->image_paths, pictures);
    EXPECT_TRUE(pack->active);
    // A first run's starter packs give way to the one pack the player now holds.
    EXPECT_EQ(game.saved_active_pack_ids, QStringList{"ocean_views"});
    EXPECT_FALSE(game._get_pack("default")->active);
    EXPECT_EQ(game.background_image_paths, pictures);
    // Level 1 was showing the default pack's picture. That pack is no longer active, so the level
    // on screen changes to the new pack's first picture at once.
    EXPECT_EQ(game.current_level_image_path, pictures[0]);
    EXPECT_FALSE(game.bg_texture_rect->image().isNull());
    EXPECT_EQ(saved_active_ids(), QStringList{"ocean_views"});
    EXPECT_EQ(message(game), "Downloaded pack: Ocean Views");
}

// An archive that opens but brings no picture counts as downloaded, message included. Whether a
// pack is fetched again depends on its having pictures, not on an earlier download, so the next
// catalog queues this one.
TEST_F(CatalogTest, AnArchiveWithoutPicturesLeavesThePackToBeQueuedAgain) {
    Main& game = game_with_default_pack();
    game._qb_install_pack_zip("night_bakery", build_zip({{"readme.txt", "no pictures"}}));
    EXPECT_EQ(message(game), "Downloaded pack: Night Bakery");
    ASSERT_TRUE(game._get_pack("night_bakery"));
    EXPECT_TRUE(game._get_pack("night_bakery")->image_paths.isEmpty());
    // With nothing to show, the default pack is made active again.
    EXPECT_EQ(game.background_image_paths, QStringList{"res://image_packs/default/a.png"});
    game._qb_apply_pack_catalog(catalog(R"({"packs":[{"slug":"night_bakery"}]})"));
    EXPECT_EQ(game.qb_download_queue, QStringList{"night_bakery"});
}

TEST_F(CatalogTest, ARefusedOrUnreadableArchiveInstallsNothing) {
    struct Case {
        const char* what;
        QByteArray bytes;
        // An archive refused by the bounds is deleted again; bytes that cannot be read as a ZIP
        // stay in downloads.
        bool archive_kept;
        QString reason;  // in the status line; empty: the status line is left as it was
    };
    const Case cases[] = {
        {"not a ZIP", "<html><body>Maintenance</body></html>", true, {}},
        {"a bomb", build_zip({{"fine.png", picture_bytes()}, {"bomb.png", QByteArray(8 << 20, '\0')}}), false,
         "an entry would unpack to more than 200 times its packed size"},
        {"many mid-sized entries", many_mid_sized_entries(60), false,
         "it would unpack to more than 200 times its size"},
        {"sizes that lie", with_declared_size(build_zip({{"liar.png", QByteArray(300 << 10, 'x')}}), 1000), false,
         "it held more than it declared"},
    };
    // The player sees the same short message in all cases, while the status line gives the reason
    // for a refusal. For the web page, which is unreadable and not refused, the status line keeps
    // the text it had before.
    for (const Case& c : cases) {
        Main& game = game_with_default_pack();
        game._qb_install_pack_zip("spice_market", c.bytes);
        EXPECT_EQ(message(game), "Could not open downloaded pack.") << c.what;
        EXPECT_EQ(game.qb_last_status, c.reason.isEmpty()
                                           ? QStringLiteral("Offline/local mode")
                                           : QString::fromUtf8("Pack install failed: spice_market \u2014 ") + c.reason)
            << c.what;
        EXPECT_EQ(QFile::exists(data_dir() + "/downloads/spice_market.zip"), c.archive_kept) << c.what;
        // The pack's folder is made before the unpacking, so it is left behind empty. That does no
        // harm to later runs: a pack without pictures is queued again.
        EXPECT_TRUE(QFileInfo(pack_file("spice_market")).isDir()) << c.what;
        EXPECT_TRUE(files_below(data_dir() + "/server_packs").isEmpty()) << c.what;
        // Steps after the unpacking did not run: no rescan, no choice, no save.
        EXPECT_FALSE(game._get_pack("spice_market")) << c.what;
        EXPECT_TRUE(game.saved_active_pack_ids.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(data_dir() + "/" + SAVE_PATH)) << c.what;
        // The pack has no pictures, so the next catalog queues it again.
        game._qb_apply_pack_catalog(catalog(R"({"packs":[{"slug":"spice_market"}]})"));
        EXPECT_EQ(game.qb_download_queue, QStringList{"spice_market"}) << c.what;
        // The catalog call just above has written a save file, and each case checks that the
        // installation wrote none. The data folder is therefore emptied and made anew before the
        // next game starts.
        QDir(data_dir()).removeRecursively();
        QDir().mkpath(data_dir());
    }
}

TEST_F(CatalogTest, DownloadedPacksTogetherStayWithinTheirBudget) {
    // An earlier pack that takes the whole budget (a sparse file: its size, not its blocks).
    QFile huge(pack_file("big_pack/huge.bin"));
    // The file's length equals the budget exactly, so even the small picture below goes over it.
    ASSERT_TRUE(QDir().mkpath(pack_file("big_pack")) && huge.open(QIODevice::WriteOnly) &&
                huge.resize(UnpackLimits().max_downloaded_bytes));
    huge.close();
    Main& game = game_with_default_pack();
    game._qb_install_pack_zip("ocean_views", build_zip({{"a.png", picture_bytes()}}));
    EXPECT_EQ(message(game), "Could not open downloaded pack.");
    EXPECT_EQ(game.qb_last_status,
              QString::fromUtf8("Pack install failed: ocean_views \u2014 downloaded packs would take more than 4 GiB"));
    // The whole data folder is listed, not just the packs: the refused archive is gone from
    // downloads, no save was written, and the pack that uses up the budget was not touched.
    EXPECT_EQ(files_below(data_dir()), QStringList{"server_packs/big_pack/huge.bin"});
    EXPECT_TRUE(game.saved_active_pack_ids.isEmpty());

    // Room made, the same archive installs.
    QFile::remove(huge.fileName());
    game._qb_install_pack_zip("ocean_views", build_zip({{"a.png", picture_bytes()}}));
    EXPECT_EQ(message(game), "Downloaded pack: Ocean Views");
}

// A plain file named "downloads" stands where the folder belongs, so the archive cannot be stored.
// The installation stops there and does not unpack from memory instead, so the pack stays unknown.
TEST_F(CatalogTest, AnArchiveThatCannotBeSavedIsReported) {
    Main& game = game_with_default_pack();
    write_text(data_dir(), "downloads", "a file where the folder should be");
    game._qb_install_pack_zip("ocean_views", build_zip({{"a.png", picture_bytes()}}));
    EXPECT_EQ(message(game), "Could not save pack zip.");
    EXPECT_FALSE(game._get_pack("ocean_views"));
    // Nothing at all for an empty answer.
    game._show_message("before", 2);
    // The message set just before is the marker: an installation that did anything at all would
    // have replaced it.
    game._qb_install_pack_zip("ocean_views", QByteArray());
    EXPECT_EQ(message(game), "before");
}

// One catalog with a case for each rule. "Ocean Views" is cleaned to "ocean_views" and queued;
// "wine_cellar" is listed but not queued, as its age is not allowed; unusable slugs and elements
// that are no objects are passed over; "night_bakery" has no age_allowed and counts as allowed;
// "Free Old" has pictures on the device already and gets just its new title.
TEST_F(CatalogTest, TheMergeListsQueuesAndSkipsByTheCatalogsRules) {
    write_picture(resource_dir(), "image_packs/beach/b.png");
    write_picture(data_dir(), "server_packs/free_old/kept.png");
    Main& game = game_with_default_pack();
    const QString picture_before = game.current_level_image_path;
    game._qb_apply_pack_catalog(catalog(R"({"packs":[
        {"slug":"Ocean Views","title":"Ocean Views","age_allowed":true},
        {"slug":"wine_cellar","title":"Wine Cellar","age_allowed":false},
        {"slug":"../x"}, {"slug":"a/b"}, {"slug":"a\\b"}, {"slug":""}, {"title":"No Slug"},
        42, "text", null, [],
        {"slug":"night_bakery","min_age":0,"picture_count":3},
        {"slug":"Free Old","title":"Old Pack Renamed"},
        {"slug":"beach","title":"Beach Service","age_allowed":false},
        {"slug":"Ocean Views"}
    ]})"));

    // Without a client nothing starts, so the queue shows the order; a repeat is queued once.
    EXPECT_EQ(game.qb_download_queue, (QStringList{"ocean_views", "night_bakery"}));
    // Packs found by the scan keep their places, and new ones follow in the order of the catalog.
    // The second "Ocean Views" adds no second pack.
    QStringList ids;
    for (const ImagePack& pack : game.image_packs) ids.append(pack.id);
    EXPECT_EQ(ids, (QStringList{"default", "beach", "free_old", "ocean_views", "wine_cellar", "night_bakery"}));
    EXPECT_EQ(game._get_pack("night_bakery")->title, "Night Bakery");
    // A listed pack already carries the folder where its download will go, though the listing
    // creates no folder on disk.
    EXPECT_EQ(game._get_pack("night_bakery")->folder, "user://server_packs/night_bakery");
    EXPECT_EQ(game._get_pack("free_old")->title, "Old Pack Renamed");
    EXPECT_EQ(game._get_pack("free_old")->image_paths, QStringList{"user://server_packs/free_old/kept.png"});
    // Re-decided by the starter rule while no choice is made: only the free pack is switched on.
    EXPECT_TRUE(game._get_pack("free_old")->active);
    EXPECT_FALSE(game._get_pack("ocean_views")->active);
    // A title comes along even when the pack is not allowed; its activity stays as it was.
    EXPECT_EQ(game._get_pack("beach")->title, "Beach Service");
    EXPECT_FALSE(game._get_pack("beach")->active);
    EXPECT_TRUE(game._get_pack("wine_cellar")->image_paths.isEmpty());
    EXPECT_FALSE(QDir(pack_file("wine_cellar")).exists());

    // The dealt pictures follow the merge, the level on screen keeps its picture, and the merge
    // is saved without a word.
    EXPECT_EQ(game.background_image_paths,
              (QStringList{"res://image_packs/default/a.png", "user://server_packs/free_old/kept.png"}));
    // The merge deals the pictures anew but does not change the one on screen, unlike an
    // installation, which switches the level to the new pack.
    EXPECT_EQ(game.current_level_image_path, picture_before);
    EXPECT_TRUE(QFile::exists(data_dir() + "/" + SAVE_PATH));
    EXPECT_EQ(message(game), "");
    EXPECT_EQ(game.qb_last_status, "Offline/local mode");
}

// The slugs of a hostile or careless service, as JSON texts, beside one good pack.
const char* const ODD_SLUGS[] = {
    ".",
    ".hidden",
    " . ",
    "x\\u0000y",
    "line\\nbreak",
    "odd\\u202eone",
    "a\\u2066b",
    "a\\u200fb",
    "a\\u0085b",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
};

// The slugs are written with a doubled backslash, so the C++ text still holds the JSON escape and
// the parser turns it into the real character, just as in an answer from a service. The good pack
// is placed last: it is reached only if the odd ones are skipped rather than ending the reading.
Json catalog_with_odd_slugs() {
    Json packs = Json::array();
    for (const char* slug : ODD_SLUGS) packs.push_back(parse_json(QByteArray("{\"slug\":\"") + slug + "\"}"));
    packs.push_back({{"slug", "Ocean Views"}});
    return Json{{"packs", packs}};
}

// The ids are tested at three points, the merge, the queue and the installation, because the last
// two can be called with an id that did not pass the merge.
TEST_F(CatalogTest, OddOrHiddenServiceIdsReachNoQueueNoFolderAndNoArchive) {
    Main& game = game_with_default_pack();
    game._qb_apply_pack_catalog(catalog_with_odd_slugs());
    EXPECT_EQ(game.qb_download_queue, QStringList{"ocean_views"});
    QStringList ids;
    for (const ImagePack& pack : game.image_packs) ids.append(pack.id);
    EXPECT_EQ(ids, (QStringList{"default", "ocean_views"}));

    // Nor do they pass the queue or the installation, which see the ids on their own.
    const QByteArray zip = build_zip({{"p.png", picture_bytes()}, {"night_bakery/hijack.png", picture_bytes()}});
    const Json odd = catalog_with_odd_slugs()["packs"];
    // The loop stops one short of the end to leave out the good pack.
    for (std::size_t i = 0; i + 1 < odd.size(); ++i) {
        const QString id = _clean_pack_id(from_std(odd[i]["slug"].get<std::string>()));
        // The cleaned id still holds text, so what follows is not merely the refusal of an empty
        // id.
        ASSERT_FALSE(id.isEmpty());
        game._qb_queue_pack_download(id);
        EXPECT_EQ(game.qb_download_queue, QStringList{"ocean_views"}) << odd[i].dump();
        game._qb_install_pack_zip(id, zip);
        EXPECT_EQ(message(game), "") << odd[i].dump();
        // The one file is the save written by the merge above. The installation has stored no
        // archive and made no pack, and it has done so without a message.
        EXPECT_EQ(files_below(data_dir()), QStringList{SAVE_PATH}) << odd[i].dump();
        EXPECT_TRUE(game.saved_active_pack_ids.isEmpty()) << odd[i].dump();
    }
}

// A pack's activity is decided again from the saved choice when the catalog allows it, and left
// alone otherwise. "beach" is active here against the saved choice, so any new decision shows at
// once by switching it off.
TEST_F(CatalogTest, AgeAllowedFalseKeepsAKnownPacksActivityWhileTrueRedecidesIt) {
    write_picture(resource_dir(), "image_packs/beach/b.png");
    Main& game = game_with_default_pack();
    game.saved_active_pack_ids = {"default"};
    game._get_pack("beach")->active = true;  // switched on in memory, not in the choice
    // Only a missing field or a true one allows a pack. The text "yes" and null are neither, and
    // they count like false.
    for (const char* refused :
         {R"({"packs":[{"slug":"beach","age_allowed":false}]})", R"({"packs":[{"slug":"beach","age_allowed":"yes"}]})",
          R"({"packs":[{"slug":"beach","age_allowed":null}]})"}) {
        game._qb_apply_pack_catalog(catalog(refused));
        EXPECT_TRUE(game._get_pack("beach")->active) << refused;
    }
    game._qb_apply_pack_catalog(catalog(R"({"packs":[{"slug":"beach"}]})"));
    EXPECT_FALSE(game._get_pack("beach")->active);
    // The pack is allowed now, but its picture is on the device, so there is nothing to fetch.
    EXPECT_TRUE(game.qb_download_queue.isEmpty());
}

TEST_F(CatalogTest, ACatalogWithoutAPackArrayChangesNoPackButIsSaved) {
    Main& game = game_with_default_pack();
    for (const char* answer : {R"({"ok":true})", R"({"packs":{"slug":"x"}})", R"({"packs":"x"})"}) {
        // Removed before each answer, so that a save found afterwards was written by this call.
        QFile::remove(data_dir() + "/" + SAVE_PATH);
        game._qb_apply_pack_catalog(catalog(answer));
        EXPECT_EQ(game.image_packs.size(), 1) << answer;
        EXPECT_TRUE(QFile::exists(data_dir() + "/" + SAVE_PATH)) << answer;
    }
}

TEST_F(CatalogTest, AHugeCatalogIsReadOnlyAsFarAsItsFirstThousandPacks) {
    Main& game = game_with_default_pack();
    Json packs = Json::array();
    for (int i = 0; i < 5000; ++i) packs.push_back({{"slug", "pack_" + std::to_string(i)}});
    game._qb_apply_pack_catalog(Json{{"packs", packs}});
    // The first 1000 entries, pack_0 to pack_999, and the default pack make 1001. The rest of the
    // 5000 is neither listed nor queued.
    EXPECT_EQ(game.image_packs.size(), 1001);
    EXPECT_EQ(game.image_packs.last().id, "pack_999");
    EXPECT_EQ(game.qb_download_queue.size(), 1000);
}

// A data folder on a file system of its own, 8 MiB more than the free space the game keeps, where
// the test may mount one (as root); skipped elsewhere.
class SmallDiskTest : public CatalogTest {
protected:
    // The room for a pack on the small disk. With the 1 GiB that must stay free, the disk has
    // 1,082,130,432 bytes; a tmpfs takes memory for what is written to it, not for its full size.
    static constexpr qint64 HEADROOM = 8LL << 20;
    void SetUp() override {
        // The base class goes first, because the data folder must exist before anything can be
        // mounted on it.
        CatalogTest::SetUp();
        const QByteArray options = "size=" + QByteArray::number(UnpackLimits().keep_free_bytes + HEADROOM);
        if (::mount("tmpfs", QFile::encodeName(data_dir()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        // Set only after a successful mount. A skip in SetUp still runs TearDown, which must not
        // try to unmount an ordinary folder then.
        mounted_ = true;
    }
    void TearDown() override {
        CatalogTest::TearDown();
        // MNT_DETACH takes the mount out of the tree even while something below it is still open,
        // so the temporary folder can be cleaned up.
        if (mounted_) ::umount2(QFile::encodeName(data_dir()).constData(), MNT_DETACH);
    }
    bool mounted_ = false;
};

TEST_F(SmallDiskTest, AnArchiveThatWouldLeaveTooLittleFreeIsNeitherSavedNorUnpacked) {
    // The data folder is the small disk.
    const DiskRoom before = qb_measure_disk_room(data_dir());
    // Makes sure that the figures come from the small disk and not from the one below it: the free
    // space may lie at most 1 MiB under the full size, which leaves the file system something for
    // itself.
    ASSERT_LE(before.free_bytes, UnpackLimits().keep_free_bytes + HEADROOM);
    ASSERT_GT(before.free_bytes, UnpackLimits().keep_free_bytes + HEADROOM - (1 << 20));
    const QString no_room = QString::fromUtf8(" \u2014 it would leave less than 1 GiB free on the disk");
    struct Case {
        const char* what;
        QByteArray zip;
        QString message;
        QString status;
        QStringList files;  // below the data folder afterwards
    };
    // The disk is checked twice, and the last two cases fail at different checks. 9 MiB of noise
    // cannot even be stored within the 8 MiB of headroom, hence "Could not save". 128 KiB that
    // declare 12 MiB are stored, then refused before unpacking; the ratio is 96 to 1, under the
    // 200 allowed, so the disk is the reason. Neither leaves a file behind.
    const Case cases[] = {
        {"a small pack",
         build_zip({{"a.png", picture_bytes()}}),
         "Downloaded pack: Ocean Views",
         {},
         QStringList{"downloads/ocean_views.zip", SAVE_PATH, "server_packs/ocean_views/a.png"}},
        {"an archive larger than the headroom",
         build_zip({{"noise.png", noise(HEADROOM + (1 << 20))}}),
         "Could not save pack zip.",
         "Pack install failed: ocean_views" + no_room,
         {}},
        // Small itself, but declaring more than the headroom, well within every ratio.
        {"an archive that declares more than the headroom",
         with_declared_size(build_zip({{"noise.png", noise(128 << 10)}}), quint32(HEADROOM + (4 << 20))),
         "Could not open downloaded pack.",
         "Pack install failed: ocean_views" + no_room,
         {}},
    };
    for (const Case& c : cases) {
        Main& game = game_with_default_pack();
        game._qb_install_pack_zip("ocean_views", c.zip);
        EXPECT_EQ(message(game), c.message) << c.what;
        EXPECT_EQ(game.qb_last_status, c.status.isEmpty() ? QStringLiteral("Offline/local mode") : c.status) << c.what;
        EXPECT_EQ(files_below(data_dir()), c.files) << c.what;
        QDir(data_dir()).removeRecursively();  // all but the mount point itself
        QDir().mkpath(data_dir());
    }
}

// ---- Against the service ----

class CatalogServiceTest : public CatalogTest {
protected:
    // Runs the action and waits for the channel to go idle, noting every request it started as
    // "<pending name> <URL after the base>".
    QStringList traced(Main& game, const std::function<void()>& action, const QString& base) {
        // The trace is made by looking, not by a hook: a request is noted when a look finds it
        // pending, and the same text twice in a row is noted once. Two equal requests that follow
        // each other directly would therefore appear as one.
        QStringList trace;
        auto note = [&] {
            if (game.qb_pending_request.isEmpty()) return;
            QString url = game.qb_last_url;
            // The base holds the port of a test server, which differs between runs, so it is cut
            // off to make the traces comparable.
            if (url.startsWith(base)) url = url.mid(base.size());
            const QString now = game.qb_pending_request + " " + url;
            if (trace.isEmpty() || trace.last() != now) trace.append(now);
        };
        action();
        // The action may have started its first request already, so one look is taken before the
        // waiting begins.
        note();
        // The wait ends at the first look that finds no request pending. A chain is thus traced to
        // its end because each step starts the next one before the channel is seen idle.
        EXPECT_TRUE(wait_until(
            [&] {
                note();
                return game.qb_pending_request.isEmpty();
            },
            60000));
        return trace;
    }
    // A scripted service that signs anyone in, lists these packs and answers downloads as asked.
    static void script_packs(ScriptedServer& scripted, const QByteArray& listing,
                             const ScriptedServer::Router& download) {
        // The router outlives this call, so it captures the listing and the download function by
        // value. What the download function itself refers to must live as long as the server is
        // used. Requests without a rule of their own, uploads included, get a plain ok.
        scripted.reply_with_path_router([=](const ScriptedServer::Received& request) {
            const QByteArray target = request.target;
            if (target.contains("/auth/login"))
                return ScriptedServer::answer(200, R"({"ok":true,"token":"tok-1","user":{"email":"d@example.com"}})");
            if (target.contains("/packs")) return ScriptedServer::answer(200, listing);
            if (target.contains("/download/pack")) return download(request);
            return ScriptedServer::answer(200, R"({"ok":true})");
        });
    }
    static QStringList ids_of(const Main& game) {
        QStringList ids;
        for (const ImagePack& pack : game.image_packs) ids.append(pack.id);
        return ids;
    }
};

// Registering also signs in, so no login appears in the trace. After each installation the changed
// save is uploaded before the next download starts: the channel carries one request at a time, and
// the upload goes ahead of the queue.
TEST_F(CatalogServiceTest, ANewAccountDownloadsTheAllowedPacksOneAfterAnotherWithAnUploadBetween) {
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    const QStringList trace = traced(
        game, [&] { game._qb_register("", "ann@example.com", "password1", "password1", ""); }, server->url());
    EXPECT_EQ(trace, (QStringList{"register /auth/register", "packs /packs?app=nookery",
                                  "download_pack /download/pack?slug=ocean_views", "save_post /save",
                                  "download_pack /download/pack?slug=night_bakery", "save_post /save",
                                  "download_pack /download/pack?slug=spice_market", "save_post /save"}));
    EXPECT_EQ(logged(*server, "/download/pack 200"), 3);
    EXPECT_EQ(game.qb_last_status, "Cloud save updated");
    EXPECT_TRUE(game.qb_download_queue.isEmpty());

    // "Ocean Views" landed in its cleaned folder; the sub-folder came along.
    EXPECT_EQ(
        files_below(data_dir() + "/server_packs"),
        (QStringList{"night_bakery/bread_shelves.svg", "night_bakery/oven_glow.svg", "night_bakery/window_moon.svg",
                     "ocean_views/harbour_morning.svg", "ocean_views/lighthouse_dusk.svg", "ocean_views/sunset_bay.svg",
                     "spice_market/baskets/saffron_baskets.svg", "spice_market/lantern_alley.svg",
                     "spice_market/spice_stall.svg"}));
    // The first download replaces the starter choice and the later ones are added to it, in the
    // order of their arrival. The list of packs further down is in the order of the scan instead.
    EXPECT_EQ(game.saved_active_pack_ids, (QStringList{"ocean_views", "night_bakery", "spice_market"}));
    EXPECT_EQ(game.background_image_paths.size(), 9);
    EXPECT_FALSE(game._get_pack("default")->active);
    EXPECT_TRUE(game.current_level_image_path.startsWith("user://server_packs/"));
    // The packs as a rescan left them: titled from their ids, the pack never fetched gone.
    EXPECT_EQ(ids_of(game), (QStringList{"default", "night_bakery", "ocean_views", "spice_market"}));

    // The age-restricted pack is listed again by the next catalog, without pictures, and is
    // never fetched; the merge's own save then uploads at once.
    const QStringList sync = traced(
        game, [&] { game._qb_fetch_packs_catalog(); }, server->url());
    EXPECT_EQ(sync, (QStringList{"packs /packs?app=nookery", "save_post /save"}));
    ASSERT_TRUE(game._get_pack("wine_cellar"));
    EXPECT_EQ(game._get_pack("wine_cellar")->title, "Wine Cellar");
    EXPECT_TRUE(game._get_pack("wine_cellar")->image_paths.isEmpty());
    EXPECT_EQ(logged(*server, "/download/pack"), 3);
}

// Three packs are allowed and one has a picture already, which leaves two downloads. The picture
// has a name that the service's pack does not contain, so a fetch would be seen by the files it
// added beside it.
TEST_F(CatalogServiceTest, APackWhosePicturesAreOnTheDeviceIsNotFetchedAgain) {
    write_picture(data_dir(), "server_packs/night_bakery/from_before.png");
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    const QStringList trace = traced(
        game, [&] { game._qb_register("Bea", "bea@example.com", "password1", "password1", ""); }, server->url());
    EXPECT_FALSE(trace.join(' ').contains("night_bakery"));
    EXPECT_EQ(logged(*server, "/download/pack 200"), 2);
    EXPECT_EQ(files_below(pack_file("night_bakery")), QStringList{"from_before.png"});
}

TEST_F(CatalogServiceTest, SigningOutHoldsTheQueueAndSigningInResumesItOldIdsFirst) {
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    game._qb_register("", "cat@example.com", "password1", "password1", "");
    // Waits until the first download is under way. Signing out any earlier would test a queue that
    // had not started.
    ASSERT_TRUE(wait_until([&] { return game.qb_pending_request == "download_pack"; }, 20000));
    // Signed out while the first download runs, as a sign-out or a 401 does it.
    game._clear_qb_account();
    // The running download is not cut off: it finishes and its pack is installed. After it neither
    // the upload nor the next download starts, as both need the token. The events are drained as
    // well, so that a follow-up merely put off would show before the checks.
    ASSERT_TRUE(wait_idle(game));
    drain_events();
    EXPECT_EQ(game.qb_download_queue, (QStringList{"night_bakery", "spice_market"}));
    EXPECT_EQ(files_below(pack_file("ocean_views")).size(), 3);
    EXPECT_EQ(logged(*server, "/download/pack"), 1);
    EXPECT_EQ(logged(*server, "POST /save"), 0);
    // Nothing starts while no token is held, whatever advances the queue.
    game._qb_start_next_pack_download();
    EXPECT_TRUE(game.qb_pending_request.isEmpty());

    // The two ids left in the queue are fetched after the new catalog has come in. "ocean_views"
    // is in that catalog too but has its pictures by now, so it is not fetched a second time.
    const QStringList trace = traced(
        game, [&] { game._qb_login("cat@example.com", "password1"); }, server->url());
    EXPECT_EQ(trace, (QStringList{"login /auth/login", "packs /packs?app=nookery",
                                  "download_pack /download/pack?slug=night_bakery", "save_post /save",
                                  "download_pack /download/pack?slug=spice_market", "save_post /save"}));
    EXPECT_TRUE(game.qb_download_queue.isEmpty());
    EXPECT_EQ(game.qb_last_status, "Cloud save updated");
}

// The same odd slugs as above, now through the real chain. The server answers any download with
// the archive, so a request for a wrong id would not fail quietly but leave files behind.
TEST_F(CatalogServiceTest, OddOrHiddenSlugsAreNeitherListedNorFetchedAndTheGoodPackIsFetchedOnce) {
    const QByteArray zip = build_zip({{"p.png", picture_bytes()}, {"night_bakery/hijack.png", picture_bytes()}});
    const QByteArray listing =
        QByteArray::fromStdString(Json{{"ok", true}, {"packs", catalog_with_odd_slugs()["packs"]}}.dump());
    ScriptedServer scripted;
    script_packs(scripted, listing,
                 [&](const ScriptedServer::Received&) { return ScriptedServer::answer(200, zip, "application/zip"); });
    Main& game = start_online(scripted.url("/api"));
    const QStringList trace = traced(
        game, [&] { game._qb_login("d@example.com", "password1"); }, scripted.url("/api"));
    EXPECT_EQ(trace, (QStringList{"login /auth/login", "packs /packs?app=nookery",
                                  "download_pack /download/pack?slug=ocean_views"}));
    // Nothing of the archive lands in another pack's folder, and only the good id is saved.
    EXPECT_EQ(files_below(data_dir() + "/server_packs"),
              (QStringList{"ocean_views/night_bakery/hijack.png", "ocean_views/p.png"}));
    EXPECT_EQ(QDir(data_dir() + "/downloads").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"ocean_views.zip"});
    EXPECT_EQ(saved_active_ids(), QStringList{"ocean_views"});
    EXPECT_EQ(ids_of(game), (QStringList{"default", "ocean_views"}));
    EXPECT_EQ(message(game), "Downloaded pack: Ocean Views");

    // The next sync fetches nothing again.
    const QStringList sync = traced(
        game, [&] { game._qb_fetch_packs_catalog(); }, scripted.url("/api"));
    EXPECT_EQ(sync, QStringList{"packs /packs?app=nookery"});
}

// The service answers 200 with a web page, so the request itself succeeds and only the unpacking
// finds out. For such bytes the installation gives a message but writes no status, so the status
// line still shows the text set when the request began.
TEST_F(CatalogServiceTest, ADownloadThatIsNoArchiveLeavesTheStatusConnecting) {
    ScriptedServer scripted;
    QByteArray authorization;
    script_packs(scripted, R"({"ok":true,"packs":[{"slug":"Ocean Views","title":"Ocean Views"}]})",
                 [&](const ScriptedServer::Received& request) {
                     authorization = request.header("Authorization");
                     return ScriptedServer::answer(200, "<html>token: \"secret\"</html>", "text/html");
                 });
    Main& game = start_online(scripted.url("/api"));
    const QStringList trace = traced(
        game, [&] { game._qb_login("d@example.com", "password1"); }, scripted.url("/api"));
    // The pack still has no pictures, yet the trace ends after one download: it is queued again by
    // the next catalog, not by the failure, so a broken answer cannot make the game ask in a loop.
    EXPECT_EQ(trace, (QStringList{"login /auth/login", "packs /packs?app=nookery",
                                  "download_pack /download/pack?slug=ocean_views"}));
    EXPECT_EQ(authorization, "Bearer tok-1");
    EXPECT_EQ(message(game), "Could not open downloaded pack.");
    EXPECT_EQ(game.qb_last_status, "Connecting: download_pack");
    // The answer is kept exactly as received, under the name of the archive.
    EXPECT_EQ(data_file("downloads/ocean_views.zip"), "<html>token: \"secret\"</html>");
    // The pack is known from the catalog alone, so it can be looked up although nothing was
    // installed. It has no pictures and does not become the player's choice.
    EXPECT_TRUE(game._get_pack("ocean_views")->image_paths.isEmpty());
    EXPECT_TRUE(game.saved_active_pack_ids.isEmpty());
}

}  // namespace
}  // namespace nookery::testing
