#include "packs/Pictures.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

namespace nookery {

namespace {

// Rasters this small decode in well under a millisecond: they are not worth a worker's round trip.
constexpr qint64 SMALL_PICTURE_PIXELS = 256 * 256;
constexpr qint64 SMALL_FILE_BYTES = 256 << 10;

bool is_vector(const QByteArray& format) { return format == "svg" || format == "svgz"; }

bool decodes_at_once(const QString& file) {
    QImageReader reader(file);
    if (is_vector(reader.format())) return false;  // drawn at the size asked, however small the file
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= SMALL_PICTURE_PIXELS &&
           QFileInfo(file).size() <= SMALL_FILE_BYTES;
}

// The centred part of a picture of `full` pixels that a view covered by it shows, and the scale
// that brings it to the cover's size; a raster is never enlarged, so its scale stops at 1.
struct Covering {
    QSize scaled;
    QRect visible;
};
Covering covering(QSizeF full, QSizeF cover, bool may_enlarge) {
    const double to_cover = std::max(cover.width() / full.width(), cover.height() / full.height());
    const double factor = may_enlarge ? to_cover : std::min(to_cover, 1.0);
    const QSize scaled = (full * factor).toSize().expandedTo({1, 1});
    const QSize visible = (cover * (factor / to_cover)).toSize().expandedTo({1, 1}).boundedTo(scaled);
    return {scaled,
            QRect(QPoint((scaled.width() - visible.width()) / 2, (scaled.height() - visible.height()) / 2), visible)};
}

QImage render_vector(const QString& file, QSize cover) {
    QSvgRenderer renderer(file);
    if (!renderer.isValid()) return {};
    const QSize natural = renderer.defaultSize().isEmpty() ? cover : renderer.defaultSize();
    const Covering part = covering(natural, cover, true);
    QImage image(part.visible.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(-part.visible.topLeft(), part.scaled));
    return image;
}

// The picture in the form the screen paints without converting it: opaque pixels as RGB32, which
// is copied rather than blended, the rest premultiplied. Done here on the worker, so the first
// paint of a picture neither scans nor copies its megabytes on the main thread.
QImage ready_to_paint(QImage image) {
    if (image.isNull()) return image;
    image = in_paint_format(std::move(image));
    if (image.format() == QImage::Format_ARGB32_Premultiplied) {
        bool opaque = true;
        for (int y = 0; opaque && y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            opaque = std::all_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; });
        }
        // Opaque premultiplied pixels are RGB32 pixels bit for bit.
        if (opaque) image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

QImage decode_as_stored(const QString& file, QSize cover) {
    if (file.isEmpty() || cover.isEmpty() || !QFileInfo(file).isFile()) return {};
    QImageReader reader(file);
    if (is_vector(reader.format())) return render_vector(file, cover);
    reader.setAutoTransform(true);
    // The reader scales and clips before it turns the picture upright; a centred part of a
    // quarter-turned picture is the turned centred part, with the cover's sides swapped.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) cover.transpose();
    const QSize full = reader.size();
    if (!full.isValid()) {
        const QImage picture = reader.read();
        if (picture.isNull()) return {};
        const Covering part = covering(picture.size(), cover, false);
        return picture.scaled(part.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(part.visible);
    }
    const Covering part = covering(full, cover, false);
    // A JPEG asked for a smaller size decodes at a half, a quarter or an eighth at once.
    if (part.scaled != full) reader.setScaledSize(part.scaled);
    if (part.visible.size() != part.scaled) reader.setScaledClipRect(part.visible);
    return reader.read();
}

}  // namespace

QImage in_paint_format(QImage image) {
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) return image;
    return std::move(image).convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32);
}

QImage decode_picture_covering(const QString& file, QSize cover) {
    return ready_to_paint(decode_as_stored(file, cover));
}

PictureLoader::PictureLoader(Decoder decoder, qint64 memory_bytes, QObject* parent)
    : QObject(parent), decoder_(std::move(decoder)) {
    set_memory_bytes(memory_bytes);
    // One thread for the level on show and others for its neighbours, leaving the main thread a core.
    pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
}

PictureLoader::~PictureLoader() {
    // The jobs answer by posting to us: let the running ones end first.
    pool_.clear();
    pool_.waitForDone();
}

