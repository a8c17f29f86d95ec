// The Account menu and the Create Account screen: what they show for each state, where their
// buttons lead, and their inputs, against the real service where an answer matters.
#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QVBoxLayout>

#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

// These are the border colours of the card at the top of the menu: green when signed in, blue when
// connected as a guest or on the sign-up screen, red after a failure the menu recognises, and
// brown otherwise. The tests compare them exactly.
constexpr Color GREEN{0.42, 0.72, 0.38, 0.95};
constexpr Color BLUE{0.55, 0.68, 0.82, 0.95};
constexpr Color RED{0.88, 0.32, 0.22, 0.95};
constexpr Color BROWN{0.62, 0.52, 0.42, 0.95};

// Each entry in a word: "card: <title> / <detail>", "section: <text>", "input: <placeholder>",
// "buttons: <texts>".
QStringList describe(const Main& game) {
    // Entries are handled from top to bottom. One that is neither a card, an input nor a label is
    // taken to be a row of buttons, so a new kind of entry would show up here as "buttons: " with
    // nothing after it.
    QStringList lines;
    for (QWidget* entry : list_entries(game)) {
        if (auto* card = qobject_cast<Panel*>(entry)) {
            QStringList texts;
            for (QLabel* label : card->findChildren<QLabel*>()) texts << label->text();
            lines << "card: " + texts.join(" / ");
        } else if (auto* input = qobject_cast<QLineEdit*>(entry)) {
            lines << "input: " + input->placeholderText();
        } else if (auto* label = qobject_cast<QLabel*>(entry)) {
            lines << "section: " + label->text();
        } else {
            QStringList texts;
            for (QPushButton* button : entry->findChildren<QPushButton*>()) texts << button->text();
            lines << "buttons: " + texts.join(", ");
        }
    }
    return lines;
}

// The prefix "section: " is 9 characters long, so mid(9) leaves just the section's own text.
QStringList sections(const Main& game) {
    QStringList found;
    for (const QString& line : describe(game))
        if (line.startsWith("section: ")) found << line.mid(9);
    return found;
}

// The line break is part of the match, so a title must be complete and not merely the start of a
// longer one. The result is empty when there is no such section.
QString section(const Main& game, const QString& title) {
    for (const QString& text : sections(game))
        if (text.startsWith(title + "\n")) return text;
    return {};
}

// The inputs come in screen order, and the tests rely on their positions: on the Account menu 0 is
// the e-mail and 1 the password. The pointers belong to the open screen, so the tests fetch them
// again after moving to another one.
QList<QLineEdit*> inputs(const Main& game) {
    QList<QLineEdit*> found;
    for (QWidget* entry : list_entries(game))
        if (auto* input = qobject_cast<QLineEdit*>(entry)) found << input;
    return found;
}

// Returns the first button whose text matches exactly, or null if there is none, which press()
// turns into a test failure.
QPushButton* button(const Main& game, const QString& text) {
    for (QWidget* entry : list_entries(game))
        for (QPushButton* candidate : entry->findChildren<QPushButton*>())
            if (candidate->text() == text) return candidate;
    return nullptr;
}

// Takes the border of the first card in the list. Without a card it returns a default colour.
Color accent(const Main& game) {
    for (QWidget* entry : list_entries(game))
        if (auto* card = qobject_cast<Panel*>(entry)) return card->box_style().border;
    return {};
}

// A fatal assertion leaves only this helper, so the calling test goes on after a missing button,
// with the failure recorded.
void press(const Main& game, const QString& text) {
    QPushButton* found = button(game, text);
    ASSERT_TRUE(found) << text.toStdString();
    found->click();
}

