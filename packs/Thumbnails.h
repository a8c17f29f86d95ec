#pragma once
// Gallery thumbnails: decoded at the frame's size on worker threads, kept in memory and in the
// per-user cache folder, so that a second opening of the gallery decodes nothing. The cache is
// only a cache: a missing or damaged file is decoded again from the picture.
#include <atomic>
#include <functional>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace nookery {

// What a thumbnail is made from. Another size or modification time is another thumbnail.
struct ThumbnailSource {
    QString file;  // absolute; empty when the picture is not a regular file
    qint64 bytes = -1;
    qint64 modified_ms = 0;
    QSize bound;
};

ThumbnailSource thumbnail_source(const QString& file, QSize bound);
QString thumbnail_key(const ThumbnailSource& source);

// Worker side: the cached thumbnail when there is a sound one, else a decode of the picture,
// stored in cache_dir (when not empty) if it came out smaller than the picture. decoded tells
// whether the picture itself was read.
QImage read_or_make_thumbnail(const QString& cache_dir, const ThumbnailSource& source, bool* decoded);

class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // An empty cache_dir keeps thumbnails in memory only.
    explicit ThumbnailLoader(QString cache_dir, QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    using Delivery = std::function<void(const QImage&)>;
    // deliver runs on this thread: at once when the thumbnail is in memory, otherwise once it
    // is ready, and never after receiver is gone. A null image means it cannot be read.
    void request(const QString& file, QSize bound, QObject* receiver, Delivery deliver);
    // Makes a picture's thumbnail on a worker for a row yet to come, so that the gallery finds it
    // made: in memory, and in the cache folder when it is smaller than the picture.
    void prepare(const QString& file, QSize bound);
    // Small files asked for since the last call are decoded now, side by side, and delivered
    // before this returns: a picture that costs less than a frame shows with its row.
    void finish_small_requests();
    // Blocks until every thumbnail asked for is delivered (tests and benchmarks).
    void wait_until_idle();

    void set_max_threads(int count) { pool_.setMaxThreadCount(count); }
    void forget_memory() { memory_.clear(); }
    // The gallery closed: the thumbnails held go (they stay in the cache folder), those still being
    // made are not kept when they come, and once the last has come the memory the decoding took
    // goes back to the system.
    void let_go();
    // Bytes of the thumbnails held in memory.
    qint64 memory_bytes() const { return memory_.totalCost(); }
    int pictures_decoded() const { return decoded_.load(); }
    int waiting() const { return int(pending_.size()); }

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Delivery deliver;
    };
    void start(const QString& key, const ThumbnailSource& source);
    void arrive(const QString& key, const QImage& image);

    QString cache_dir_;
    QThreadPool pool_;        // the long decodes, in the order they were asked for
    QThreadPool small_pool_;  // the small files, waited for by the main thread
    QCache<QString, QImage> memory_;
    QHash<QString, QList<Waiter>> pending_;
    QList<QPair<QString, ThumbnailSource>> small_;
    QSet<QString> unwanted_;  // on their way after let_go(): delivered to nobody, not kept
    bool trim_when_idle_ = false;
    std::atomic<int> decoded_{0};
};

}  // namespace nookery
