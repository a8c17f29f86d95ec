// Renders SVG sources to PNG with the same QtSvg renderer the game decodes
// pictures with, so what we ship is exactly what the game would draw.
//
//   nookery-render-icons -o assets/pantry_items assets/src/pantry_items
//       every *.svg of the folder becomes a square, transparent PNG (128 px)
//   nookery-render-icons --width 270 -o /tmp/preview image_packs/default
//       small previews of scene pictures, keeping their aspect ratio
//   nookery-render-icons --width 270 --sheet /tmp/default.png image_packs/default
//       the same previews side by side in one contact sheet
//
// Any warning QtSvg prints while loading a file (a reference it cannot
// resolve, a value it cannot read) makes the tool fail, so such mistakes are
// caught before they ship as silently missing shapes.

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

#include "svg_warnings.h"

namespace {

// Expands the command line inputs in the order given: a folder adds its own *.svg files without
// descending into subfolders, and a path to a file is taken as it is, whatever its suffix. A
// missing input is reported and the others still go through. This function sets ok to false on
// trouble but does not set it to true, so the caller must start it as true.
QStringList collectSvgFiles(const QStringList& inputs, bool& ok) {
    QStringList files;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (info.isDir()) {
            const QDir dir(input);
            // Sorting by name keeps the order of the pictures, and so their places in a contact
            // sheet, the same from run to run.
            const QStringList names = dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
            for (const QString& name : names) {
                files << dir.filePath(name);
            }
        } else if (info.isFile()) {
            files << input;
        } else {
            std::fprintf(stderr, "nookery-render-icons: no such file or folder: %s\n", qPrintable(input));
            ok = false;
        }
    }
    return files;
}

// Returns a null image on failure, after printing the reason, so the caller needs no message of
// its own. A width of 0 selects the square icon mode, and a positive width takes the height from
// the view box.
QImage renderOne(const QString& svgPath, int iconSize, int width) {
    // The counter runs for the whole process, so a rise between here and the check below is what
    // ties a warning to this file. It depends on svg_warnings::install() having run before the
    // first call.
    const int warningsBefore = svg_warnings::count();
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "nookery-render-icons: cannot parse %s\n", qPrintable(svgPath));
        return {};
    }
    if (svg_warnings::count() != warningsBefore) {
        std::fprintf(stderr, "nookery-render-icons: %s uses SVG features QtSvg does not draw\n", qPrintable(svgPath));
        return {};
    }

    QSize size(iconSize, iconSize);
    if (width > 0) {
        const QSizeF box = renderer.viewBoxF().size();
        // Both sides must be positive, because the height below is divided by the box width.
        if (box.width() <= 0 || box.height() <= 0) {
            std::fprintf(stderr, "nookery-render-icons: %s has no view box\n", qPrintable(svgPath));
            return {};
        }
        // The view box sides are floating point, so nothing is cut off before the rounding. A 1080
        // x 1920 box at width 270 gives 270 * 1920 / 1080 = 480, so a 270 x 480 picture.
        size = QSize(width, qRound(width * box.height() / box.width()));
    }

    // Premultiplied ARGB starting fully transparent keeps the icons' empty
    // corners see-through once saved.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed back, so no painter is still
        // active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return image;
}

// The format is forced to PNG, so the suffix of the path does not decide it. Written files are
// listed on stdout while errors go to stderr.
bool saveImage(const QImage& image, const QString& pngPath) {
    if (!image.save(pngPath, "PNG")) {
        std::fprintf(stderr, "nookery-render-icons: cannot write %s\n", qPrintable(pngPath));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(pngPath), image.width(), image.height());
    return true;
}

