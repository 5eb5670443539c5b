// Runs every test class of the window in one QApplication.
#include <QApplication>
#include <QTemporaryDir>

int runUriListTests(int argc, char** argv);
int runWindowLayoutTests(int argc, char** argv);
int runWindowEventsTests(int argc, char** argv);
int runDialogsTests(int argc, char** argv);

int main(int argc, char** argv) {
    // A settings home of our own: the tests look at what lands there, and the
    // user's real one is never touched.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));  // the style the program itself uses
    int failures = 0;
    failures += runUriListTests(argc, argv);
    failures += runWindowLayoutTests(argc, argv);
    failures += runWindowEventsTests(argc, argv);
    failures += runDialogsTests(argc, argv);
    return failures == 0 ? 0 : 1;
}