// sendEvent delivers both events before it returns, so their effect can be checked on the next
// line. Return carries its text "\r", as a real key press would.
void send_key(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : QString());
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// A port on which nothing listens.
quint16 closed_port() {
    // Listening on port 0 lets the system pick a free port. Closing the probe gives the port up
    // again, so a connection to it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

using AccountMenuTest = OnlineFixture;

TEST_F(AccountMenuTest, FirstRunAfterAHealthAnswerShowsGuestConnectedAndTheSignInForm) {
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    // A single picture makes a single pack, which is where the count of 1 unlocked and 1 active in
    // the Library section comes from.
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = start_online(server->url());
    game._on_account_pressed();

    EXPECT_TRUE(game.content_menu_panel->isVisible());
    EXPECT_EQ(game.content_menu_title->text(), "Quillbay");
    EXPECT_EQ(accent(game), BLUE);
    // The whole menu is compared in order, so an added, missing or moved entry fails. The server
    // address and the excerpt come from the running game, as they differ from run to run.
    const QStringList expected{
        "card: Guest / Playing offline with bundled starter packs.",
        "section: Server\nServer: " + server->url() +
            "\nConnection: Connected to Quillbay (clean URL)\nRoute mode: clean URL\nLast HTTP: 200",
        "buttons: Test",
        "section: Sign In\nUse one Quillbay account across all games.",
        "input: Email",
        "input: Password",
        "buttons: Sign In, Create Account",
        "section: Library\nPacks unlocked: 1\nPacks active: 1\nGallery: 0 / 9999 saved\nCompleted images discovered: 0",
        "section: Diagnostics\nLast URL: " + server->url() + "/health\nResponse: " + game.qb_last_response_excerpt,
    };
    EXPECT_EQ(describe(game), expected);
    EXPECT_FALSE(game.qb_last_response_excerpt.isEmpty());
    const QList<QLineEdit*> fields = inputs(game);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0]->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(fields[1]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(fields[0]->text(), "");
}

TEST_F(AccountMenuTest, NoLastHttpLineWhileNoResponseCame) {
    // This game has not contacted a server, so the address is empty and the Diagnostics section
    // has neither a real URL nor a response line.
    Main& before = make_game();
    before._show_account_menu();
    EXPECT_EQ(section(before, "Server"), "Server\nServer: \nConnection: Offline/local mode\nRoute mode: clean URL");
    EXPECT_EQ(section(before, "Diagnostics"), "Diagnostics\nLast URL: No request yet");
    EXPECT_EQ(accent(before), BROWN);

    // A refused connection is a response from no one: no code, and the red accent.
    const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(closed_port());
    Main& game = start_online(base);
    game._show_account_menu();
    // Code 0 stands for no HTTP answer, and the Server section then leaves out its "Last HTTP"
    // line altogether.
    EXPECT_EQ(game.qb_last_http_code, 0);
    EXPECT_EQ(section(game, "Server"), "Server\nServer: " + base + "\nConnection: Cannot connect to server. URL: " +
                                           base + "/health\nRoute mode: clean URL");
    EXPECT_EQ(accent(game), RED);
}

TEST_F(AccountMenuTest, TheRouteLineFollowsTheSwitchAlsoAfterARestart) {
    auto server = QuillbayServer::start({"--query-routes-only"});
    ASSERT_TRUE(server);
    // The first round has to discover that only the index.php routes answer. The second is a new
    // start with the same data, so the menu must show the fallback again.
    for (int run = 0; run < 2; ++run) {
        Main& game = start_online(server->url());
        game._show_account_menu();
        EXPECT_TRUE(section(game, "Server").contains("\nRoute mode: index.php fallback")) << run;
        EXPECT_TRUE(section(game, "Server").contains("\nConnection: Connected to Quillbay (index.php fallback)"))
            << run;
    }
}

TEST(AccountAccent, FirstRuleThatHolds) {
    struct Case {
        bool signed_in;
        QString status;
        Color expected;
    };
    // Being signed in is tested first, so even an HTTP 500 stays green. Next comes the connected
    // status in either route form, then the known failure texts, and brown is what remains. "Not
    // Connected" and "Connection error" stay brown, so a similar word is not enough for blue or
    // red.
    const Case cases[] = {
        {true, "HTTP 500: Server error", GREEN},
        {true, "Offline/local mode", GREEN},
        {false, "Connected to Quillbay (clean URL)", BLUE},
        {false, "Connected to Quillbay (index.php fallback)", BLUE},
        {false, "Cannot connect to server. URL: http://x/health", RED},
        {false, "DNS lookup failed. URL: http://x/health", RED},
        {false, "SSL/TLS handshake failed. URL: http://x/health", RED},
        {false, "HTTP 403: Authentication required", RED},
        {false, "Pack download failed: HTTP 404 \u2014 {}", RED},
        {false, "Bad server response: HTTP 200 \u2014 <html>", RED},
        {false, "Request failed to start: 3", RED},
        {false, "Connection error. URL: http://x/health", BROWN},
        {false, "No response from server. URL: http://x/health", BROWN},
        {false, "Request timed out. URL: http://x/health", BROWN},
        {false, "Network error 99. URL: http://x/health", BROWN},
        {false, "Connecting: packs", BROWN},
        {false, "Offline/local mode", BROWN},
        {false, "Logged out; local mode", BROWN},
        {false, "cannot connect, bad http", BROWN},  // the words are matched with their case
        {false, "Not Connected", BROWN},
    };
    MainSettings settings;
    // The game is built but not started, since the colour is worked out from just the two members
    // set in the loop.
    Main game(settings);
    for (const Case& c : cases) {
        game.qb_token = c.signed_in ? "token" : "";
        game.qb_last_status = c.status;
        EXPECT_EQ(game._qb_account_status_color(), c.expected) << c.status.toStdString();
    }
}

TEST_F(AccountMenuTest, CreateAccountCarriesTheTypedEmailAndPasswordOver) {
    Main& game = make_game();
    game._show_account_menu();
    QList<QLineEdit*> fields = inputs(game);
    ASSERT_EQ(fields.size(), 2);
    // Both values have spaces around them on purpose. The address arrives trimmed, while the
    // password keeps each space, because there they can be part of the secret.
    fields[0]->setText("  ann@example.com ");
    fields[1]->setText(" pass word ");
    press(game, "Create Account");
    drain_events();

    EXPECT_EQ(game.content_menu_title->text(), "Create Account");
    EXPECT_EQ(accent(game), BLUE);
    const QStringList lines = describe(game);
    // Seven entries are the card, five inputs and one row of buttons.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith("card: Quillbay / ")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1),
              (QStringList{"input: Display name", "input: Email",
                           QString::fromUtf8("input: Password \u2014 at least 8 characters"), "input: Confirm password",
                           "input: Birthday for age-restricted packs, YYYY-MM-DD", "buttons: Create, Back"}));
    // The screen has been replaced, so the earlier pointers must not be used any more.
    fields = inputs(game);
    ASSERT_EQ(fields.size(), 5);
    // The typed password fills both the password and its confirmation, so the player does not have
    // to type it again. The name and the birthday start empty.
    const QStringList texts{"", "ann@example.com", " pass word ", " pass word ", ""};
    const QList<QLineEdit::EchoMode> modes{QLineEdit::Normal, QLineEdit::Normal, QLineEdit::Password,
                                           QLineEdit::Password, QLineEdit::Normal};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fields[i]->text(), texts[i]) << i;
        EXPECT_EQ(fields[i]->echoMode(), modes[i]) << i;
    }
}

