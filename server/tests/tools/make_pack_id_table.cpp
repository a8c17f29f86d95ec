// Writes the table of pack names and the ids the game makes of them, with
// the game's own _clean_pack_id, for the service's test of its own cleaning:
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
    };
    // Every character the game lower-cases, between a letter and a blank, so
    // that a rule looking at neighbours would show.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const QString one = QString::fromUcs4(&c, 1);
        if (one.toLower() == one) continue;
        names.append(QStringLiteral("A") + one + QStringLiteral(" Z"));
    }

    QByteArray out = "[\n";
    for (qsizetype i = 0; i < names.size(); ++i) {
        out += "\t[\n\t\t" + quoted(names[i]) + ",\n\t\t" + quoted(nookery::_clean_pack_id(names[i])) + "\n\t]";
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
