#pragma once
// Calls a tick about 60 times a second with the real seconds elapsed since the last one.
#include <functional>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace nookery {

class FrameLoop : public QObject {
    Q_OBJECT
public:
    explicit FrameLoop(std::function<void(double)> tick, QObject* parent = nullptr);
    void start();

private:
    std::function<void(double)> tick_;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace nookery
