#pragma once
// Pictures the benchmarks make for themselves.
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace nookery::bench {

// A camera-like photo: smooth colour fields, hard-edged shapes and a sensor's fine luminance
// noise. Saved at quality 90, a 12-megapixel one takes 4 MB (2.7 bits per pixel), as a
// camera's does; the time to decode a JPEG follows its size in bytes, even at an eighth of its
// scale.
inline QImage photo(QSize size, int seed) {
    QRandomGenerator random(seed);
    QImage fields(16, 12, QImage::Format_RGB32);
    for (int y = 0; y < fields.height(); ++y)
        for (int x = 0; x < fields.width(); ++x)
            fields.setPixel(x, y, qRgb(40 + random.bounded(180), 40 + random.bounded(180), 40 + random.bounded(180)));
    QImage image =
        fields.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 60; ++i) {
            painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 60 + int(random.bounded(160)),
                                             50 + int(random.bounded(200)), 170));
            const QRect shape(int(random.bounded(size.width())), int(random.bounded(size.height())),
                              40 + int(random.bounded(size.width() / 5)), 40 + int(random.bounded(size.height() / 5)));
            if (i % 2)
                painter.drawEllipse(shape);
            else
                painter.drawRect(shape);
        }
    }
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // Three uniform draws summed: close to a normal spread of about 8 levels.
            const int noise = int(state & 15) + int((state >> 4) & 15) + int((state >> 8) & 15) - 22;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + noise, 255), qBound(0, qGreen(p) + noise, 255),
                           qBound(0, qBlue(p) + noise, 255));
        }
    }
    return image;
}

}  // namespace nookery::bench
