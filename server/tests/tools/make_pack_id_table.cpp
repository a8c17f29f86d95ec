// Writes the table of pack names, the ids the game makes of them with its
// own _clean_pack_id, and whether the game refuses such an id from the
// service, for the service's test of its own rules (the game's tests read it
// too, so a change of the game's rules shows until the table is made again):
//
//   make_pack_id_table server/tests/pack_id_table.json
//
// Run it again when the game's rule or its Qt changes.
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

#include "packs/Library.h"

namespace {

// JSON text of a string: quotes, backslashes and controls escaped, the rest as UTF-8.
QByteArray quoted(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += QByteArray("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pack_id_table OUTPUT.json\n");
        return 2;
    }
    QStringList names = {
        QStringLiteral("Ocean Views"),
        QStringLiteral("Starter Fruits"),
        QStringLiteral("starter_fruits"),
        QStringLiteral("STARTER_Mixed Bag"),
        QStringLiteral("my starter_x"),
        QString::fromUtf8(" \t\nNight  Bakery\r "),
        QString::fromUtf8("\x01Mixed\x1f"),
        QString::fromUtf8("\xC2\xA0No-break space kept\xC2\xA0"),
        QString::fromUtf8("Été Plage"),
        QString::fromUtf8("ÉTÉ À LA MER"),
        QString::fromUtf8("İstanbul Işıkları"),
        QString::fromUtf8("ΟΔΟΣ ΣΟΦΙΑΣ"),
        QString::fromUtf8("Straße GROẞ"),
        QString::fromUtf8("Москва Ночью"),
        QString::fromUtf8("ǅungla ǈuti ǋar"),
        QString::fromUtf8("Ⅻ Ⓐ Ｆｕｌｌ"),
        QString::fromUtf8("Kelvin K Ohm Ω Ångström Å"),
        QString::fromUtf8("𐐀𐐁 Deseret 𞤀 Adlam"),
        QString::fromUtf8("ᏣᎳᎩ ᲐᲑᲒ"),
        QString::fromUtf8("日本の 景色"),
        QString::fromUtf8("🌊 Waves"),
        QString(),
        // Ids the game refuses from the service, and their neighbours that it takes.
        QStringLiteral("."),
        QStringLiteral(" . "),
        QStringLiteral(".hidden"),
        QStringLiteral(". leading dot"),
        QStringLiteral(".."),
        QStringLiteral("a..b"),
        QStringLiteral("../x"),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral("a.b"),
        QStringLiteral("trailing."),
        QStringLiteral("x_.y"),
        QString::fromUtf8("x\0y", 3),
        QString(1, QChar(0)),
        QStringLiteral("line\nbreak"),
        QStringLiteral("tab\tinside"),
        QStringLiteral("   "),
        QString::fromUtf8("\xE2\x80\xAEgnp.evil"),
        QString::fromUtf8("\xC2\x85Next line"),
        QString::fromUtf8("\xEF\xBB\xBFbyte order mark"),
        QString(100, 'a'),
        QString(101, 'a'),
        QStringLiteral(" ") + QString(100, 'b') + QStringLiteral("\t"),
        QString(50, QChar(0xE9)),
        QStringLiteral("a") + QString(50, QChar(0xE9)),
        QString::fromUtf8("\xF0\x9F\x8C\x8A").repeated(25),
        QString::fromUtf8("\xF0\x9F\x8C\x8A").repeated(25) + QStringLiteral("a"),
        // Lower-casing makes these longer: the length is that of the id.
        QString(33, QChar(0x130)),
        QString(34, QChar(0x130)),
        QString(50, QChar(0x23A)),
    };
    // Every character the game lower-cases, between a letter and a blank, so
    // that a rule looking at neighbours would show.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString one = QString::fromUcs4(&c, 1);
        if (one.toLower() == one) continue;
        names.append(QStringLiteral("A") + one + QStringLiteral(" Z"));
    }
    // Every control, format and separator character, for the rule on odd characters.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        switch (QChar::category(c)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Space:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                names.append(QStringLiteral("A") + QString::fromUcs4(&c, 1) + QStringLiteral(" Z"));
                break;
            default:
                break;
        }
    }

    QByteArray out = "[\n";
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString id = nookery::_clean_pack_id(names[i]);
        const QByteArray refused = nookery::is_safe_service_pack_id(id) ? "false" : "true";
        out += "\t[\n\t\t" + quoted(names[i]) + ",\n\t\t" + quoted(id) + ",\n\t\t" + refused + "\n\t]";
        out += i + 1 < names.size() ? ",\n" : "\n";
    }
    out += "]\n";
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%lld names\n", static_cast<long long>(names.size()));
    return 0;
}
