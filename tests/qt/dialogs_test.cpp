// The modal dialogs, driven from inside their own event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/qt/file_dialogs.h"
#include "app/qt/qt_platform.h"

namespace blokaro::test {

namespace {

// Each step of a test acts on the next modal dialog to come up: one that no
// step has seen before, so a dialog still closing from the step before never
// takes the action meant for the next. A dialog that stays up with no step
// acting on it, or a step that no dialog comes for, is noted as a failure of
// the test function, with what was on screen, and the dialog closed, so that
// the test fails within seconds instead of waiting in its event loop.
constexpr char SeenByAStep[] = "blokaroSeenByAStep";
constexpr int SecondsForADialogToComeUp = 10;
constexpr int SecondsADialogMayStayUnattended = 5;

QString describe(const QWidget* widget) {
    if (widget == nullptr) return QStringLiteral("no dialog");
    QString text = QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), widget->windowTitle());
    if (const auto* box = qobject_cast<const QMessageBox*>(widget))
        text += QStringLiteral(" saying \"%1\"").arg(box->text());
    if (const auto* dialog = qobject_cast<const QFileDialog*>(widget)) {
        text += QStringLiteral(" in %1").arg(dialog->directory().absolutePath());
        if (const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            text += QStringLiteral(" with the name \"%1\"").arg(name->text());
    }
    return text;
}

class DialogSteps {
public:
    static DialogSteps& instance() {
        static DialogSteps steps;
        return steps;
    }

    // Runs `act` on the next new modal dialog; `act` is expected to close it.
    void next(std::function<void(QWidget*)> act) {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QElapsedTimer waited;
        waited.start();
        QObject::connect(timer, &QTimer::timeout, [this, timer, waited, act = std::move(act)] {
            QWidget* modal = QApplication::activeModalWidget();
            const bool fresh = modal != nullptr && modal->isVisible() && !modal->property(SeenByAStep).toBool();
            if (!fresh && waited.elapsed() < SecondsForADialogToComeUp * 1000) return;
            timer->stop();
            timer->deleteLater();
            if (!fresh) {
                fail(QStringLiteral("no new dialog came up for a step within %1 s; on screen: %2")
                         .arg(SecondsForADialogToComeUp)
                         .arg(describe(modal)));
                return;
            }
            modal->setProperty(SeenByAStep, true);
            ++acting_;
            act(modal);
            --acting_;
            attended_.restart();
        });
        timer->start();
        pending_ << timer;
    }

    // What went wrong since the last call. Steps still waiting then had no
    // dialog to act on; they are dropped, so none acts in a later test.
    QStringList takeFailures() {
        for (const QPointer<QTimer>& step : pending_) {
            if (step == nullptr || !step->isActive()) continue;
            step->stop();
            step->deleteLater();
            fail(QStringLiteral("a step was still waiting for its dialog when the test ended"));
        }
        pending_.clear();
        QStringList failures = failures_;
        failures_.clear();
        return failures;
    }

private:
    DialogSteps() {
        attended_.start();
        watch_.setInterval(100);
        QObject::connect(&watch_, &QTimer::timeout, [this] { closeAnUnattendedDialog(); });
        watch_.start();
    }

    void closeAnUnattendedDialog() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != watched_ || modal == nullptr || acting_ > 0) {
            watched_ = modal;
            attended_.restart();
            return;
        }
        if (attended_.elapsed() < SecondsADialogMayStayUnattended * 1000) return;
        fail(QStringLiteral("a dialog stayed up %1 s with no step closing it: %2")
                 .arg(SecondsADialogMayStayUnattended)
                 .arg(describe(modal)));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        attended_.restart();
    }

    void fail(const QString& failure) {
        qWarning().noquote() << failure;
        failures_ << failure;
    }

    QTimer watch_;
    QList<QPointer<QTimer>> pending_;
    QPointer<QWidget> watched_;
    QElapsedTimer attended_;
    int acting_ = 0;
    QStringList failures_;
};

void whenModalShown(std::function<void(QWidget*)> act) { DialogSteps::instance().next(std::move(act)); }

// Puts a name into the dialog's name field as the user's choice. Qt leaves a
// focused field as the user typed it, so the focus goes first: whether the
// field has it yet depends on when the window system activated the dialog.
void chooseName(QFileDialog* dialog, const QString& name) {
    if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) field->clearFocus();
    dialog->selectFile(name);
}

