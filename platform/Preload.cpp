#include "platform/Preload.h"

#include <QFontDatabase>
#include <QSslSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace nookery {

Preload::Preload()
    : done_(QtConcurrent::run(QThreadPool::globalInstance(), [] {
          // The first HTTPS request loads the TLS backend and its library: 5 to 9 ms of the first
          // event-loop pass. The font database reads the system's font configuration: about 5 ms
          // of building the screen. Both guard themselves for use from any thread.
          QSslSocket::supportsSsl();
          QFontDatabase::families();
      })) {}

Preload::~Preload() { done_.waitForFinished(); }

}  // namespace nookery
