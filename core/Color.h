#pragma once
// Colours as the game's rules speak of them: red, green, blue and alpha, each from 0 to 1.
#include <QColor>

namespace nookery {

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1.0) : r(red), g(green), b(blue), a(alpha) {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Each channel moved the fraction f of the way to 1; alpha unchanged.
constexpr Color lightened(Color c, double f) {
    return {c.r + (1 - c.r) * f, c.g + (1 - c.g) * f, c.b + (1 - c.b) * f, c.a};
}
// Each channel multiplied by 1 - f; alpha unchanged.
constexpr Color darkened(Color c, double f) { return {c.r * (1 - f), c.g * (1 - f), c.b * (1 - f), c.a}; }

inline QColor to_qcolor(Color c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

}  // namespace nookery