// Holds copies taken while the dialog is up, so that the checks can run after it has closed. A
// failing QCOMPARE inside the handler would return from it early and leave the dialog open.
struct SeenDialog {
    QString title;
    QStringList nameFilters;
    // Taken from the dialog's file system model, so it tells which patterns really filter the
    // list, whatever the label says.
    QStringList listedPatterns;
    QString folder;
    QString proposedName;  // what the name field shows
    QFileDialog::AcceptMode acceptMode{};
    QFileDialog::FileMode fileMode{};
    QFileDialog::Options options{};
    QString defaultSuffix;
    // Written only when a missing-folder choice is given. A SeenDialog used for a second dialog
    // keeps the earlier value.
    bool stayedOpenForMissingFolder = false;
};

// Looks at the file dialog, then types `choice` into it (empty: cancel).
void inspectFileDialog(SeenDialog& seen, const QString& choice, const QString& missingFolderChoice = {}) {
    whenModalShown([&seen, choice, missingFolderChoice](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        seen.title = dialog->windowTitle();
        seen.nameFilters = dialog->nameFilters();
        if (const auto* model = dialog->findChild<QFileSystemModel*>()) seen.listedPatterns = model->nameFilters();
        seen.folder = dialog->directory().absolutePath();
        const auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen.proposedName = nameField != nullptr ? nameField->text() : QStringLiteral("<no name field>");
        seen.acceptMode = dialog->acceptMode();
        seen.fileMode = dialog->fileMode();
        seen.options = dialog->options();
        seen.defaultSuffix = dialog->defaultSuffix();
        if (!missingFolderChoice.isEmpty()) {
            chooseName(dialog, missingFolderChoice);
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
            seen.stayedOpenForMissingFolder = dialog->isVisible();
        }
        if (choice.isEmpty()) {
            dialog->reject();
        } else {
            chooseName(dialog, choice);
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        }
    });
}

// A failed QVERIFY leaves just this helper; the failure is recorded, but the calling test goes on.
void createFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The platform calls take and return names as file-system bytes, so paths are encoded before they
// are compared.
std::string bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void openFilterKeepsTheLabel();
    void openDialog();
    void openDialogCancelled();
    void saveDialog();
    void saveDialogWithoutInitialPath();
    void filterWithSeveralPatternsListsThemAll();
    void proposedNameKeepsItsBytes();
    void messageBox();
    void cleanupTestCase();

private:
    QTemporaryDir folder_;
    QTemporaryDir workingFolder_;  // Qt's default folder for a dialog without one: kept small and the same
    QString previousWorkingFolder_;
};

void DialogsTest::initTestCase() {
    QVERIFY(workingFolder_.isValid());
    previousWorkingFolder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder_.path()));
}

