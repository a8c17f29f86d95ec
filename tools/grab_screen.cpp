// Saves a screenshot of the X screen (for example an Xvfb display), or of one rectangle of it;
// or counts, in each of several rectangles, the pixels that clearly differ between two saved
// screenshots, so a script can tell which parts of a window changed:
//   nookery-grab OUT.png [X Y WIDTH HEIGHT]
//   nookery-grab --compare A.bmp B.bmp X Y WIDTH HEIGHT [X Y WIDTH HEIGHT ...]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage(const char* program) {
    std::fprintf(
        stderr,
        "usage: %s OUT.png [X Y WIDTH HEIGHT] | --compare A.bmp B.bmp X Y WIDTH HEIGHT [X Y WIDTH HEIGHT ...]\n",
        program);
    return 2;
}

// A redrawn piece of the window may come back a unit or two off in a channel where it is
// antialiased; a change the player can see moves a channel by far more.
constexpr int CLEAR_DIFFERENCE = 24;

long clearly_different_pixels(const QImage& a, const QImage& b, const QRect& rect) {
    long count = 0;
    const QRect area = rect & a.rect() & b.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* row_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = row_a[x], q = row_b[x];
            const int most =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (most > CLEAR_DIFFERENCE) ++count;
        }
    }
    return count;
}

int compare(int argc, char** argv) {
    const QImage a = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(QString::fromLocal8Bit(argv[3])).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull()) {
        std::fprintf(stderr, "could not read both pictures\n");
        return 1;
    }
    for (int i = 4; i + 3 < argc; i += 4) {
        const QRect rect(std::atoi(argv[i]), std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
        std::printf("%s%ld", i > 4 ? " " : "", clearly_different_pixels(a, b, rect));
    }
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool comparing = argc >= 2 && std::strcmp(argv[1], "--compare") == 0;
    if (comparing ? (argc < 8 || (argc - 4) % 4 != 0) : (argc != 2 && argc != 6)) return usage(argv[0]);
    if (comparing) return compare(argc, argv);  // pictures only, no screen
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    int rect[4] = {0, 0, -1, -1};
    for (int i = 0; i < 4 && argc == 6; ++i) rect[i] = std::atoi(argv[2 + i]);
    const QPixmap shot = screen->grabWindow(0, rect[0], rect[1], rect[2], rect[3]);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not grab or save the screen\n");
        return 1;
    }
    return 0;
}
