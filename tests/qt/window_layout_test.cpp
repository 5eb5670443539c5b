// What the window shows: title, frame, controls, fonts and the menu tree.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "app/qt/canvas.h"
#include "app/qt/main_window.h"
#include "event_log.h"

namespace blokaro::test {

// Each test drives a real MainWindow held in tested_. Since Q_OBJECT stands in a .cpp file, the
// generated .moc has to be included at its end, or the class would not link. A slot whose name
// ends in _data fills the table for the test it is named after.
class WindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each row of a data-driven test as well, so no window
    // state passes from one row to the next.
    void init() { tested_ = std::make_unique<LoggedWindow>(); }
    void cleanup() { tested_.reset(); }
    void titleSizeAndFrame();
    void centredOnScreen();
    void centredStartPerAxis_data();
    void centredStartPerAxis();
    void controls_data();
    void controls();
    void framesAndCanvas();
    void labelsFitTheirBoxes_data();
    void labelsFitTheirBoxes();
    void menuTree();

private:
    std::unique_ptr<LoggedWindow> tested_;  // a fresh one for every test function
};

void WindowLayoutTest::titleSizeAndFrame() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Blokaro 4x4"));
    const Qt::WindowFlags flags = window.windowFlags();
    // CustomizeWindowHint turns off the default title bar hints, so the wanted ones have to be set
    // one by one.
    for (Qt::WindowType wanted : {Qt::Window, Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                  Qt::CustomizeWindowHint})
        QVERIFY(flags.testFlag(wanted));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The menu bar lies inside the fixed 512 x 384 client area, the controls below it.
    QCOMPARE(window.size(), QSize(512, 384));
    QCOMPARE(window.minimumSize(), QSize(512, 384));
    QCOMPARE(window.maximumSize(), QSize(512, 384));
    // A native menu bar would be drawn outside the window and take no room in it, which would make
    // the geometry checks below meaningless.
    QVERIFY(!window.menuBar()->isNativeMenuBar());
    const QRect bar = window.menuBar()->geometry();
    QCOMPARE(bar.topLeft(), QPoint(0, 0));
    QVERIFY(bar.height() > 0);
    const QRect area = window.centralWidget()->geometry();
    // The central widget gets the full width and the height the bar leaves: with a bar 22 pixels
    // high it is QRect(0, 22, 512, 362).
    QCOMPARE(area, QRect(0, bar.height(), 512, 384 - bar.height()));
    QVERIFY(area.height() >= 320);  // every control ends above y = 320
    QVERIFY(log.events.empty());
}

void WindowLayoutTest::centredOnScreen() {
    MainWindow& window = tested_->window;
    window.showCentred();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frame is centred, not the inner area. The off-screen platform draws
    // a frame too, known only once the window is shown, as on a desktop.
    QTRY_VERIFY(window.frameGeometry().size() != window.size());
    const QSize frame = window.frameGeometry().size();
    QVERIFY(frame.width() > 512 && frame.height() > 384);
    // The whole screen counts, not the area left by panels. Its origin is added because on a
    // second monitor it need not be (0, 0).
    const QRect screen = window.screen()->geometry();
    const QPoint centred(screen.x() + centredStart(screen.width(), frame.width()),
                         screen.y() + centredStart(screen.height(), frame.height()));
    // The platform may carry out the move after the call has returned, so the position is polled.
    QTRY_COMPARE(window.frameGeometry().topLeft(), centred);
    // For a top-level window pos() includes the frame, so it equals the frame's corner and not
    // that of the client area.
    QCOMPARE(window.pos(), centred);
    QCOMPARE(window.size(), QSize(512, 384));
}

// The start is half the free space, rounded down and not below 0: 1920 - 512 = 1408 gives 704,
// 1025 - 512 = 513 gives 256, and for 300 - 384 = -84 it stays 0, which keeps the top left corner
// on the screen.
void WindowLayoutTest::centredStartPerAxis_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("start");
    QTest::newRow("wide screen") << 1920 << 512 << 704;
    QTest::newRow("odd remainder") << 1025 << 512 << 256;
    QTest::newRow("exact fit") << 384 << 384 << 0;
    QTest::newRow("screen smaller") << 300 << 384 << 0;
}

