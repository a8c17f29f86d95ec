#include "platform/FrameLoop.h"

namespace nookery {

FrameLoop::FrameLoop(std::function<void(double)> tick, QObject* parent) : QObject(parent), tick_(std::move(tick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const qint64 nanos = clock_.nsecsElapsed();
        clock_.restart();
        tick_(double(nanos) / 1e9);
    });
}

void FrameLoop::start() {
    clock_.start();
    timer_.start();
}

}  // namespace nookery
