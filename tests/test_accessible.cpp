// What assistive tools get: the screen under its window, messages and status changes spoken once
// each, inputs named by their captions, panels by their titles.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>

#include "platform/GameView.h"
#include "tests/TestSupport.h"
#include "ui/Accessible.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Qt creates the interface on the first query and keeps it in its own cache, so callers must not
// delete the result. It is null when Qt has no interface for the object.
QAccessibleInterface* access(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// Every text the screen speaks, in order.
class Heard {
public:
    // Recording starts here, so a test drains pending events first to keep start-up speech out of
    // the list. The announcer is the connection's context object, which ties the connection to the
    // announcer's life.
    explicit Heard(Main& game) {
        QObject::connect(game.announcer, &Announcer::announced, game.announcer,
                         [this](const QString& text) { texts.append(text); });
    }
    QStringList texts;
};

class AccessibleTest : public GameFixture {};

}  // namespace

TEST_F(AccessibleTest, TheScreenIsTheWindowsOnlyChildNotAWindowBesideIt) {
    Main& game = start_game();
    GameView view(game.scene());
    view.show();
    drain_events();

    QAccessibleInterface* window = access(&view);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    ASSERT_EQ(window->childCount(), 1) << "no viewport, no scroll bars";
    EXPECT_EQ(window->child(0)->object(), game.root_control);
    EXPECT_EQ(window->indexOfChild(window->child(0)), 0);
    // The link upwards is checked as well as the one downwards, since a reader that starts at the
    // focused element walks from child to parent.
    EXPECT_EQ(access(game.root_control)->parent()->object(), &view);

    QAccessibleInterface* app = access(qApp);
    QList<QObject*> windows;
    // The application's accessible children are its top-level windows. Collecting the objects
    // behind them lets the test ask both that the view is there and that the screen is not listed
    // a second time beside it.
    for (int i = 0; i < app->childCount(); ++i) windows.append(app->child(i)->object());
    EXPECT_TRUE(windows.contains(&view));
    EXPECT_FALSE(windows.contains(game.root_control));
    EXPECT_EQ(app->indexOfChild(window), windows.indexOf(&view));
}

TEST_F(AccessibleTest, EachMessageIsSpokenOnceTheSameOneTwiceIncluded) {
    Main& game = start_game();
    drain_events();
    Heard heard(game);
    // The second call leaves the label's text as it was, so speech driven by a change of that text
    // would drop the repeat. The test expects two entries.
    game._on_powerup_vacuum();  // nothing sorted yet: a refusal
    game._on_powerup_vacuum();  // the same refusal; the bar's text does not change
    // The text is 33 characters repeated 6 times, 198 in all, which the label cannot show whole.
    // The spoken text must equal it and the label's text must not.
    const QString long_message = QStringLiteral("A message far wider than the bar ").repeated(6);
    game._show_message(long_message, 1.0);
    drain_events();
    EXPECT_EQ(heard.texts, (QStringList{"Nothing to vacuum.", "Nothing to vacuum.", long_message}))
        << "the bar cuts a long message; a reader hears it whole";
    EXPECT_NE(game.message_label->text(), long_message);

    // Each text has an object of its own, a notification that shows, named by its text.
    const QList<Announcement*> said = game.announcer->announcements();
    // The announcer may still hold texts from start-up, so just the last three are matched. With
    // five held, indices 2, 3 and 4 pair with heard texts 0, 1 and 2.
    ASSERT_GE(said.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        QAccessibleInterface* node = access(said[said.size() - 3 + i]);
        EXPECT_EQ(node->role(), QAccessible::Notification);
        EXPECT_EQ(node->text(QAccessible::Name), heard.texts[i]);
        EXPECT_FALSE(node->state().invisible);
        EXPECT_EQ(node->parent()->object(), game.announcer);
    }
}

