#pragma once
// Libraries the first frames will need, loaded on a worker thread while the main thread builds
// the screen, so that the first request and the first paint do not wait for them.
#include <QFuture>

namespace nookery {

// Starts the loading; the object waits for it to end when it goes, which must be before the
// application object goes (a second launch that only raises the first window ends at once, and
// the font database must not outlive the application).
class Preload {
public:
    Preload();
    ~Preload();
    Preload(const Preload&) = delete;
    Preload& operator=(const Preload&) = delete;

private:
    QFuture<void> done_;
};

}  // namespace nookery
