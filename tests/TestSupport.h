#pragma once
// Shared test fixtures: a controller on fresh temporary directories, and small picture files.
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "scripts/Main.h"

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace nookery {
inline void PrintTo(const PantryItem& item, std::ostream* out) {
    *out << "{" << item.uid << ", " << item.category_id.toStdString() << "}";
}
}  // namespace nookery

namespace nookery::testing {

// Runs queued work, posted events and deferred deletes until nothing is left.
void drain_events();

// The entries of the content menu's list, in order.
QList<QWidget*> list_entries(const Main& game);

// Writes a small PNG (or another format by suffix) at a path below root, creating folders.
void write_picture(const QString& root, const QString& relative, QSize size = {8, 12}, QColor color = Qt::red);
void write_text(const QString& root, const QString& relative, const QByteArray& content);

// A board of these columns (back to front) and one bin per category, in the order given, as
// large as the given capacity or, without one, as the number of its items.
Board board_of(const QList<Column>& columns, const QStringList& categories,
               std::optional<std::int64_t> capacity = std::nullopt);

// Plays the level on screen to its end by tapping the lowest front, as a player could.
void clear_level(Main& game);

// What the message bar shows, or "" while it is hidden.
QString shown_message(const Main& game);

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture's directories as a controller's settings.
    MainSettings settings() const;
    // A controller on the fixture's directories with the screen built, no level started.
    Main& make_game();
    // make_game with a hand-made board: these columns and one bin per category, as large as the
    // given capacity or, without one, as the number of its items; every view built.
    Main& make_board(const QList<Column>& columns, const QStringList& categories,
                     std::optional<std::int64_t> capacity = std::nullopt);
    // Rebuilds the board's views and the HUD, as a step of play does.
    static void redraw_board(Main& game);
    // make_game, then start-up as the program runs it, with queued work drained.
    Main& start_game();

    QString resource_dir() const { return resources_.path(); }
    QString data_dir() const { return data_.path(); }

    QTemporaryDir resources_;
    QTemporaryDir data_;
    std::unique_ptr<Main> game_;
};

}  // namespace nookery::testing
