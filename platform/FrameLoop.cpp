#include "platform/FrameLoop.h"

#include <memory>

#include <QElapsedTimer>

namespace nookery {

FrameLoop::FrameLoop(Tick tick, std::function<qint64()> now_ns, QObject* parent)
    : QObject(parent), tick_(std::move(tick)), now_ns_(std::move(now_ns)) {
    if (!now_ns_) {
        now_ns_ = [clock = std::make_shared<QElapsedTimer>()] {
            if (!clock->isValid()) clock->start();
            return clock->nsecsElapsed();
        };
    }
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 now = now_ns_();
        const qint64 nanos = now - last_ns_;
        last_ns_ = now;
        if (!tick_(double(nanos) / 1e9)) timer_.stop();
    });
}

void FrameLoop::start() {
    if (timer_.isActive()) return;
    last_ns_ = now_ns_();
    timer_.start();
}

}  // namespace nookery
