#include "packs/Thumbnails.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QTemporaryFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "packs/Library.h"
#include "platform/Memory.h"

namespace nookery {

namespace {

// A cached thumbnail is a few tens of kilobytes; anything far larger in its place is not ours.
constexpr qint64 MAX_CACHE_FILE_BYTES = 4 << 20;
// Files this small decode in well under a millisecond, unless their header promises many
// pixels (a flat picture compresses well), which then go the long way.
constexpr qint64 SMALL_FILE_BYTES = 96 << 10;
constexpr qint64 SMALL_PICTURE_PIXELS = 1 << 20;
// The memory copy of the thumbnails, shared with the rows that show them.
constexpr int MEMORY_BYTES = 96 << 20;
// After a closing, how long until the decoding threads, idle for a second, have ended and the
// memory they used is handed back.
constexpr int RELEASE_DELAY_MS = 1500;

QImage read_cached(const QString& path, QSize bound) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MAX_CACHE_FILE_BYTES) return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > bound.width() || size.height() > bound.height()) return {};
    return reader.read();
}

void store_cached(const QString& cache_dir, const QString& key, const QImage& image) {
    if (!QDir().mkpath(cache_dir)) return;
    // Written beside its place and renamed into it, but not synced to the disk: a thumbnail lost
    // or cut short by a crash reads as damaged and is made again, and a sync per thumbnail
    // would hold a decoding thread for the disk's sake.
    QTemporaryFile file(cache_dir + '/' + key + QStringLiteral(".XXXXXX"));
    if (!file.open()) return;
    // Opaque photos keep well as JPEG at a third of the PNG's size; transparency needs PNG.
    const bool saved = image.hasAlphaChannel() ? image.save(&file, "PNG") : image.save(&file, "JPG", 90);
    if (!saved || !file.flush()) return;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(cache_dir + '/' + key).constData()) == 0)
        file.setAutoRemove(false);
}

}  // namespace

ThumbnailSource thumbnail_source(const QString& file, QSize bound) {
    ThumbnailSource source;
    source.bound = bound;
    const QFileInfo info(file);
    // A folder, a pipe or a device in a picture's place is no picture; reading a pipe would block.
    if (file.isEmpty() || !info.isFile()) return source;
    source.file = info.absoluteFilePath();
    source.bytes = info.size();
    source.modified_ms = info.lastModified().toMSecsSinceEpoch();
    return source;
}

QString thumbnail_key(const ThumbnailSource& source) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(source.file.toUtf8());
    hash.addData(QStringLiteral("\n%1\n%2\n%3x%4\n1")
                     .arg(source.bytes)
                     .arg(source.modified_ms)
                     .arg(source.bound.width())
                     .arg(source.bound.height())
                     .toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QImage read_or_make_thumbnail(const QString& cache_dir, const ThumbnailSource& source, bool* decoded) {
    if (decoded) *decoded = false;
    if (source.file.isEmpty() || source.bound.isEmpty()) return {};
    const QString key = thumbnail_key(source);
    if (!cache_dir.isEmpty()) {
        const QImage cached = read_cached(cache_dir + '/' + key, source.bound);
        if (!cached.isNull()) return cached;
    }
    if (decoded) *decoded = true;
    QImageReader header(source.file);
    header.setAutoTransform(true);
    const QSize full = header.size();
    const QImage thumbnail = decode_picture_scaled(source.file, source.bound);
    // A picture already as small as its thumbnail reads as fast as a cached copy would.
    const bool scaled =
        !full.isValid() || qint64(full.width()) * full.height() > qint64(thumbnail.width()) * thumbnail.height();
    if (!thumbnail.isNull() && scaled && !cache_dir.isEmpty()) store_cached(cache_dir, key, thumbnail);
    return thumbnail;
}

ThumbnailLoader::ThumbnailLoader(QString cache_dir, QObject* parent)
    : QObject(parent), cache_dir_(std::move(cache_dir)), memory_(MEMORY_BYTES) {
    // Threads idle for a second end, so a closed gallery keeps none of their memory.
    pool_.setExpiryTimeout(1000);
    small_pool_.setExpiryTimeout(1000);
}

ThumbnailLoader::~ThumbnailLoader() {
    // The jobs hold no pointer to us, but their answers are posted here: let them end first.
    pool_.clear();
    pool_.waitForDone();
    small_pool_.waitForDone();
}

void ThumbnailLoader::request(const QString& file, QSize bound, QObject* receiver, Delivery deliver) {
    const ThumbnailSource source = thumbnail_source(file, bound);
    if (source.file.isEmpty() || bound.isEmpty()) {
        deliver({});
        return;
    }
    const QString key = thumbnail_key(source);
    if (const QImage* held = memory_.object(key)) {
        deliver(*held);
        return;
    }
    auto waiting = pending_.find(key);
    if (waiting != pending_.end()) {
        unwanted_.remove(key);  // on its way after a closing, and wanted again
        waiting->append({receiver, std::move(deliver)});
        return;
    }
    pending_.insert(key, {{receiver, std::move(deliver)}});
    if (source.bytes <= SMALL_FILE_BYTES)
        small_.append({key, source});
    else
        start(key, source);
}

void ThumbnailLoader::prepare(const QString& file, QSize bound) {
    const ThumbnailSource source = thumbnail_source(file, bound);
    if (source.file.isEmpty() || bound.isEmpty()) return;
    const QString key = thumbnail_key(source);
    if (memory_.contains(key)) return;
    if (pending_.contains(key)) {
        unwanted_.remove(key);
        return;
    }
    // Nobody waits for it yet: even a small file is made on a worker.
    pending_.insert(key, {});
    start(key, source);
}

void ThumbnailLoader::start(const QString& key, const ThumbnailSource& source) {
    const QPointer<ThumbnailLoader> self(this);
    pool_.start([self, key, source, cache_dir = cache_dir_, counter = &decoded_] {
        bool decoded = false;
        const QImage image = read_or_make_thumbnail(cache_dir, source, &decoded);
        if (decoded) ++*counter;
        // Rows change on the main thread only; the loader outlives its jobs (see the destructor).
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, image] {
                if (self) self->arrive(key, image);
            },
            Qt::QueuedConnection);
    });
}

