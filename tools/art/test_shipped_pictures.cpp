// Checks the pictures the game ships with: every category icon and every
// picture of the shipped packs must decode the way the game decodes them, be
// of the right shape, and stay within what QtSvg draws.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <cmath>
#include <ostream>
#include <string>

#include "svg_warnings.h"

namespace {

const QString kSourceDir = QStringLiteral(NOOKERY_ART_SOURCE_DIR);

// Each id is the base name of both a PNG and its SVG source, and also the name of a test case, so
// it may hold only letters, digits and underscores.
const char* const kCategoryIds[] = {"canned", "pasta",  "breakfast", "bread",      "snacks", "candy",
                                    "baking", "drinks", "nuts",      "condiments", "produce"};

// One row of the pack tests: a folder below image_packs and the fewest pictures it may hold. The
// folder also names the test case, so the same limit on its characters applies.
struct PackCase {
    const char* folder;
    int minimumPictures;
};

// GoogleTest finds this through the namespace of PackCase, so the two must stay together. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const PackCase& pack, std::ostream* os) {
    *os << pack.folder << " (at least " << pack.minimumPictures << " pictures)";
}

const PackCase kPacks[] = {
    {"default", 12},
    {"starter_seaside_market", 6},
    {"night_kitchen", 6},
};

// The picture files of a pack folder as the game's pack scan lists them.
QStringList listPackPictures(const QString& folder) {
    // Suffixes are lowered before the lookup, so "A.PNG" is accepted. The skipped names below are
    // compared exactly as written.
    static const QSet<QString> accepted = {"png", "jpg", "jpeg", "webp", "bmp", "svg"};
    static const QSet<QString> skippedNames = {"cover.jpg", "preview.jpg", "thumbnail.jpg"};
    QStringList found;
    // Hidden entries are asked for too, and the test for a leading dot below then drops the dotted
    // files and folders.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith('.')) {
            continue;
        }
        if (entry.isDir()) {
            // Folders are searched to any depth, except one called "thumbnails" in any mix of
            // cases. A folder that does not exist gives an empty list rather than an error, so
            // callers have to check for that.
            if (name.toLower() != QLatin1String("thumbnails")) {
                found << listPackPictures(entry.filePath());
            }
            continue;
        }
        if (!accepted.contains(entry.suffix().toLower()) || name.contains(QLatin1String("_thumb")) ||
            skippedNames.contains(name)) {
            continue;
        }
        found << entry.filePath();
    }
    return found;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// ---------------------------------------------------------------------------
// Category icons

class PantryIconTest : public ::testing::TestWithParam<const char*> {
protected:
    QString pngPath() const {
        return kSourceDir + QStringLiteral("/assets/pantry_items/") + QLatin1String(GetParam()) +
               QStringLiteral(".png");
    }
    QString svgPath() const {
        return kSourceDir + QStringLiteral("/assets/src/pantry_items/") + QLatin1String(GetParam()) +
               QStringLiteral(".svg");
    }
};

// Looks at the shipped PNG alone, without its source. The format is asked for first, so a missing
// or unreadable file stops the test with the reader's own message.
TEST_P(PantryIconTest, DecodesAsSquareIconWithTransparentCorners) {
    QImageReader reader(pngPath());
    ASSERT_EQ(reader.format(), QByteArray("png")) << reader.errorString().toStdString();
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();

    EXPECT_EQ(icon.width(), icon.height());
    EXPECT_GE(icon.width(), 96);
    EXPECT_LE(icon.width(), 192);
    ASSERT_TRUE(icon.hasAlphaChannel());

    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    const int last = argb.width() - 1;
    EXPECT_EQ(alphaAt(argb, 0, 0), 0);
    EXPECT_EQ(alphaAt(argb, last, 0), 0);
    EXPECT_EQ(alphaAt(argb, 0, last), 0);
    EXPECT_EQ(alphaAt(argb, last, last), 0);

    // A bold icon covers a good part of its square, but not all of it: an
    // empty render or an opaque background both fail here.
    int solid = 0;
    // Alpha above 200 counts as solid, which leaves out soft edges and faint shadows. A 128 px
    // icon has 16384 pixels, so between 3277 and 13926 of them must be solid to pass both limits
    // below.
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            solid += alphaAt(argb, x, y) > 200 ? 1 : 0;
        }
    }
    const double coverage = double(solid) / (argb.width() * argb.height());
    EXPECT_GT(coverage, 0.2);
    EXPECT_LT(coverage, 0.85);
    EXPECT_GT(alphaAt(argb, argb.width() / 2, argb.height() / 2), 200) << "the middle of the icon is empty";
}

