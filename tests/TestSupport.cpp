/*
 * Sets up a game on temporary folders, puts a board in it, plays it and reads back what it shows;
 * the test program's main function is here too. GameFixture owns the folders and at most one Main:
 * make_game builds the screen, start_game runs start-up, and make_board lays a hand-made Board
 * over the result of make_game. Making another game destroys the one before, so references to it
 * must not be kept.
 */
#include "tests/TestSupport.h"

#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include "ui/Widgets.h"

namespace nookery::testing {

void drain_events() {
    // One round's work may queue more, hence the repeats; the fixed count keeps work that posts
    // itself again from hanging the test. Timers not yet due are not waited for.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Widgets of a rebuilt view are deleted later; let them go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QList<QWidget*> list_entries(const Main& game) {
    QList<QWidget*> entries;
    // Layout items without a widget, such as spacers, are left out, so an index in the result need
    // not be a layout position.
    for (int i = 0; i < game.content_menu_vbox->count(); ++i)
        if (QWidget* widget = game.content_menu_vbox->itemAt(i)->widget()) entries.append(widget);
    return entries;
}

void write_picture(const QString& root, const QString& relative, QSize size, QColor color) {
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for the
    // failure.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

void write_text(const QString& root, const QString& relative, const QByteArray& content) {
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

void GameFixture::SetUp() {
    ASSERT_TRUE(resources_.isValid());
    ASSERT_TRUE(data_.isValid());
}

// The game goes first, while its folders still exist, and the deletes it queued run before the
// next test.
void GameFixture::TearDown() {
    game_.reset();
    drain_events();
}

// The values stay the same for the fixture's life, so a second game finds what the first one
// stored.
MainSettings GameFixture::settings() const {
    MainSettings settings;
    settings.dirs.resource_dir = resources_.path();
    settings.dirs.data_dir = data_.path();
    // Tests run side by side on one keyring: each fixture has an entry of its own.
    settings.credential_service = QStringLiteral("Quillbay test ") + QFileInfo(data_.path()).fileName();
    return settings;
}

Main& GameFixture::make_game() {
    // The new Main is constructed before the old one is destroyed, so both exist for a moment.
    game_ = std::make_unique<Main>(settings());
    game_->_build_ui();
    return *game_;
}

QString shown_message(const Main& game) {
    return game.message_label && game.message_label->isVisible() ? game.message_label->text() : QString();
}

// Each pass presses one item and then searches again from column 0, since a press may change the
// columns. The limit of 500 passes turns a level that cannot be finished into a failed assertion
// instead of an endless loop.
void clear_level(Main& game) {
    for (int guard = 0; guard < 500 && !game.level_completed; ++guard)
        for (std::int64_t c = 0; c < game.pantry_columns.size(); ++c)
            if (game._front_item(c)) {
                game._on_pantry_item_pressed(c);
                break;
            }
    ASSERT_TRUE(game.level_completed);
}

Board board_of(const QList<Column>& columns, const QStringList& categories, std::optional<std::int64_t> capacity) {
    Board board;
    board.active_category_ids = categories;
    board.pantry_columns = columns;
    for (const QString& id : categories) {
        std::int64_t size = 0;
        if (capacity) {
            size = *capacity;
        } else {
            // Columns {a, b} and {a} give bin a size 2 and bin b size 1. An item whose category is
            // not listed gets no bin.
            for (const Column& column : columns)
                for (const PantryItem& entry : column) size += entry.category_id == id;
        }
        board.bin_states.add(id, BinState{size, 0, {}, false});
    }
    recount_items(board);
    return board;
}

Main& GameFixture::make_board(const QList<Column>& columns, const QStringList& categories,
                              std::optional<std::int64_t> capacity) {
    Main& game = make_game();
    // Assigns only the Board part; the widgets from make_game stay, so the views have to be
    // redrawn afterwards.
    static_cast<Board&>(game) = board_of(columns, categories, capacity);
    redraw_board(game);
    return game;
}

void GameFixture::redraw_board(Main& game) {
    game._rebuild_pantry_ui();
    game._rebuild_bins_ui();
    game._rebuild_basket_ui();
    game._update_ui();
}

Main& GameFixture::start_game() {
    game_ = std::make_unique<Main>(settings());
    game_->_start_up();
    drain_events();
    return *game_;
}

}  // namespace nookery::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it at build time) needs no application and no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Must precede the QApplication, which picks its platform when constructed. A value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Keep QStandardPaths away from the user's own folders.
    QTemporaryDir home;
    // home is declared before app, so the folder outlives the application.
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nookery-tests"));
    return RUN_ALL_TESTS();
}
