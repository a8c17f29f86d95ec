// Kills during saves: a program that saves in a loop is killed with SIGKILL at random moments, and
// each time the progress file must be there, read, and hold, member for member, the last save
// whose commit returned or the one after it, never a mix of the two; the next start must leave no
// temporary file behind.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/time.h>
#include <utime.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "persistence/Files.h"
#include "persistence/Json.h"
#include "soak/Monkey.h"
#include "soak/SaveState.h"
#include "tests/TestSupport.h"

namespace nookery::soak {
namespace {

constexpr int KILLS = 200;

QStringList leftovers(const QString& dir) {
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QRegularExpression::escape(SAVE_PATH) +
                                                                         QStringLiteral("\\.[A-Za-z0-9]{6}")));
    QStringList found;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (pattern.match(name).hasMatch()) found.append(name);
    return found;
}

// The start removes only leftovers a minute old (a save of another copy could be in flight), so
// the next start is taken to come two minutes later.
void age(const QString& path) {
    const time_t then = time(nullptr) - 120;
    const utimbuf times{then, then};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// Why the file is neither the save `acknowledged` nor the one after, member for member, or nothing.
std::optional<std::string> neither_save(const Json& file, std::int64_t acknowledged) {
    const Json older = parse_json(save_file_of(acknowledged));
    const Json newer = parse_json(save_file_of(acknowledged + 1));
    if (!older.is_object() || !newer.is_object()) return "the expected saves could not be made";
    std::vector<std::string> keys;
    for (const Json* object : {&file, &older})
        for (const auto& [key, value] : object->items())
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    std::string from_older;
    std::string from_newer;
    for (const std::string& key : keys) {
        const Json member = file.value(key, Json());
        const bool as_older = member == older.value(key, Json());
        const bool as_newer = member == newer.value(key, Json());
        if (!as_older && !as_newer) return "\"" + key + "\" is of neither save: " + member.dump().substr(0, 200);
        if (as_older && !as_newer) from_older += " " + key;
        if (as_newer && !as_older) from_newer += " " + key;
    }
    if (!from_older.empty() && !from_newer.empty())
        return "members of two saves:" + from_older + " of the acknowledged one," + from_newer + " of the next";
    return std::nullopt;
}

std::int64_t last_saved(const QByteArray& output) {
    std::int64_t level = -1;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("saved ")) level = line.mid(6).toLongLong();
    return level;
}

TEST(SaveKills, EveryKillLeavesTheLastAcknowledgedSave) {
    QTemporaryDir data(soak_temp_root() + QStringLiteral("/nookery-kills-XXXXXX"));
    ASSERT_TRUE(data.isValid());
    const QString save_path = data.path() + "/" + SAVE_PATH;
    std::mt19937 random(20240615);
    std::uniform_int_distribution<int> delay_us(0, 30000);
    std::int64_t acknowledged = 1;  // the level a fresh game starts at
    int kills_with_leftover = 0;

    for (int kill = 0; kill <= KILLS; ++kill) {
        for (const QString& name : leftovers(data.path())) age(data.path() + "/" + name);
        QProcess loop;
        loop.start(QStringLiteral(SAVE_LOOP_BIN), {data.path()});
        ASSERT_TRUE(loop.waitForStarted(10000));
        QByteArray output;
        while (!output.contains('\n') && loop.waitForReadyRead(10000)) output += loop.readAllStandardOutput();
        ASSERT_TRUE(output.startsWith("started "))
            << "kill " << kill << ": " << output.toStdString() << loop.readAllStandardError().toStdString();
        // The start read the last acknowledged save, and cleared what the kill before left.
        const std::int64_t started = output.mid(8, output.indexOf('\n') - 8).toLongLong();
        EXPECT_GE(started, acknowledged) << "kill " << kill << ": the start read an older save";
        EXPECT_EQ(leftovers(data.path()), QStringList()) << "kill " << kill << ": the start left temporary files";
        if (kill == KILLS) {
            loop.closeWriteChannel();
            ASSERT_TRUE(loop.waitForFinished(10000));
            break;
        }

        loop.write("go\n");
        // The moment is drawn from after the first save of this run, so that it falls among saves
        // however slow a build makes them.
        while (last_saved(output) < 0 && loop.waitForReadyRead(20000)) output += loop.readAllStandardOutput();
        ASSERT_GT(last_saved(output), 0) << "kill " << kill << ": the loop did not save";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(random));
        while (std::chrono::steady_clock::now() < deadline) {
            loop.waitForReadyRead(1);
            output += loop.readAllStandardOutput();
        }
        loop.kill();  // SIGKILL
        ASSERT_TRUE(loop.waitForFinished(10000));
        output += loop.readAllStandardOutput();
        acknowledged = last_saved(output);

        const FileRead file = read_regular_file(save_path, MAX_SAVE_FILE_BYTES);
        if (acknowledged > 1) {
            ASSERT_EQ(file.outcome, FileReadOutcome::Read) << "kill " << kill << ": no save";
        }
        if (file.outcome != FileReadOutcome::Read) continue;  // killed before its first save
        const Json saved = parse_json(file.bytes);
        ASSERT_TRUE(saved.is_object()) << "kill " << kill << ": the save does not read";
        const auto wrong = neither_save(saved, acknowledged);
        EXPECT_FALSE(wrong) << "kill " << kill << " after save " << acknowledged << ": " << wrong.value_or("");
        if (!leftovers(data.path()).isEmpty()) ++kills_with_leftover;
    }
    std::printf("%d kills, %d of them left a temporary file\n", KILLS, kills_with_leftover);
}

}  // namespace
}  // namespace nookery::soak
