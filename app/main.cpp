// Program entry: the application, the controller, its window and its frame loop.
#include <QApplication>
#include <QScreen>

#include "platform/Dirs.h"
#include "platform/FrameLoop.h"
#include "platform/GameView.h"
#include "platform/Settings.h"
#include "scripts/Main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nookery"));
    QApplication::setApplicationDisplayName(nookery::QB_APP_LABEL);
    nookery::apply_game_style(app);

    nookery::MainSettings settings;
    settings.dirs.resource_dir = nookery::find_resource_dir(QCoreApplication::applicationDirPath());
    settings.dirs.data_dir = nookery::default_data_dir();
    const nookery::ServiceSettings service = nookery::read_service_settings(nookery::settings_file_path());
    settings.api_base = service.api_base;
    settings.ca_file = service.ca_file;

    nookery::Main game(settings);
    game._start_up();

    nookery::GameView view(game.scene());
    const QScreen* screen = QGuiApplication::primaryScreen();
    view.resize(nookery::GameView::initial_size(screen ? screen->availableGeometry().size() : QSize(720, 1280)));
    view.show();

    nookery::FrameLoop frames([&game](double delta) { game._tick(delta); });
    frames.start();
    return app.exec();
}
