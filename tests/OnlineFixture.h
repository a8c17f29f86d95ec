#pragma once
// A game pointed at a service: the fixture's directories, a base address, start-up as the program
// runs it, and waits on the request channel.
#include <functional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "persistence/Json.h"
#include "tests/ServiceSupport.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

namespace nookery::testing {

class OnlineFixture : public GameFixture {
protected:
    // Starts (or starts again, on the same directories) a game whose service is at api_base, then
    // waits until its first request has been answered.
    Main& start_online(const QString& api_base, const std::function<void(MainSettings&)>& adjust = {}) {
        if (game_) stop_game();
        MainSettings config = settings();
        config.api_base = api_base;
        if (adjust) adjust(config);
        game_ = std::make_unique<Main>(config);
        game_->_start_up();
        drain_events();
        EXPECT_TRUE(wait_idle(*game_)) << "still running: " << game_->qb_pending_request.toStdString();
        return *game_;
    }
    // Ends the game as quitting does: pending credential writes finish first.
    void stop_game() {
        game_.reset();
        drain_events();
    }
    static bool wait_idle(Main& game, int timeout_ms = 20000) {
        return wait_until([&game] { return game.qb_pending_request.isEmpty(); }, timeout_ms);
    }
    // Starts whatever the action asks for and waits for the channel to go idle again.
    static void run(Main& game, const std::function<void()>& action) {
        action();
        EXPECT_TRUE(wait_idle(game)) << "still running: " << game.qb_pending_request.toStdString();
    }
    static QString message(const Main& game) { return shown_message(game); }
    QByteArray data_file(const QString& name) const {
        QFile file(data_dir() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    Json data_json(const QString& name) const { return parse_json(data_file(name)); }
    // How many requests the real service logged whose line holds this text. The service writes
    // a line just after its answer, so a short wait lets the last one arrive.
    static int logged(const QuillbayServer& server, const QString& text, int at_least = 1) {
        const auto count = [&] {
            int found = 0;
            for (const QString& line : server.log().split('\n'))
                if (line.contains(text)) ++found;
            return found;
        };
        wait_until([&] { return count() >= at_least; }, 300);
        return count();
    }
};

// A game beside a real service that serves no packs: the catalog lists nothing, so only the
// requests under test run.
class PacklessServiceFixture : public OnlineFixture {
protected:
    void start_server(const QStringList& extra_args = {}) {
        ASSERT_TRUE(QDir().mkpath(empty_packs.path() + "/nookery"));
        server = QuillbayServer::start(QStringList{"--packs", empty_packs.path()} + extra_args);
        ASSERT_TRUE(server);
    }
    QTemporaryDir empty_packs;
    std::unique_ptr<QuillbayServer> server;
};

}  // namespace nookery::testing
