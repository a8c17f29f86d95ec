#pragma once
// Pictures decoded on worker threads at the size they are shown, kept in memory for the run by
// file and size, and handed back on the thread that asked. Level backgrounds go through it, so a
// level start does not wait for its picture; the neighbouring levels' pictures are decoded ahead.
#include <atomic>
#include <functional>
#include <memory>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>

namespace nookery {

// The picture decoded to cover `cover` with its aspect ratio kept (the view cuts the overflow):
// vector pictures are rendered at that size, rasters read scaled down to it, never enlarged.
// Opaque pictures come as RGB32, others premultiplied, so the screen paints them without a copy.
// Safe on any thread; a null image when the file cannot be read.
QImage decode_picture_covering(const QString& file, QSize cover);

// The image in a form the screen paints without converting it: RGB32 or premultiplied ARGB32.
QImage in_paint_format(QImage image);

class PictureLoader : public QObject {
    Q_OBJECT
public:
    // Runs on a worker: the file decoded at a size, or a null image.
    using Decoder = std::function<QImage(const QString& file, QSize size)>;
    using Delivery = std::function<void(const QImage&)>;

    PictureLoader(Decoder decoder, qint64 memory_bytes, QObject* parent = nullptr);
    ~PictureLoader() override;

    // What a picture is kept under: the file as it is now (its size and modification time) and
    // the size asked for. Empty when the file is no regular file.
    static QString key(const QString& file, QSize size);

    // deliver runs on this thread: at once when the picture is held or is small enough to decode
    // in well under a millisecond, otherwise once a worker has it, and never after receiver is
    // gone. A null image means it cannot be read. True when it was delivered before returning.
    bool request(const QString& file, QSize size, QObject* receiver, Delivery deliver);
    // Decoded on a worker into memory, after the pictures asked for with request.
    void prefetch(const QString& file, QSize size);
    // The receiver waits for nothing any more, and every decode not started yet that no one waits
    // for is dropped (the player has moved on); a prefetch or request made later wants it again.
    void withdraw(QObject* receiver);

    // Blocks until every decode asked for has ended and its delivery has run (tests, benchmarks).
    void wait_until_idle();
    bool holds(const QString& file, QSize size) const;
    void forget_memory() { memory_.clear(); }
    // What the pictures held may take at most; the least recently used go first.
    void set_memory_bytes(qint64 bytes);
    int pictures_decoded() const { return decoded_.load(); }
    void set_max_threads(int count) { pool_.setMaxThreadCount(count); }

private:
    struct Waiter {
        QPointer<QObject> receiver;
        Delivery deliver;
    };
    // Shared with the worker: whether the decode is still wanted when it starts, and whether one
    // of its queued copies has started it.
    struct JobState {
        std::atomic<bool> wanted{true};
        std::atomic<bool> claimed{false};
    };
    struct Job {
        QString file;
        QSize size;
        QList<Waiter> waiters;
        std::shared_ptr<JobState> state;
        bool urgent = false;  // queued at the request's priority
    };
    void start(const QString& key, Job& job, int priority);
    void launch(const QString& key, const Job& job, int priority);
    void arrive(const QString& key, const QImage& image, bool skipped);
    void keep(const QString& key, const QImage& image);

    Decoder decoder_;
    QThreadPool pool_;
    QCache<QString, QImage> memory_;  // costs in KiB
    QHash<QString, Job> jobs_;
    std::atomic<int> decoded_{0};
};

}  // namespace nookery
