#pragma once
// Boards made by hand for the rule tests, readable events in failure output, and a log of what a
// step does to the screen, for the tests that go through the controller.
#include <optional>
#include <ostream>

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include "core/Board.h"
#include "core/Categories.h"
#include "scripts/Main.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

namespace nookery::happened {
inline std::ostream& operator<<(std::ostream& out, const PantryItem& item) {
    return out << item.uid << ' ' << item.category_id.toStdString();
}
inline void PrintTo(const Placed& e, std::ostream* out) {
    *out << "Placed{" << e.item << " -> " << e.category_id.toStdString() << (e.swept ? ", swept" : "") << "}";
}
inline void PrintTo(const BinFull& e, std::ostream* out) { *out << "BinFull{" << e.category_id.toStdString() << "}"; }
inline void PrintTo(const SortPop& e, std::ostream* out) {
    *out << "SortPop{" << e.category_id.toStdString() << (e.sweep ? ", sweep" : "") << ", " << e.streak << "}";
}
inline void PrintTo(const Held& e, std::ostream* out) { *out << "Held{" << e.item << "}"; }
inline void PrintTo(const Returned& e, std::ostream* out) {
    *out << "Returned{" << e.item << " to " << e.column << "}";
}
inline void PrintTo(const Shuffled& e, std::ostream* out) { *out << "Shuffled{" << e.column << "}"; }
inline void PrintTo(const Message& e, std::ostream* out) {
    *out << "Message{\"" << e.text.toStdString() << "\", " << e.seconds << "}";
}
inline void PrintTo(const Refused& e, std::ostream* out) {
    *out << "Refused{\"" << e.text.toStdString() << "\", " << e.seconds << "}";
}
inline void PrintTo(const Redraw& e, std::ostream* out) {
    static const char* const names[] = {"shelves", "bins", "basket", "HUD", "bin highlight"};
    *out << "Redraw{" << names[int(e.view)] << "}";
}
inline void PrintTo(const LevelCleared&, std::ostream* out) { *out << "LevelCleared"; }
}  // namespace nookery::happened

namespace nookery::testing {

inline PantryItem item(std::int64_t uid, const QString& category) {
    return {uid, category, _category_def(category).emoji};
}

// Columns given as category ids from back to front, uids counted from 1 in that order.
inline QList<Column> columns_of(const QList<QStringList>& ids) {
    QList<Column> columns;
    std::int64_t uid = 1;
    for (const QStringList& column : ids) {
        Column built;
        for (const QString& id : column) built.append(item(uid++, id));
        columns.append(built);
    }
    return columns;
}

// The message a step leaves on screen: the last one it shows.
inline std::optional<happened::Message> last_message(const BoardEvents& events) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (const auto* message = std::get_if<happened::Message>(&*it)) return *message;
        if (const auto* refused = std::get_if<happened::Refused>(&*it))
            return happened::Message{refused->text, refused->seconds};
    }
    return std::nullopt;
}

inline QList<std::int64_t> uids(const QList<PantryItem>& items) {
    QList<std::int64_t> out;
    for (const PantryItem& entry : items) out.append(entry.uid);
    return out;
}

// The counts that hold after every rule: items_remaining, and each bin's filled.
inline void expect_consistent(const Board& board) {
    EXPECT_EQ(board.items_remaining, count_items(board.pantry_columns) + board.basket_items.size());
    for (const auto& [id, bin] : board.bin_states) EXPECT_EQ(bin.filled, bin.items.size()) << id.toStdString();
    EXPECT_EQ(board.selected_item_uid, -1) << "nothing stays selected";
}

// What a step does to the screen, in order: a view rebuilt (its first new widget), a pop made,
// the completion panel shown; each with the message and the HUD's items line of that moment.
class ScreenLog : public QObject {
public:
    struct Entry {
        QString what, message, hud;
        friend bool operator==(const Entry&, const Entry&) = default;
        friend void PrintTo(const Entry& e, std::ostream* out) {
            *out << e.what.toStdString() << " [" << e.message.toStdString() << " | " << e.hud.toStdString() << "]";
        }
    };
    explicit ScreenLog(Main& game) : game_(game) {
        watch(game.pantry_row, "shelves");
        watch(game.bins_row, "bins");
        watch(game.basket_row, "basket");
        watch(game.fx_layer, "pop");
        watch(game.complete_panel, "panel");
    }
    QList<Entry> entries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool made = event->type() == QEvent::ChildAdded &&
                          static_cast<QChildEvent*>(event)->child()->isWidgetType() && watched != game_.complete_panel;
        const bool shown = event->type() == QEvent::Show && watched == game_.complete_panel;
        if (made || shown) {
            const QString what = watched->property("screen_log").toString();
            // A rebuild makes many widgets; its first one marks it. Pops are counted each.
            if (what == QLatin1String("pop") || entries.isEmpty() || entries.last().what != what)
                entries.append({what, shown_message(game_), game_.items_label->text()});
        }
        return false;
    }

private:
    void watch(QWidget* widget, const char* what) {
        widget->setProperty("screen_log", QString::fromLatin1(what));
        widget->installEventFilter(this);
    }
    Main& game_;
};

}  // namespace nookery::testing
