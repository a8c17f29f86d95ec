// Texts from outside the game (a service's errors and names, picture file names) on the screen:
// always plain text, never HTML, and laid out in time linear in their length, so a hostile service
// can neither fake the screen nor hold the window up.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

#include "tests/OnlineFixture.h"
#include "tests/ScreenView.h"

namespace nookery::testing {
namespace {

// Far above what any of this takes; only a hang gets near it.
constexpr qint64 HANG_GUARD_MS = 60000;

const QString PICTURE = QStringLiteral("res://image_packs/default/<img src=x><b>x.png");

// Every label under the root whose text Qt would read as HTML, by name and text.
QStringList labels_not_plain(const Main& game) {
    QStringList found;
    for (const QLabel* label : game.root_control->findChildren<QLabel*>())
        if (label->textFormat() != Qt::PlainText)
            found << (label->objectName().isEmpty() ? QString(label->metaObject()->className()) : label->objectName()) +
                         ": " + label->text().left(40);
    return found;
}

// A label reading its text as HTML keeps a document for it.
int html_documents(const Main& game) { return int(game.root_control->findChildren<QTextDocument*>().size()); }

class PlainTextTest : public GameFixture {};

TEST_F(PlainTextTest, NoLabelOfTheScreenOrAnyMenuReadsItsTextAsHtml) {
    write_picture(resource_dir(), "image_packs/default/<img src=x><b>x.png");
    write_picture(resource_dir(), "image_packs/default/02.png");
    Main& game = start_game();
    game.saved_gallery_paths = {PICTURE};
    game.discovered_image_paths = {PICTURE};
    ScreenView view(game);

    struct Step {
        const char* name;
        std::function<void()> open;
    };
    const Step steps[] = {
        {"the screen", [] {}},
        {"a sort pop", [&] { game._show_sort_pop(QStringLiteral("<b>x</b>"), QStringLiteral("produce"), true); }},
        {"the completion panel", [&] { game._show_completed_level_state(); }},
        {"the Packs menu", [&] { game._on_packs_pressed(); }},
        {"the Gallery menu", [&] { game._on_gallery_pressed(); }},
        {"the image preview", [&] { game._show_image_preview(PICTURE); }},
        {"the Account menu, signed out", [&] { game._on_account_pressed(); }},
        {"the Create Account screen", [&] { game._show_register_menu(QStringLiteral("<b>a</b>@b.c")); }},
        {"the Account menu, signed in",
         [&] {
             game.qb_token = QStringLiteral("token");
             game.qb_display_name = QStringLiteral("<h1>PWN</h1>");
             game._on_account_pressed();
         }},
        {"a message", [&] { game._show_message(QStringLiteral("<b>x</b>"), 2.0); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.open();
        drain_events();
        EXPECT_EQ(labels_not_plain(game), QStringList());
        EXPECT_EQ(html_documents(game), 0);
    }
    // The gallery row and the preview really showed the file's name, so they were looked at.
    EXPECT_EQ(game.image_preview_label->text(), "<img src=x><b>x.png");
}

// ---- A hostile service ----

QByteArray json_text(const QString& text) { return QByteArray::fromStdString(Json(text.toStdString()).dump()); }

struct HostileCase {
    const char* name;
    // What the service says, as an error or as the player's display name.
    QString text;
    bool as_error;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const QString MEGABYTE_RUN = QString(1 << 20, 'x');

QString megabyte_of(const QString& piece) {
    QString text;
    text.reserve((1 << 20) + piece.size());
    while (text.size() < (1 << 20)) text += piece;
    return text;
}

class HostileServiceTest : public OnlineFixture, public ::testing::WithParamInterface<HostileCase> {
protected:
    ScriptedServer scripted;
};

TEST_P(HostileServiceTest, ItsTextsShowAsPlainTextAndTheWindowStaysResponsive) {
    const HostileCase& c = GetParam();
    QElapsedTimer elapsed;
    elapsed.start();
    scripted.reply(200, R"({"ok":true})");
    Main& game = start_online(scripted.url("/api"));
    ScreenView view(game);
    scripted.clear_replies();
    if (c.as_error) {
        scripted.reply(500, "{\"error\":" + json_text(c.text) + "}");
        run(game, [&] { game._qb_check_health(); });
    } else {
        scripted.reply_with_path_router([&](const ScriptedServer::Received& request) {
            if (request.target.startsWith("/api/auth/login"))
                return ScriptedServer::answer(200,
                                              "{\"ok\":true,\"token\":\"t0k\",\"user\":{\"email\":\"ann@example.com\","
                                              "\"display_name\":" +
                                                  json_text(c.text) + "}}");
            return ScriptedServer::answer(200, R"({"ok":true,"packs":[]})");
        });
        run(game, [&] { game._qb_login(QStringLiteral("ann@example.com"), QStringLiteral("password1")); });
    }
    drain_events();

    // The message bar: the text as it came, only shortened to fit, never read as HTML.
    ASSERT_TRUE(game.message_label->isVisible());
    EXPECT_EQ(game.message_label->textFormat(), Qt::PlainText);
    const QString shown = message(game);
    const QString said = c.as_error ? "HTTP 500: " + c.text : "Logged in as " + c.text;
    if (shown.endsWith(QChar(0x2026)))
        EXPECT_TRUE(said.startsWith(shown.chopped(1))) << shown.left(80).toStdString();
    else
        EXPECT_EQ(shown, said);
    // A service's error stays in the status line up to a bound far above any real one.
    if (c.as_error) {
        EXPECT_TRUE(c.text.startsWith(game.qb_last_status.mid(10).remove(QStringLiteral("..."))));
        EXPECT_LE(game.qb_last_status.size(), 2100);
    }

    // The Account menu, laid out and painted.
    game._on_account_pressed();
    drain_events();
    const QImage painted = game.content_menu_panel->grab().toImage();
    EXPECT_FALSE(painted.isNull());
    EXPECT_EQ(labels_not_plain(game), QStringList());
    EXPECT_EQ(html_documents(game), 0);
    QStringList texts;
    for (const QLabel* label : game.content_menu_panel->findChildren<QLabel*>()) texts << label->text();
    const QString expected = c.as_error ? "Connection: " + game.qb_last_status : c.text;
    EXPECT_TRUE(texts.join('\n').contains(expected)) << "the menu shows the service's text whole";

    // The window still answers: a posted event comes through.
    bool answered = false;
    QTimer::singleShot(0, &game, [&answered] { answered = true; });
    EXPECT_TRUE(wait_until([&] { return answered; }));
    EXPECT_LT(elapsed.elapsed(), HANG_GUARD_MS) << "the window was held up";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileServiceTest,
    ::testing::Values(
        HostileCase{"MegabyteError", MEGABYTE_RUN, true}, HostileCase{"BoldError", QStringLiteral("<b>x</b>"), true},
        HostileCase{"ImageAndHeadingError", QStringLiteral("<img src=\"file:///etc/hostname\"><h1>PWN</h1>"), true},
        HostileCase{"MegabyteName", MEGABYTE_RUN, false},
        HostileCase{"MegabyteOfMarkupName", megabyte_of(QStringLiteral("<img src=x><h1>PWN</h1>")), false},
        HostileCase{"ImageAndHeadingName", QStringLiteral("<img src=x><h1>PWN</h1>"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The wrapped text's layout ----

struct LayoutCase {
    const char* name;
    QString text;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class WrappedLayout : public ::testing::TestWithParam<LayoutCase> {};

// Every character of the text is laid out once, in order, and no line runs past the width.
TEST_P(WrappedLayout, LaysEveryCharacterOutWithinTheWidthWithoutHangingOnLongTexts) {
    const QString& text = GetParam().text;
    QElapsedTimer elapsed;
    elapsed.start();
    WrappedText label(text);
    set_text_look(&label, 16, TEXT_CREAM);
    constexpr int WIDTH = 300;
    const int height = label.heightForWidth(WIDTH);
    label.resize(WIDTH, std::min(height, 4000));
    EXPECT_FALSE(label.grab().toImage().isNull());

    QTextLayout layout;
    const double laid = WrappedText::lay_out(layout, text, label.font(), Qt::AlignLeft, WIDTH);
    EXPECT_EQ(int(std::ceil(laid)), height);
    QString seen;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        EXPECT_LE(line.naturalTextWidth(), WIDTH + 0.5) << "line " << i;
        seen += layout.text().mid(line.textStart(), line.textLength());
    }
    QString given = text;
    given.replace('\n', QChar::LineSeparator);
    // Break chances added to a long run are invisible and take no room.
    if (!given.contains(QChar(0x200B))) seen.remove(QChar(0x200B));
    EXPECT_EQ(seen.size(), given.size());
    EXPECT_TRUE(seen == given) << "the laid out text differs from the label's";
    EXPECT_LT(elapsed.elapsed(), HANG_GUARD_MS) << "the layout was held up";
}

QString words(qsizetype size) {
    QString text;
    for (int i = 0; text.size() < size; ++i) text += QStringLiteral("word%1 ").arg(i % 100);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrappedLayout,
    ::testing::Values(LayoutCase{"Words", words(400)}, LayoutCase{"LongWord", QString(150, 'w') + " end"},
                      LayoutCase{"RunPastTheChances", QStringLiteral("a ") + QString(5000, 'x') + " b"},
                      LayoutCase{"PictureCharacters",
                                 QString::fromUcs4(U"\U0001F34E\U0001F34E\U0001F34E").repeated(700)},
                      LayoutCase{"CombiningMarks", QString::fromUtf8("e\xCC\x81").repeated(3000)},
                      LayoutCase{"MegabyteRun", MEGABYTE_RUN}, LayoutCase{"MegabyteOfWords", words(1 << 20)},
                      LayoutCase{"MegabyteOfLines", QStringLiteral("line\n").repeated(1 << 18)},
                      LayoutCase{"MegabyteOfMarkup", megabyte_of(QStringLiteral("<img src=x><h1>PWN</h1>"))}),
    [](const auto& info) { return std::string(info.param.name); });

// A text no longer than the run that gets break chances lays out as the plain text layout does.
TEST(WrappedLayoutOfOrdinaryText, BreaksWhereTheTextLayoutBreaksIt) {
    const QString texts[] = {words(300), QString(199, 'w') + " tail", QStringLiteral("one\ntwo three")};
    QFont font;
    font.setPixelSize(16);
    for (const QString& text : texts) {
        for (int width : {80, 150, 400}) {
            QTextLayout ours;
            WrappedText::lay_out(ours, text, font, Qt::AlignLeft, width);
            QString content = text;
            content.replace('\n', QChar::LineSeparator);
            QTextLayout plain(content, font);
            QTextOption option(Qt::AlignLeft);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            plain.setTextOption(option);
            plain.beginLayout();
            QList<int> starts;
            for (QTextLine line = plain.createLine(); line.isValid(); line = plain.createLine()) {
                line.setLineWidth(width);
                starts << line.textStart();
            }
            plain.endLayout();
            QList<int> our_starts;
            for (int i = 0; i < ours.lineCount(); ++i) our_starts << ours.lineAt(i).textStart();
            EXPECT_EQ(our_starts, starts) << text.left(20).toStdString() << " at " << width;
        }
    }
}

}  // namespace
}  // namespace nookery::testing