void WindowLayoutTest::centredStartPerAxis() {
    QFETCH(int, screen);
    QFETCH(int, window);
    QFETCH(int, start);
    QCOMPARE(centredStart(screen, window), start);
}

// The column types must match the QFETCH types in controls(). A char literal streamed into a row
// is stored as a QString, so it fits the label column.
void WindowLayoutTest::controls_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("isRadio");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<bool>("on");
    // Radio buttons 1 and 2 form one pair, 5 and 6 another, the first of each being on. All four
    // share a parent, where Qt makes radio buttons exclusive by default, so 1 and 5 can both be on
    // only if the pairs are grouped apart.
    QTest::newRow("1") << 1 << true << "Picture color" << QRect(258, 208, 150, 20) << true;
    QTest::newRow("2") << 2 << true << "Picture black-white" << QRect(258, 228, 150, 20) << false;
    QTest::newRow("3") << 3 << false << "Autoconvert from picture" << QRect(0, 192, 150, 20) << true;
    QTest::newRow("4") << 4 << false << "Take Colors from attributes" << QRect(0, 212, 150, 20) << false;
    QTest::newRow("5") << 5 << true << "If overflow replace color to 15" << QRect(256, 272, 160, 20) << true;
    QTest::newRow("6") << 6 << true << "If overflow color AND 15" << QRect(256, 292, 160, 20) << false;
}

void WindowLayoutTest::controls() {
    QFETCH(int, control);
    QFETCH(bool, isRadio);
    QFETCH(QString, label);
    QFETCH(QRect, box);
    QFETCH(bool, on);
    MainWindow& window = tested_->window;
    window.showCentred();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAbstractButton* button = window.button(Control{control});
    QVERIFY(button != nullptr);
    QCOMPARE(qobject_cast<QRadioButton*>(button) != nullptr, isRadio);
    QCOMPARE(qobject_cast<QCheckBox*>(button) != nullptr, !isRadio);
    QCOMPARE(button->text(), label);
    // The parent is the central widget and not a group box, although button 1 at (258, 208) lies
    // within the frame at (256, 192). The boxes are thus measured from below the menu bar.
    QCOMPARE(button->parentWidget(), window.centralWidget());
    QCOMPARE(button->geometry(), box);
    QCOMPARE(button->isChecked(), on);
    QCOMPARE(window.isControlOn(Control{control}), on);
    QVERIFY(button->isEnabled());
}

// The window is not shown here, so titles and geometry must be in place as soon as it is built.
void WindowLayoutTest::framesAndCanvas() {
    MainWindow& window = tested_->window;
    QCOMPARE(window.frame(Control::PreviewColourFrame)->title(), QStringLiteral("Preview color"));
    QCOMPARE(window.frame(Control::PreviewColourFrame)->geometry(), QRect(256, 192, 200, 60));
    QCOMPARE(window.frame(Control::ConversionFrame)->title(), QStringLiteral("Conversion"));
    QCOMPARE(window.frame(Control::ConversionFrame)->geometry(), QRect(256, 260, 200, 60));
    QCOMPARE(window.canvas().parentWidget(), window.centralWidget());
    QCOMPARE(window.canvas().geometry(), QRect(0, 0, 512, 192));
    QVERIFY(window.canvas().acceptDrops());
    for (int control : {0, 7, 8, ControlCount, -1}) {  // the canvas, the frames, no control
        QVERIFY(window.button(Control{control}) == nullptr);
        QVERIFY(!window.isControlOn(Control{control}));
    }
}

// The rows come from the ControlRows table itself, so a button added there is tested without a
// change here. Rows without a button are left out, since the test dereferences what button()
// returns.
void WindowLayoutTest::labelsFitTheirBoxes_data() {
    QTest::addColumn<int>("control");
    for (const ControlRow& row : ControlRows)
        if (isButton(row.kind))
            QTest::newRow(qPrintable(QString::number(numberOf(row.control)))) << numberOf(row.control);
}

