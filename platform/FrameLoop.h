#pragma once
// Calls a tick about 60 times a second with the real seconds elapsed since the last one, for as
// long as the tick asks for more: an idle game wakes nobody.
#include <functional>

#include <QObject>
#include <QTimer>

namespace nookery {

class FrameLoop : public QObject {
    Q_OBJECT
public:
    // The tick gets the seconds since the last one and says whether it wants another frame.
    using Tick = std::function<bool(double)>;
    // now_ns: the clock, in nanoseconds; a steady clock unless a test gives one.
    explicit FrameLoop(Tick tick, std::function<qint64()> now_ns = {}, QObject* parent = nullptr);
    // Runs the ticks again if they had stopped, counting time from now: the time spent stopped
    // belongs to no frame.
    void start();
    bool running() const { return timer_.isActive(); }

private:
    Tick tick_;
    std::function<qint64()> now_ns_;
    QTimer timer_;
    qint64 last_ns_ = 0;
};

}  // namespace nookery