void ThumbnailLoader::finish_small_requests() {
    const auto batch = std::exchange(small_, {});
    struct Outcome {
        QImage image;
        bool decoded = false;
        bool too_large = false;
    };
    QList<QFuture<Outcome>> outcomes;
    outcomes.reserve(batch.size());
    for (const auto& [key, source] : batch) {
        outcomes.append(QtConcurrent::run(&small_pool_, [cache_dir = cache_dir_, source = source] {
            Outcome outcome;
            const QSize full = QImageReader(source.file).size();
            if (full.isValid() && qint64(full.width()) * full.height() > SMALL_PICTURE_PIXELS) {
                outcome.too_large = true;
                return outcome;
            }
            outcome.image = read_or_make_thumbnail(cache_dir, source, &outcome.decoded);
            return outcome;
        }));
    }
    for (qsizetype i = 0; i < batch.size(); ++i) {
        const Outcome outcome = outcomes[i].result();
        if (outcome.too_large) {
            start(batch[i].first, batch[i].second);
            continue;
        }
        if (outcome.decoded) ++decoded_;
        arrive(batch[i].first, outcome.image);
    }
}

void ThumbnailLoader::arrive(const QString& key, const QImage& image) {
    const QList<Waiter> waiters = pending_.take(key);
    if (!unwanted_.remove(key)) {
        if (!image.isNull())
            memory_.insert(key, new QImage(image), int(std::min<qint64>(image.sizeInBytes(), MEMORY_BYTES)));
        for (const Waiter& waiter : waiters)
            if (waiter.receiver) waiter.deliver(image);  // a row gone meanwhile is skipped
    }
    if (trim_when_idle_ && pending_.isEmpty()) {
        trim_when_idle_ = false;
        give_back_free_memory();
    }
}

void ThumbnailLoader::let_go() {
    memory_.clear();
    // Small files not made yet are not made at all: nobody waits for them any more.
    for (const auto& [key, source] : std::exchange(small_, {})) pending_.remove(key);
    // The rest are on workers: they come to nobody and are not kept.
    for (auto waiting = pending_.cbegin(); waiting != pending_.cend(); ++waiting) unwanted_.insert(waiting.key());
    // The rows go with the next turns of the loop; the decoders' memory once the last has come.
    QTimer::singleShot(RELEASE_DELAY_MS, this, [this] {
        if (pending_.isEmpty())
            give_back_free_memory();
        else
            trim_when_idle_ = true;
    });
}

void ThumbnailLoader::wait_until_idle() {
    finish_small_requests();
    while (!pending_.isEmpty()) {
        pool_.waitForDone();
        QCoreApplication::sendPostedEvents(this);
        finish_small_requests();
    }
}

}  // namespace nookery