QString PictureLoader::key(const QString& file, QSize size) {
    const QFileInfo info(file);
    // A folder, a pipe or a device in a picture's place is no picture; reading a pipe would block.
    if (file.isEmpty() || !info.isFile()) return {};
    return QStringLiteral("%1\n%2\n%3\n%4x%5")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(size.width())
        .arg(size.height());
}

bool PictureLoader::request(const QString& file, QSize size, QObject* receiver, Delivery deliver) {
    const QString picture_key = key(file, size);
    if (picture_key.isEmpty() || size.isEmpty()) {
        deliver({});
        return true;
    }
    if (const QImage* held = memory_.object(picture_key)) {
        deliver(*held);
        return true;
    }
    if (decodes_at_once(file)) {
        const QImage image = decoder_(file, size);
        ++decoded_;
        keep(picture_key, image);
        deliver(image);
        return true;
    }
    auto job = jobs_.find(picture_key);
    if (job == jobs_.end()) {
        job = jobs_.insert(picture_key, Job{file, size, {}, {}});
        job->waiters.append({receiver, std::move(deliver)});
        start(picture_key, *job, 1);
        return false;
    }
    job->waiters.append({receiver, std::move(deliver)});
    job->state->wanted = true;
    // A decode asked ahead waits behind the other prefetches: queue it again in front of them;
    // whichever copy runs first does the work.
    if (!job->state->claimed && !job->urgent) {
        job->urgent = true;
        launch(picture_key, *job, 1);
    }
    return false;
}

void PictureLoader::prefetch(const QString& file, QSize size) {
    const QString picture_key = key(file, size);
    if (picture_key.isEmpty() || size.isEmpty() || memory_.contains(picture_key)) return;
    if (auto job = jobs_.find(picture_key); job != jobs_.end()) {
        job->state->wanted = true;
        return;
    }
    if (decodes_at_once(file)) return;  // as cheap when it is asked for
    start(picture_key, *jobs_.insert(picture_key, Job{file, size, {}, {}}), 0);
}

void PictureLoader::withdraw(QObject* receiver) {
    for (Job& job : jobs_) {
        job.waiters.removeIf(
            [receiver](const Waiter& waiter) { return !waiter.receiver || waiter.receiver == receiver; });
        if (job.waiters.isEmpty()) job.state->wanted = false;
    }
}

void PictureLoader::start(const QString& picture_key, Job& job, int priority) {
    job.state = std::make_shared<JobState>();
    job.urgent = priority > 0;
    launch(picture_key, job, priority);
}

void PictureLoader::launch(const QString& picture_key, const Job& job, int priority) {
    pool_.start(
        [this, picture_key, file = job.file, size = job.size, state = job.state] {
            if (state->claimed.exchange(true)) return;  // the other copy of this job has it
            const bool skipped = !state->wanted;
            QImage image;
            if (!skipped) {
                image = decoder_(file, size);
                ++decoded_;
            }
            // Waiters live on our thread; we outlive the jobs (see the destructor).
            QMetaObject::invokeMethod(
                this, [this, picture_key, image, skipped] { arrive(picture_key, image, skipped); },
                Qt::QueuedConnection);
        },
        priority);
}

void PictureLoader::arrive(const QString& picture_key, const QImage& image, bool skipped) {
    auto job = jobs_.find(picture_key);
    if (job == jobs_.end()) return;
    if (skipped) {
        // Asked for again after the worker had let it go.
        if (job->state->wanted)
            start(picture_key, *job, job->waiters.isEmpty() ? 0 : 1);
        else
            jobs_.erase(job);
        return;
    }
    const QList<Waiter> waiters = job->waiters;
    jobs_.erase(job);
    keep(picture_key, image);
    for (const Waiter& waiter : waiters)
        if (waiter.receiver) waiter.deliver(image);
}

void PictureLoader::keep(const QString& picture_key, const QImage& image) {
    if (image.isNull()) return;  // a file that cannot be read fails again as fast
    const qint64 kib = std::max<qint64>(1, image.sizeInBytes() >> 10);
    if (kib <= memory_.maxCost()) memory_.insert(picture_key, new QImage(image), int(kib));
}

void PictureLoader::set_memory_bytes(qint64 bytes) {
    memory_.setMaxCost(int(std::clamp<qint64>(bytes >> 10, 1, INT_MAX)));
}

bool PictureLoader::holds(const QString& file, QSize size) const { return memory_.contains(key(file, size)); }

void PictureLoader::wait_until_idle() {
    while (!jobs_.isEmpty()) {
        pool_.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

}  // namespace nookery
