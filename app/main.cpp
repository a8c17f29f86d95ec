// Program entry: the application, the controller, its window and its frame loop.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include "platform/Desktop.h"
#include "platform/Dirs.h"
#include "platform/FrameLoop.h"
#include "platform/GameView.h"
#include "platform/InstanceLock.h"
#include "platform/Preload.h"
#include "platform/QuitSignals.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "platform/WindowState.h"
#include "scripts/Main.h"
#include "ui/Keys.h"

int main(int argc, char** argv) {
    // First of all: whatever holds the game up later, SIGTERM still ends it.
    nookery::end_on_termination_signals();
    // Before the application object, which takes the launcher's token for a window of its own.
    const nookery::StartupToken startup_token = nookery::startup_token_from_environment();
    QApplication app(argc, argv);
    nookery::close_windows_on_termination_signals();
    const nookery::Preload preload;
    QApplication::setApplicationName(QStringLiteral("nookery"));
    QApplication::setApplicationDisplayName(nookery::QB_APP_LABEL);
    QApplication::setApplicationVersion(QStringLiteral(NOOKERY_VERSION));
    // Docks and task bars match the window to the menu entry by this name.
    QGuiApplication::setDesktopFileName(nookery::APP_ID);
    // Read just before a window shows rather than here, where its PNG files would wait for the
    // image plugins that the preload is loading; they are ready by the time the screen is built.
    const auto set_window_icon = [] {
        QApplication::setWindowIcon(nookery::app_icon(QCoreApplication::applicationDirPath()));
    };
    nookery::apply_game_style(app);

    nookery::MainSettings settings;
    settings.dirs.resource_dir = nookery::find_resource_dir(QCoreApplication::applicationDirPath());
    settings.dirs.data_dir = nookery::default_data_dir();

    // Before anything reads or writes the save: a second copy on it would overwrite the first.
    const nookery::InstanceLock lock(settings.dirs.data_dir);
    if (lock.state() == nookery::InstanceLock::State::HeldElsewhere) {
        // The running copy comes to the front; one that does not answer is hung or older than this.
        if (nookery::ask_running_copy_to_raise(settings.dirs.data_dir, startup_token)) return 0;
        set_window_icon();
        QMessageBox refusal(QMessageBox::Information, nookery::QB_APP_LABEL, nookery::ALREADY_RUNNING_TEXT,
                            QMessageBox::Ok);
        refusal.setTextFormat(Qt::PlainText);
        refusal.exec();
        return 1;
    }
    // Listening from here, so a launch during start-up is answered once the window shows.
    std::unique_ptr<nookery::RaiseListener> raise_listener;
    if (lock.state() == nookery::InstanceLock::State::Held)
        raise_listener = std::make_unique<nookery::RaiseListener>(settings.dirs.data_dir);

    const nookery::ServiceSettings service = nookery::read_service_settings(nookery::settings_file_path());
    settings.api_base = service.api_base;
    settings.ca_file = service.ca_file;

    nookery::Main game(settings);
    // Frames run only while something is timed; a message shown later starts them again.
    nookery::FrameLoop frames([&game](double delta) {
        game._tick(delta);
        return game._wants_frames();
    });
    game.frames_wanted = [&frames] { frames.start(); };
    game._start_up();

    nookery::GameView view(game.scene());
    // First run: inside the screen the window opens on; a kept state that still fits wins.
    const QScreen* screen = QGuiApplication::primaryScreen();
    view.open_on(screen ? screen->availableGeometry() : QRect(0, 0, 720, 1280));
    const QString window_state = nookery::window_state_path();
    nookery::restore_window(view, window_state, nookery::GameView::LEGIBLE_MINIMUM);
    nookery::KeyFilter keys(game, &view);
    view.on_close = [&view, &window_state] { nookery::remember_window(view, window_state); };
    set_window_icon();
    view.show();
    if (raise_listener)
        raise_listener->on_raise = [&view](const nookery::StartupToken& token) { nookery::raise_window(&view, token); };

    frames.start();
    // A signal answered during start-up quit no loop yet.
    if (nookery::termination_asked()) {
        QApplication::closeAllWindows();
        return 0;
    }
    return app.exec();
}