TEST_F(AccountMenuTest, BackRebuildsTheAccountMenuFromTheState) {
    Main& game = make_game();
    game._show_register_menu("typed@example.com", "password1");
    inputs(game)[0]->setText("Typed Name");
    // The game's own address differs from the typed one, which shows where the rebuilt menu takes
    // its text from: what was typed on the sign-up screen is dropped, the password included.
    game.qb_email = "kept@example.com";
    press(game, "Back");
    drain_events();
    EXPECT_EQ(game.content_menu_title->text(), "Quillbay");
    const QList<QLineEdit*> fields = inputs(game);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0]->text(), "kept@example.com");
    EXPECT_EQ(fields[1]->text(), "");
}

TEST_F(AccountMenuTest, LibraryCountsEveryPackTheActiveOnesAndTheGallery) {
    Main& game = make_game();
    // The fourth member marks a pack as active. Of the indices 0 to 13, those divisible by 5 are
    // 0, 5 and 10, so 3 of the 14 packs are active.
    for (int i = 0; i < 14; ++i) game.image_packs.append(ImagePack{QString("p%1").arg(i), "P", "", i % 5 == 0, {}});
    game.saved_gallery_paths = {"res://a.png", "res://b.png"};
    game.discovered_image_paths = {"res://a.png", "res://b.png", "res://c.png", "res://d.png", "res://e.png"};
    game._show_account_menu();
    EXPECT_EQ(section(game, "Library"),
              "Library\nPacks unlocked: 14\nPacks active: 3\nGallery: 2 / 9999 saved\nCompleted images discovered: 5");
}