void DialogsTest::cleanup() {
    const QStringList failures = DialogSteps::instance().takeFailures();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void DialogsTest::openFilterKeepsTheLabel() {
    QCOMPARE(openFilterEntry("Chunk Files(*.chk)", "*.chk"), std::string("Chunk Files(*.chk)"));
    QCOMPARE(openFilterEntry("ZX Screen Files(*.scr)", "*.scr"), std::string("ZX Screen Files(*.scr)"));
    // Qt reads the patterns from the parentheses, so a label without them gets them appended.
    QCOMPARE(openFilterEntry("Screens", "*.scr"), std::string("Screens (*.scr)"));
}

void DialogsTest::openDialog() {
    QVERIFY(folder_.isValid());
    const QString dir = folder_.path();
    createFile(dir + "/a.chk");
    // Remembered because browsing folders in a dialog must not move the working directory of the
    // process.
    const QString cwd = QDir::currentPath();
    QtPlatform platform;

    SeenDialog seen;
    // The first attempt, in a folder that does not exist, must leave the dialog open; a.chk then
    // closes it.
    inspectFileDialog(seen, dir + "/a.chk", dir + "/missing/x.chk");
    const std::string chosen =
        platform.openFileDialog("Please choose file to load", bytes(dir) + "/", "Chunk Files(*.chk)", "*.chk");
    QCOMPARE(chosen, bytes(dir + "/a.chk"));
    QCOMPARE(seen.title, QStringLiteral("Please choose file to load"));
    QCOMPARE(seen.nameFilters, QStringList{"Chunk Files(*.chk)"});
    QCOMPARE(seen.listedPatterns, QStringList{"*.chk"});
    QCOMPARE(seen.folder, dir);
    // The initial path ends in a slash, so it gives a folder and no name.
    QCOMPARE(seen.proposedName, QString());
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
    QVERIFY(seen.options.testFlag(QFileDialog::DontUseNativeDialog));
    QVERIFY(seen.stayedOpenForMissingFolder);
    QCOMPARE(QDir::currentPath(), cwd);

    // The chosen file need not exist; its folder must.
    inspectFileDialog(seen, dir + "/new.scr");
    QCOMPARE(platform.openFileDialog("t", bytes(dir) + "/", "ZX Screen Files(*.scr)", "*.scr"),
             bytes(dir + "/new.scr"));
    QCOMPARE(seen.listedPatterns, QStringList{"*.scr"});
}

void DialogsTest::openDialogCancelled() {
    QtPlatform platform;
    SeenDialog seen;
    inspectFileDialog(seen, QString());
    QCOMPARE(platform.openFileDialog("t", bytes(folder_.path()) + "/", "Chunk Files(*.chk)", "*.chk"), std::string());
    // An empty result alone would not prove that a dialog came up; the recorded title does.
    QCOMPARE(seen.title, QStringLiteral("t"));
}

void DialogsTest::saveDialog() {
    const QString dir = folder_.path();
    createFile(dir + "/existing.bmp");
    const QString cwd = QDir::currentPath();
    QtPlatform platform;

    // Replacing an existing file asks nothing: the dialog closes at once.
    SeenDialog seen;
    inspectFileDialog(seen, dir + "/existing.bmp", dir + "/missing/x.bmp");
    QCOMPARE(platform.saveFileDialog("Please choose file to Save", bytes(dir) + "/pic.scr", "BMP(*.bmp)"),
             bytes(dir + "/existing.bmp"));
    QCOMPARE(seen.title, QStringLiteral("Please choose file to Save"));
    QCOMPARE(seen.nameFilters, QStringList{"BMP(*.bmp)"});
    QCOMPARE(seen.listedPatterns, QStringList{"*.bmp"});  // Qt reads the pattern out of the label
    // The initial path comes apart into the folder shown and the proposed name pic.scr.
    QCOMPARE(seen.folder, dir);
    QCOMPARE(seen.proposedName, QStringLiteral("pic.scr"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    // With a confirmation, accept() would wait on a question that nobody answers, as the helper's
    // timer has stopped by then.
    QVERIFY(seen.options.testFlag(QFileDialog::DontConfirmOverwrite));
    QVERIFY(seen.options.testFlag(QFileDialog::DontUseNativeDialog));
    // A default suffix would turn the name "plain", typed below, into "plain.gif".
    QVERIFY(seen.defaultSuffix.isEmpty());
    QVERIFY(seen.stayedOpenForMissingFolder);
    QCOMPARE(QDir::currentPath(), cwd);

    // No extension is added to a typed name.
    inspectFileDialog(seen, dir + "/plain");
    QCOMPARE(platform.saveFileDialog("t", bytes(dir) + "/pic.scr", "GIF(*.gif)"), bytes(dir + "/plain"));

    // Cancelling must give an empty string, not the proposed pic.scr.
    inspectFileDialog(seen, QString());
    QCOMPARE(platform.saveFileDialog("t", bytes(dir) + "/pic.scr", "GIF(*.gif)"), std::string());
}

void DialogsTest::saveDialogWithoutInitialPath() {
    QtPlatform platform;
    SeenDialog seen;
    inspectFileDialog(seen, QString());
    QCOMPARE(platform.saveFileDialog("t", "", "Chunk64x48(*.chk)"), std::string());
    // Qt's default folder: the working directory or the one visited last.
    QVERIFY(QDir(seen.folder).exists());
    QCOMPARE(seen.proposedName, QString());
    QCOMPARE(seen.nameFilters, QStringList{"Chunk64x48(*.chk)"});
}

void DialogsTest::filterWithSeveralPatternsListsThemAll() {
    // Separators between patterns become the spaces Qt expects, but only inside the parentheses:
    // the comma in the label "a,b" stays, and so does one in a text without parentheses.
    QCOMPARE(qtNameFilter("Data and attributes(*.dat,*.atr)"), std::string("Data and attributes(*.dat *.atr)"));
    QCOMPARE(qtNameFilter("BMP(*.bmp)"), std::string("BMP(*.bmp)"));
    QCOMPARE(qtNameFilter("a,b(*.x;*.y)"), std::string("a,b(*.x *.y)"));
    QCOMPARE(qtNameFilter("no patterns, here"), std::string("no patterns, here"));

    // A folder of its own, so that files left by other tests cannot turn up in the list.
    const QString dir = folder_.path() + "/split";
    QVERIFY(QDir().mkpath(dir));
    for (const char* name : {"a.dat", "b.atr", "c.scr", "d.txt"}) createFile(dir + "/" + name);
    QString shownFilter;
    QStringList listed;
    whenModalShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        const auto* combo = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        const auto* view = modal->findChild<QListView*>(QStringLiteral("listView"));
        if (dialog == nullptr || combo == nullptr || view == nullptr) {
            modal->close();
            return;
        }
        shownFilter = combo->currentText();
        // Reads the rows anew on each call, because the model fills while the dialog is up.
        // Sorting makes the comparison independent of the view's order.
        const auto names = [view] {
            QStringList found;
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row)
                found << view->model()->index(row, 0, root).data().toString();
            found.sort();
            return found;
        };
        // The folder is read in the background; a wrong filter shows up below as a wrong list.
        (void)QTest::qWaitFor([&] { return names().size() >= 2; }, 5000);
        // The wait above ends at the second row. The extra time lets an unwanted third one, such
        // as c.scr, arrive and be noticed.
        QTest::qWait(50);
        listed = names();
        dialog->reject();
    });
    // Blocks until the handler rejects the dialog, so the locals that the handler refers to are
    // still alive when it runs.
    runSaveFileDialog(nullptr, "Please choose file to Save", bytes(dir) + "/pic", "Data and attributes(*.dat,*.atr)");
    // The user sees the label with its comma, although the patterns were split for Qt.
    QCOMPARE(shownFilter, QStringLiteral("Data and attributes(*.dat,*.atr)"));
    QCOMPARE(listed, (QStringList{"a.dat", "b.atr"}));
}