TEST_F(AccessibleTest, AStatusLineChangeIsSpokenAfterItsStepUnlessTheStepsMessageSaysIt) {
    struct Case {
        const char* what;
        std::function<void(Main&)> step;
        QStringList during;  // heard before the step ends: its messages only
        QStringList heard;   // once it has ended
    };
    // A lone status change is spoken once the event loop runs, and a later change in the same step
    // replaces an earlier one. A message is spoken at once and silences the status of its step,
    // whichever came first. In both such rows the two texts differ, so equal wording is not the
    // condition.
    const Case cases[] = {
        {"a change alone",
         [](Main& g) { g.qb_last_status = QStringLiteral("Connecting: health"); },
         {},
         {"Connecting: health"}},
        {"two changes in one step: the last",
         [](Main& g) {
             g.qb_last_status = QStringLiteral("Checking Quillbay server...");
             g.qb_last_status = QStringLiteral("Connecting: health");
         },
         {},
         {"Connecting: health"}},
        {"a change, then the step's message",
         [](Main& g) {
             g.qb_last_status = QStringLiteral("Cannot connect to server. URL: http://127.0.0.1:9/health");
             g._show_message(QStringLiteral("Cannot connect to server"), 2.0);
         },
         {"Cannot connect to server"},
         {"Cannot connect to server"}},
        {"the step's message, then a change",
         [](Main& g) {
             g._show_message(QStringLiteral("Logged out."), 1.4);
             g.qb_last_status = QStringLiteral("Logged out; local mode");
         },
         {"Logged out."},
         {"Logged out."}},
        {"set to the text it holds", [](Main& g) { g.qb_last_status = QString(g.qb_last_status); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Main& game = start_game();
        drain_events();
        Heard heard(game);
        c.step(game);
        // No events have run since the step, so a status text found here would have been spoken
        // too early.
        EXPECT_EQ(heard.texts, c.during);
        drain_events();
        EXPECT_EQ(heard.texts, c.heard);
        // The next step hears its own change again.
        game.qb_last_status = QStringLiteral("Offline/local mode, once more");
        drain_events();
        // The new text must come directly after the expected ones, at index 0 or 1 depending on
        // the case. QStringList::value gives an empty string past the end, so a missing text fails
        // the comparison instead of crashing.
        EXPECT_EQ(heard.texts.value(c.heard.size()), "Offline/local mode, once more");
    }
}

TEST_F(AccessibleTest, EveryInputIsNamedByItsCaption) {
    Main& game = start_game();
    // The search covers the whole subtree, because an input may sit inside a row or a box. Inputs
    // that were explicitly hidden are left out, and the names come back in the order findChildren
    // meets the widgets.
    auto input_names = [&game] {
        QStringList names;
        for (QLineEdit* input : game.content_menu_panel->findChildren<QLineEdit*>())
            if (!input->isHidden() && game.content_menu_panel->isAncestorOf(input))
                names.append(access(input)->text(QAccessible::Name));
        return names;
    };
    game._show_account_menu();
    drain_events();
    EXPECT_EQ(input_names(), (QStringList{"Email", "Password"}));
    game._show_register_menu();
    drain_events();
    EXPECT_EQ(input_names(), (QStringList{"Display name", "Email", "Password \u2014 at least 8 characters",
                                          "Confirm password", "Birthday for age-restricted packs, YYYY-MM-DD"}));
}

TEST_F(AccessibleTest, PanelsAreNamedByTheirTitlesAndHiddenOnesAreNotShown) {
    // The picture is written before the game starts, so it exists when the last case opens it by
    // its resource path.
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = start_game();
    struct Case {
        const char* what;
        std::function<void(Main&)> open;
        std::function<Panel*(Main&)> panel;
        QString name;
    };
    // One game serves all the cases, and the first two share a panel. That is why each round must
    // leave its panel hidden for the next round's check.
    const Case cases[] = {
        {"the Packs menu", [](Main& g) { g._on_packs_pressed(); }, [](Main& g) { return g.content_menu_panel; },
         "Image Packs"},
        {"the Account menu", [](Main& g) { g._on_account_pressed(); }, [](Main& g) { return g.content_menu_panel; },
         "Quillbay"},
        {"a cleared level's panel", [](Main& g) { g._show_completed_level_state(); },
         [](Main& g) { return g.complete_panel; }, "Already Organized"},
        {"the picture", [](Main& g) { g._show_image_preview(QStringLiteral("res://image_packs/default/a.png")); },
         [](Main& g) { return g.image_preview_panel; }, "a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The interface is fetched while the panel is hidden and used again after it opens, so its
        // name and state have to be read live from the panel.
        QAccessibleInterface* node = access(c.panel(game));
        EXPECT_TRUE(node->state().invisible) << "hidden at first";
        c.open(game);
        drain_events();
        EXPECT_EQ(node->role(), QAccessible::Grouping);
        EXPECT_EQ(node->text(QAccessible::Name), c.name);
        EXPECT_FALSE(node->state().invisible);
        // Restores the hidden state that the next case expects at its start.
        c.panel(game)->hide();
    }
}