void WindowLayoutTest::labelsFitTheirBoxes() {
    QFETCH(int, control);
    MainWindow& window = tested_->window;
    const QAbstractButton* button = window.button(Control{control});
    const QStyle* style = button->style();
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    const int indicator =
        style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, button);
    const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                           nullptr, button);
    const QFontMetrics metrics(button->font());
    // Adds up what is drawn side by side: in a box 150 wide, an indicator of 13 and a spacing of 6
    // would leave 131 pixels for the text.
    QVERIFY2(indicator + spacing + metrics.horizontalAdvance(button->text()) <= button->width(),
             qPrintable(button->text()));
    QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
    QVERIFY(metrics.height() <= button->height());
    // Readable, not shrunk to nothing.
    QVERIFY(button->font().pixelSize() >= 9);

    for (Control frame : {Control::PreviewColourFrame, Control::ConversionFrame}) {
        const QGroupBox* box = window.frame(frame);
        QCOMPARE(box->font(), button->font());
        // The 20 spare pixels leave a title at most 180 of the frame's 200.
        QVERIFY(QFontMetrics(box->font()).horizontalAdvance(box->title()) + 20 <= box->width());
    }
}

namespace {

// One line per menu entry: "Title/Entry #command", "Title/-" for a separator,
// "Title/Submenu >" for a submenu followed by its own entries.
void describeMenu(const QMenu& menu, const QString& prefix, QStringList& lines, const MainWindow& window) {
    for (QAction* action : menu.actions()) {
        // Plain items: enabled, no check mark, no shortcut.
        QVERIFY(action->isEnabled());
        QVERIFY(!action->isCheckable());
        QVERIFY(action->shortcuts().isEmpty());
        if (action->isSeparator()) {
            lines << prefix + QStringLiteral("-");
        } else if (const QMenu* sub = action->menu()) {
            lines << prefix + action->text() + QStringLiteral(" >");
            QVERIFY(sub->isEnabled());
            // The prefix grows with the depth: under "Chunk/" the entry "Save chunk as" passes on
            // "Chunk/Save chunk as/", and its entries follow its own line at once.
            describeMenu(*sub, prefix + action->text() + QStringLiteral("/"), lines, window);
        } else {
            // The command is found by comparing pointers with the window's actions. An entry that
            // belongs to no command is written as #-1 and so fails the comparison in menuTree().
            int command = -1;
            for (int c = 0; c < MenuCommandCount; ++c)
                if (window.action(MenuCommand{c}) == action) command = c;
            lines << prefix + action->text() + QStringLiteral(" #") + QString::number(command);
        }
    }
}

}  // namespace

void WindowLayoutTest::menuTree() {
    MainWindow& window = tested_->window;
    QStringList lines;
    for (QAction* title : window.menuBar()->actions()) {
        QVERIFY(title->menu() != nullptr);
        QVERIFY(title->isEnabled());
        lines << title->text();
        describeMenu(*title->menu(), title->text() + QStringLiteral("/"), lines, window);
    }
    // Commands are numbered 0 to 17 in the order they appear. Texts are compared as set, so a
    // mnemonic "&" or a changed order of entries fails too.
    const QStringList expected{
        "Chunk",
        "Chunk/Open #0",
        "Chunk/-",
        "Chunk/Invert #1",
        "Chunk/Swap L<>R #2",
        "Chunk/-",
        "Chunk/Save chunk as >",
        "Chunk/Save chunk as/chunk 64x48(*.chk) #3",
        "Chunk/Save chunk as/ZX Screen(*.scr) #4",
        "Chunk/Save chunk as/Bitmap(*.bmp) #5",
        "Chunk/Save chunk as/JPEG(*.jpg) #6",
        "Chunk/Save chunk as/PNG(*.png) #7",
        "Picture",
        "Picture/Open.. #8",
        "Picture/Invert data #9",
        "Picture/Invert data and attributes #10",
        "Picture/Optimize #11",
        "Picture/Split data and attributes #12",
        "Picture/Save picture as >",
        "Picture/Save picture as/ZX Screen(*.scr) #13",
        "Picture/Save picture as/Bitmap(*.bmp) #14",
        "Picture/Save picture as/JPEG(*.jpg) #15",
        "Picture/Save picture as/PNG(*.png) #16",
        "Picture/Save picture as/GIF+flash(*.gif) #17",
    };
    QCOMPARE(lines, expected);
}

// qExec returns 0 when no test fails. A QApplication must exist before this is called, since the
// tests create widgets.
int runWindowLayoutTests(int argc, char** argv) {
    WindowLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace blokaro::test

#include "window_layout_test.moc"
