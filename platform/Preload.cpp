#include "platform/Preload.h"

#include <QFontDatabase>
#include <QImageReader>
#include <QSslSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace nookery {

Preload::Preload()
    : done_(QtConcurrent::run(QThreadPool::globalInstance(), [] {
          // The first HTTPS request loads the TLS backend and its library: 5 to 9 ms of the first
          // event-loop pass. The font database reads the system's font configuration: about 5 ms
          // of building the screen. The first picture read, at the first level, loads every
          // image-format plugin and their libraries: 5 to 7 ms. All three guard themselves for use
          // from any thread.
          QSslSocket::supportsSsl();
          QFontDatabase::families();
          QImageReader::supportedImageFormats();
      })) {}

Preload::~Preload() { done_.waitForFinished(); }

}  // namespace nookery