TEST_F(AccountMenuTest, ReturnPressesTheMainButtonAndTabWalksTheInputs) {
    Main& game = make_game();
    // Keyboard focus works only inside a shown and active window, so this test puts the scene into
    // a view and does not use the bare game.
    QGraphicsView view(game.scene());
    view.resize(360, 640);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    drain_events();

    game._show_account_menu();
    drain_events();
    QList<QLineEdit*> fields = inputs(game);
    ASSERT_EQ(fields.size(), 2);
    fields[0]->setFocus();
    drain_events();
    ASSERT_TRUE(fields[0]->hasFocus());
    // Tab has to move the focus within the same call, as no events are run before the check.
    send_key(fields[0], Qt::Key_Tab);
    EXPECT_TRUE(fields[1]->hasFocus());

    // Sign In, through the operation's own checks: nothing typed, then an address and password.
    send_key(fields[1], Qt::Key_Return);
    EXPECT_EQ(OnlineFixture::message(game), "Enter email and password.");
    fields[0]->setText(" eve@example.com ");
    fields[1]->setText("secret");
    send_key(fields[1], Qt::Key_Return);
    // The address is kept without its outer spaces, and the status changes as soon as Return is
    // pressed. This shows that the key started the same sign-in as the button.
    EXPECT_EQ(game.qb_email, "eve@example.com");
    EXPECT_EQ(game.qb_last_status, "Signing in...");

    game._show_register_menu();
    drain_events();
    fields = inputs(game);
    ASSERT_EQ(fields.size(), 5);
    fields[0]->setFocus();
    for (int i = 1; i < 5; ++i) {
        // The key goes to whichever widget has the focus, so a wrong step in the chain shows up in
        // the steps after it as well.
        send_key(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(fields[i]->hasFocus()) << i;
    }
    fields[1]->setText("eve@example.com");
    // "short" has 5 characters, below the required 8. The confirmation is still empty as well, yet
    // the length message appears, so the length is checked before the match.
    fields[2]->setText("short");
    send_key(fields[4], Qt::Key_Return);
    EXPECT_EQ(OnlineFixture::message(game), "Use an email and an 8+ character password.");
    fields[2]->setText("password1");
    fields[3]->setText("password2");
    // Both passwords are now 9 characters long but different. Return is pressed in the first input
    // this time and in the last one before, since either must act as Create.
    send_key(fields[0], Qt::Key_Return);
    EXPECT_EQ(OnlineFixture::message(game), "Passwords do not match.");
}

TEST_F(AccountMenuTest, InputsAreDarkAtRestAndLighterWithAGoldenBorderWhenFocused) {
    Main& game = make_game();
    QGraphicsView view(game.scene());
    view.resize(360, 640);
    view.show();
    QApplication::setActiveWindow(&view);
    drain_events();
    game._show_account_menu();
    drain_events();
    QLineEdit* email = inputs(game)[0];
    EXPECT_GE(email->height(), 52);
    const QPoint edge(email->width() / 2, 1);
    // This point lies 6 pixels from the right end at half height, inside the border and away from
    // the placeholder at the left, so it samples the plain fill.
    const QPoint inside(email->width() - 6, email->height() / 2);
    // grab() draws the widget itself into a picture, independent of the view's scaling, so the
    // pixel positions match the widget's own size.
    const QImage rest = email->grab().toImage();
    email->setFocus();
    drain_events();
    ASSERT_TRUE(email->hasFocus());
    const QImage focused = email->grab().toImage();
    // The second pixel row is fill at rest and border once focused, the border being golden.
    const QColor rest_edge = rest.pixelColor(edge);
    const QColor focused_edge = focused.pixelColor(edge);
    // The margin of 60 out of 255 leaves room for small differences in drawing. Red must rise
    // clearly against the resting colour and also stand well above blue, which is what makes the
    // border golden and not just brighter.
    EXPECT_GT(focused_edge.red(), rest_edge.red() + 60);
    EXPECT_GT(focused_edge.red(), focused_edge.blue() + 60);
    EXPECT_GT(focused.pixelColor(inside).lightness(), rest.pixelColor(inside).lightness());
    // The placeholder is dimmer than typed text.
    EXPECT_LT(email->palette().color(QPalette::PlaceholderText).alphaF(), 0.6);
}

TEST_F(AccountMenuTest, AGoodSignUpLeavesTheOpenScreenAndTheNextOpeningShowsTheCloudTools) {
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    game._on_account_pressed();
    QList<QLineEdit*> fields = inputs(game);
    fields[0]->setText("dee@example.com");
    fields[1]->setText("password1");
    press(game, "Create Account");
    drain_events();
    fields = inputs(game);
    ASSERT_EQ(fields.size(), 5);
    // Only the name is typed here, as the address and both passwords were carried over from the
    // sign-in form.
    fields[0]->setText("Dee");
    // run() returns when the requests have ended, so the token is present and the check that the
    // screen has not changed is made after the answer.
    run(game, [&] { press(game, "Create"); });
    ASSERT_FALSE(game.qb_token.isEmpty());
    // The open screen is a snapshot.
    EXPECT_EQ(game.content_menu_title->text(), "Create Account");
    EXPECT_EQ(inputs(game).size(), 5);

    // Opening the menu again builds it from the current state, and this is where the signed-in
    // card and the cloud tools first appear.
    game._on_account_pressed();
    EXPECT_EQ(accent(game), GREEN);
    const QStringList lines = describe(game);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "card: Dee / Signed in as dee@example.com");
    // Entries 1 and 2 are the server section and its Test button, so the cloud part begins at
    // index 3. The sign-in form is gone.
    EXPECT_EQ(lines.mid(3, 3), (QStringList{"section: Cloud\nSync image packs and saves for this game.",
                                            "buttons: Sync Packs, Load Save, Save Now", "buttons: Logout"}));
    EXPECT_TRUE(inputs(game).isEmpty());

    // Each tool starts its own request.
    const QList<QPair<QString, QString>> tools{
        {"Sync Packs", "packs"}, {"Save Now", "save_post"}, {"Load Save", "save_get"}, {"Test", "health"}};
    // Save Now comes before Load Save so that there is a save to load, and Test is last so that
    // the final status is that of the health check.
    for (const auto& [text, pending] : tools) {
        press(game, text);
        EXPECT_EQ(game.qb_pending_request, pending) << text.toStdString();
        // A tool may lead to a further request, as loading a save does with its upload. The next
        // press has to wait until all of that is finished.
        ASSERT_TRUE(wait_idle(game));
    }
    EXPECT_EQ(game.qb_last_status, "Connected to Quillbay (clean URL)");
    run(game, [&] { press(game, "Logout"); });
    EXPECT_TRUE(game.qb_token.isEmpty());
    EXPECT_EQ(message(game), "Logged out.");
    // The menu still shows the tools; Load Save now answers for itself, Logout rebuilds.
    press(game, "Load Save");
    EXPECT_EQ(message(game), "Log in first to load cloud save.");
    press(game, "Logout");
    drain_events();
    // The token is gone and the status names no failure, so the card falls through to brown and
    // the two sign-in inputs are back.
    EXPECT_EQ(accent(game), BROWN);
    EXPECT_EQ(inputs(game).size(), 2);
}

}  // namespace
}  // namespace nookery::testing