void DialogsTest::messageBox() {
    QtPlatform platform;
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    // Starts as a non-null marker that is never dereferenced, so a null at the end shows that the
    // handler ran and found no parent.
    QWidget* owner = reinterpret_cast<QWidget*>(1);
    qsizetype buttons = 0;
    bool modal = false;
    whenModalShown([&](QWidget* modalWidget) {
        auto* box = qobject_cast<QMessageBox*>(modalWidget);
        if (box == nullptr) {
            modalWidget->close();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        owner = box->parentWidget();
        buttons = box->buttons().size();
        modal = box->isModal();
        // The click closes the box, so it comes after all the readings.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    });
    platform.showMessage("Error", "<b>File not found</b>\n/tmp/x.scr");
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text, QStringLiteral("<b>File not found</b>\n/tmp/x.scr"));
    // With Qt's automatic format the <b> tags could be taken as markup and vanish from a message.
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(owner == nullptr);
    QCOMPARE(buttons, qsizetype{1});
    QVERIFY(modal);
}

void DialogsTest::proposedNameKeepsItsBytes() {
    const std::string initial = bytes(folder_.path()) + "/caf\xe9 \xff.scr";
    whenModalShown([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });  // OK on the proposed name
    QCOMPARE(runSaveFileDialog(nullptr, "Please choose file to Save", initial, "ZX Screen(*.scr)"), initial);

    whenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) return;
        chooseName(dialog, QStringLiteral("other.scr"));
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(runSaveFileDialog(nullptr, "Please choose file to Save", initial, "ZX Screen(*.scr)"),
             bytes(folder_.path()) + "/other.scr");
}

void DialogsTest::cleanupTestCase() {
    QDir::setCurrent(previousWorkingFolder_);
    // The dialogs ran and are gone; they left no history file behind.
    const QDir configHome(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")));
    QVERIFY(configHome.exists());
    QCOMPARE(configHome.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Returns QTest's result, zero when all passed, which main() adds to its count of failures.
int runDialogsTests(int argc, char** argv) {
    DialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace blokaro::test

#include "dialogs_test.moc"
