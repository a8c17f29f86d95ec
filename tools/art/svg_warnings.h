// Counts what QtSvg reports under its "qt.svg" logging category: what it cannot resolve or read
// it leaves out of the picture silently, so the render tool and the checks both watch for it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace svg_warnings {

inline int& count() {
    static int warnings = 0;
    return warnings;
}

inline QtMessageHandler& previous_handler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && context.category != nullptr &&
        QByteArray(context.category).startsWith("qt.svg")) {
        ++count();
    }
    if (previous_handler() != nullptr) {
        previous_handler()(type, context, message);
    }
}

// Call once, early in main().
inline void install() { previous_handler() = qInstallMessageHandler(handler); }

}  // namespace svg_warnings