// Renders the source again in memory and compares it with the shipped PNG, so a changed SVG
// without a new PNG fails, and so does a PNG edited by hand.
TEST_P(PantryIconTest, MatchesItsSvgSource) {
    // Both pictures use the premultiplied format, so channels compare like with like. A fully
    // transparent pixel has zero colour there, and colour hidden behind zero alpha cannot add to
    // the difference.
    const QImage shipped = QImage(pngPath()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(shipped.isNull());

    const int warningsBefore = svg_warnings::count();
    QSvgRenderer renderer(svgPath());
    ASSERT_TRUE(renderer.isValid()) << "missing or broken source " << svgPath().toStdString();
    EXPECT_EQ(svg_warnings::count(), warningsBefore);

    // Takes its size from the shipped icon, so the comparison needs no fixed icon size and both
    // loops stay inside both images.
    QImage fresh(shipped.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Qt::transparent);
    {
        // The painter has to be finished before the pixels are read, hence the block.
        QPainter painter(&fresh);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(fresh.size())));
    }

    // A shipped PNG that was not rendered again after its source changed
    // differs by far more than antialiasing noise.
    double difference = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            const QRgb a = shipped.pixel(x, y);
            const QRgb b = fresh.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
        }
    }
    // Averages over four channels per pixel. If a tenth of the pixels move one channel by 100, the
    // mean is 0.1 * 100 / 4 = 2.5 and the test fails, while a few edge pixels off by some units
    // stay far below 2.
    const double meanPerChannel = difference / (4.0 * fresh.width() * fresh.height());
    EXPECT_LT(meanPerChannel, 2.0) << "render " << GetParam() << " again from its SVG source";
}

INSTANTIATE_TEST_SUITE_P(EveryCategory, PantryIconTest, ::testing::ValuesIn(kCategoryIds),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Comparing whole sets catches both directions: a category without an icon, and a leftover file
// that belongs to no category.
TEST(PantryIconFolder, HoldsExactlyOneIconPerCategory) {
    QSet<QString> expected;
    for (const char* id : kCategoryIds) {
        expected.insert(QLatin1String(id) + QStringLiteral(".png"));
    }
    const QStringList present = QDir(kSourceDir + QStringLiteral("/assets/pantry_items")).entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), expected);
}

// ---------------------------------------------------------------------------
// Pack pictures

// Elements of SVG Tiny 1.2 that QtSvg draws and that our pictures may use.
// Filters, masks, clip paths, patterns and text would be ignored or drawn
// differently by the game, so a picture that needs them is a broken picture.
const QSet<QString> kAllowedElements = {
    "svg",  "defs",     "g",       "title", "desc", "metadata", "rect",           "circle",         "ellipse",
    "line", "polyline", "polygon", "path",  "use",  "stop",     "linearGradient", "radialGradient", "solidColor",
};
const QSet<QString> kForbiddenAttributes = {"style", "filter", "mask", "clip-path", "class"};

// Returns one entry per problem, and an empty list when there is none. Names are compared without
// their namespace prefix, so "svg:rect" counts as "rect", and an editor's own prefixed element is
// reported unless its local name is on the allowed list.
QStringList unsupportedSvgFeatures(const QString& path) {
    QStringList problems;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("cannot open")};
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString element = xml.name().toString();
        if (!kAllowedElements.contains(element)) {
            problems << QStringLiteral("<%1>").arg(element);
        }
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (kForbiddenAttributes.contains(attribute.name().toString())) {
                problems << QStringLiteral("%1 on <%2>").arg(attribute.name().toString(), element);
            }
        }
    }
    // A parse error also ends the loop above, so without this entry a document broken halfway
    // would pass on the strength of its first half.
    if (xml.hasError()) {
        problems << xml.errorString();
    }
    return problems;
}

