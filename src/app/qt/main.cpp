// Blokaro 4x4: opens the window and runs the shell until the window is closed.
// blokaro [FILE]...: the first FILE loads as if it had been dropped on the canvas.
#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/qt/qt_platform.h"
#include "app/shell.h"

int main(int argc, char** argv) {
    // Qt takes out the options that are its own (-platform, -display, ...);
    // what is left after the program name are the files, as the file system's bytes.
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));                     // the look the control layout was fitted to
    QGuiApplication::setDesktopFileName(QStringLiteral(BLOKARO_APP_ID));  // the icon and menu entry on Wayland
    const std::vector<std::string> files(argv + 1, argv + argc);
    blokaro::prepareSafeSaves();

    auto state = std::make_unique<blokaro::AppState>();  // the previews are too big for the stack
    blokaro::QtPlatform platform;
    platform.show();
    blokaro::runProgram(platform, *state, files);
    return 0;
}
