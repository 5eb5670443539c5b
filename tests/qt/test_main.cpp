// Runs the window's test classes in one QApplication: the one named by the
// first argument (ctest runs each on its own), or all of them without one.
// Further arguments go to QTest.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace blokaro::test {
int runUriListTests(int argc, char** argv);
int runWindowLayoutTests(int argc, char** argv);
int runWindowEventsTests(int argc, char** argv);
int runDialogsTests(int argc, char** argv);
}  // namespace blokaro::test

namespace {

struct TestClass {
    const char* name;
    int (*run)(int argc, char** argv);
};

constexpr TestClass TestClasses[] = {
    {"UriListTest", blokaro::test::runUriListTests},
    {"WindowLayoutTest", blokaro::test::runWindowLayoutTests},
    {"WindowEventsTest", blokaro::test::runWindowEventsTests},
    {"DialogsTest", blokaro::test::runDialogsTests},
};

}  // namespace

int main(int argc, char** argv) {
    // A settings home of our own: the tests look at what lands there, and the
    // user's real one is never touched.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));  // the style the program itself uses

    const char* chosen = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    std::vector<char*> qtestArgs(argv, argv + argc);
    if (chosen != nullptr) qtestArgs.erase(qtestArgs.begin() + 1);
    const int qtestArgc = static_cast<int>(qtestArgs.size());
    qtestArgs.push_back(nullptr);

    int failures = 0;
    bool found = false;
    for (const TestClass& testClass : TestClasses) {
        if (chosen != nullptr && std::strcmp(chosen, testClass.name) != 0) continue;
        found = true;
        failures += testClass.run(qtestArgc, qtestArgs.data());
    }
    if (!found) {
        std::fprintf(stderr, "no test class named %s\n", chosen);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
