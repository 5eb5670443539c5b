// Blokaro 4x4: opens the window and runs the shell until the window is closed.
#include <QApplication>
#include <memory>

#include "app/app_state.h"
#include "app/qt/qt_platform.h"
#include "app/shell.h"
#include "export/temporary_files.h"

int main(int, char**) {
    // The program takes no arguments: Qt sees none either, so nothing on the
    // command line changes its behaviour.
    static char programName[] = "blokaro";
    static char* qtArgv[] = {programName, nullptr};
    static int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    QApplication::setStyle(QStringLiteral("Fusion"));  // the look the control layout was fitted to
    // An interrupted save leaves no temporary file; a file-size limit fails the save, shown as any failure.
    blokaro::installSaveSignalHandlers();

    auto state = std::make_unique<blokaro::AppState>();  // the previews are too big for the stack
    blokaro::QtPlatform platform;
    platform.show();
    blokaro::runEventLoop(platform, *state);
    return 0;
}