// Lays the pictures out in rows of four on a neutral background.
QImage contactSheet(const QList<QImage>& images) {
    constexpr int columns = 4;
    constexpr int gap = 8;
    // All cells share the largest width and the largest height found, so pictures of different
    // shapes cannot overlap. A smaller one sits in the top left of its cell.
    int cellWidth = 0;
    int cellHeight = 0;
    for (const QImage& image : images) {
        cellWidth = qMax(cellWidth, image.width());
        cellHeight = qMax(cellHeight, image.height());
    }
    const int count = static_cast<int>(images.size());
    const int cols = qMin(columns, count);
    // Rounds up, so a last row that is only partly filled still gets its space. Six pictures of
    // 270 x 480 give 4 columns and (6 + 3) / 4 = 2 rows, and a sheet of 8 + 4 * 278 = 1120 by 8 +
    // 2 * 488 = 984 pixels.
    const int rows = (count + columns - 1) / columns;
    QImage sheet(gap + cols * (cellWidth + gap), gap + rows * (cellHeight + gap), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        // With those six pictures, index 5 falls in column 1 of row 1 and is drawn at x = 8 + 278
        // = 286, y = 8 + 488 = 496.
        painter.drawImage(gap + (i % columns) * (cellWidth + gap), gap + (i / columns) * (cellHeight + gap), images[i]);
    }
    return sheet;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Must happen before QGuiApplication is constructed, since that is when the platform plugin is
    // chosen. A value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("nookery-render-icons"));
    svg_warnings::install();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders SVG files to PNG files with QtSvg."));
    parser.addHelpOption();
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Folder the PNG files are written to."),
                                          QStringLiteral("folder"));
    const QCommandLineOption sizeOption({QStringLiteral("s"), QStringLiteral("size")},
                                        QStringLiteral("Side of the square PNG in pixels (default 128)."),
                                        QStringLiteral("px"), QStringLiteral("128"));
    const QCommandLineOption widthOption(
        {QStringLiteral("w"), QStringLiteral("width")},
        QStringLiteral("Render at this width, keeping the picture's aspect ratio (for previews)."),
        QStringLiteral("px"));
    const QCommandLineOption sheetOption(QStringLiteral("sheet"),
                                         QStringLiteral("Write one contact sheet of all pictures instead."),
                                         QStringLiteral("png"));
    parser.addOption(outputOption);
    parser.addOption(sheetOption);
    parser.addOption(sizeOption);
    parser.addOption(widthOption);
    parser.addPositionalArgument(QStringLiteral("inputs"), QStringLiteral("SVG files or folders of SVG files."),
                                 QStringLiteral("<svg-or-folder>..."));
    // Ends the process by itself for --help and for options it does not know.
    parser.process(app);

    bool sizeOk = false;
    const int iconSize = parser.value(sizeOption).toInt(&sizeOk);
    int width = 0;
    // Starts as true because leaving out --width is valid; width then stays 0, which means square
    // icons.
    bool widthOk = true;
    if (parser.isSet(widthOption)) {
        width = parser.value(widthOption).toInt(&widthOk);
    }
    // toInt() clears its flag for text such as "12.5" or "big", so those end here along with sizes
    // out of range. Exit code 2 marks wrong usage, and 1 marks a failure while working.
    if (!sizeOk || iconSize < 1 || iconSize > 4096 || !widthOk || width < 0 || width > 8192) {
        std::fprintf(stderr, "nookery-render-icons: sizes must be whole numbers of pixels\n");
        return 2;
    }
    const bool sheet = parser.isSet(sheetOption);
    // The two flags are equal when both options are given or neither is, and both cases are
    // refused. showHelp() ends the process, so nothing below runs after it.
    if (sheet == parser.isSet(outputOption) || parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "nookery-render-icons: give either --output or --sheet, and at least one input\n");
        parser.showHelp(2);
    }

    const QString outputDir = parser.value(outputOption);
    if (!sheet && !QDir().mkpath(outputDir)) {
        std::fprintf(stderr, "nookery-render-icons: cannot create %s\n", qPrintable(outputDir));
        return 1;
    }

    // Gathers failures over the whole run: one bad picture does not stop the others, but the exit
    // code is then 1.
    bool ok = true;
    const QStringList files = collectSvgFiles(parser.positionalArguments(), ok);
    if (files.isEmpty()) {
        std::fprintf(stderr, "nookery-render-icons: no SVG files found\n");
        return 1;
    }
    QList<QImage> rendered;
    for (const QString& file : files) {
        const QImage image = renderOne(file, iconSize, width);
        if (image.isNull()) {
            ok = false;
        } else if (sheet) {
            rendered << image;
        } else {
            // completeBaseName() drops just the last suffix, so "jam.v2.svg" becomes "jam.v2.png".
            const QString name = QFileInfo(file).completeBaseName() + QStringLiteral(".png");
            // saveImage() stands first on purpose: with ok on the left, an earlier failure would
            // short-circuit the && and later pictures would not be written.
            ok = saveImage(image, QDir(outputDir).filePath(name)) && ok;
        }
    }
    // The sheet is still written when some pictures failed, from those that rendered; with none
    // there is nothing to lay out.
    if (sheet && !rendered.isEmpty()) {
        ok = saveImage(contactSheet(rendered), parser.value(sheetOption)) && ok;
    }
    return ok ? 0 : 1;
}