class ShippedPackTest : public ::testing::TestWithParam<PackCase> {
protected:
    QString folder() const { return kSourceDir + QStringLiteral("/image_packs/") + QLatin1String(GetParam().folder); }
};

TEST_P(ShippedPackTest, HasEnoughPictures) {
    EXPECT_GE(listPackPictures(folder()).size(), GetParam().minimumPictures) << folder().toStdString();
}

// Checks the full size from the reader first, then decodes a smaller copy for the pixel
// statistics. The list must not be empty, or the loop would pass without looking at anything.
TEST_P(ShippedPackTest, EveryPictureDecodesAsFullPortraitPicture) {
    const QStringList pictures = listPackPictures(folder());
    ASSERT_FALSE(pictures.isEmpty());
    for (const QString& path : pictures) {
        SCOPED_TRACE(path.toStdString());
        // Taken anew for each picture, so a warning is charged to the file being decoded.
        const int warningsBefore = svg_warnings::count();
        QImageReader reader(path);
        const QSize size = reader.size();
        ASSERT_TRUE(size.isValid()) << reader.errorString().toStdString();
        EXPECT_GE(size.width(), 1080);
        EXPECT_GE(size.height(), 1920);
        EXPECT_GT(size.height(), size.width()) << "pictures are portrait";

        // A quarter of the size is plenty to see whether the picture drew.
        reader.setScaledSize(size / 4);
        // A failed read gives a null image, and converting that gives null again, so the check
        // below still catches it. The smallest allowed picture, 1080 x 1920, arrives here as 270 x
        // 480.
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(svg_warnings::count(), warningsBefore) << "QtSvg could not resolve part of the picture";

        // Unresolvable paint falls back to black in QtSvg, and a failed draw
        // leaves one flat colour: neither makes a picture worth uncovering.
        double sum = 0;
        double sumSquares = 0;
        int black = 0;
        const int pixels = image.width() * image.height();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // The weights add up to 1, so the brightness stays between 0 and 255.
                const double luma = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
                sum += luma;
                sumSquares += luma * luma;
                black += (qRed(p) < 6 && qGreen(p) < 6 && qBlue(p) < 6) ? 1 : 0;
            }
        }
        const double mean = sum / pixels;
        // Standard deviation as the mean of the squares minus the square of the mean. Rounding can
        // push that slightly below zero for a flat picture, and max() keeps sqrt() from returning
        // NaN. Half the pixels at 100 and half at 150 give 16250 - 15625 = 625, so a spread of 25,
        // which passes; 110 and 140 give 15, which fails.
        const double spread = std::sqrt(std::max(0.0, sumSquares / pixels - mean * mean));
        EXPECT_GT(spread, 20.0) << "the picture is nearly one flat colour";
        // For a 270 x 480 copy this allows fewer than 2592 of its 129600 pixels to be almost
        // black.
        EXPECT_LT(double(black) / pixels, 0.02) << "black patches: paint QtSvg could not draw";
    }
}

// Reads the SVG text itself, so a feature is found even when QtSvg drops it without a warning.
// Pictures in other formats are skipped.
TEST_P(ShippedPackTest, SvgPicturesUseOnlyWhatQtSvgDrawsAndStaySmall) {
    for (const QString& path : listPackPictures(folder())) {
        if (QFileInfo(path).suffix().toLower() != QLatin1String("svg")) {
            continue;
        }
        SCOPED_TRACE(path.toStdString());
        const QStringList problems = unsupportedSvgFeatures(path);
        EXPECT_TRUE(problems.isEmpty()) << "not drawn by QtSvg: " << problems.join(QStringLiteral(", ")).toStdString();
        EXPECT_LT(QFileInfo(path).size(), 300 * 1024);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShippedPack, ShippedPackTest, ::testing::ValuesIn(kPacks),
                         [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.folder); });

}  // namespace

int main(int argc, char** argv) {
    // The platform has to be chosen before the application object exists, so the tests can run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Installed before any test runs, since the warning checks compare counts that stay at zero
    // without this handler.
    svg_warnings::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
