// What the window raises: control, menu, drop and close events, and the
// canvas the shell draws on, through MainWindow and through QtPlatform.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <atomic>
#include <thread>

#include "app/qt/canvas.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_platform.h"
#include "event_log.h"

namespace blokaro::test {

// QTest runs each private slot as a test function, except init, cleanup and names ending in _data,
// which it treats specially. A new test therefore needs its declaration here and no registration
// elsewhere.
class WindowEventsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well as before each plain test, so a state changed by one click
    // cannot influence the next row.
    void init() { tested_ = std::make_unique<LoggedWindow>(); }
    void cleanup() { tested_.reset(); }
    void mouseClickRaisesControlEvent_data();
    void mouseClickRaisesControlEvent();
    void keyboardRaisesControlEvents();
    void settingStatesInCodeRaisesNothing();
    void radioPairsAreSeparateGroups();
    void everyMenuItemRaisesItsCommand();
    void dropRaisesOneEventWithAllNames();
    void dragWithoutFilesIsRefused();
    void pageKeysAndTheWheelStepFrames();
    void statusLineSitsInTheStripBelowTheControls();
    void closingRaisesCloseEvent();
    void canvasWhiteUntilEachHalfIsDrawn();
    void platformWaitsForTheNextEvent();
    void platformHandsOutEventsInOrder();
    void platformReadsControlStates();
    void platformWakesForWhatBackgroundWorkPosts();

private:
    std::unique_ptr<LoggedWindow> tested_;  // a fresh one for every test function
};

// Each row gives a control number and the state expected after one click. The expected states
// depend on how a new window starts: check 3 starts ticked, so a click clears it, while check 4
// starts clear.
void WindowEventsTest::mouseClickRaisesControlEvent_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<bool>("onAfter");
    // This click changes no state but must still raise the event.
    QTest::newRow("radio 1, already selected") << 1 << true;
    QTest::newRow("radio 2") << 2 << true;
    QTest::newRow("check 3 cleared") << 3 << false;
    QTest::newRow("check 4 ticked") << 4 << true;
    QTest::newRow("radio 5, already selected") << 5 << true;
    QTest::newRow("radio 6") << 6 << true;
}

void WindowEventsTest::mouseClickRaisesControlEvent() {
    QFETCH(int, control);
    QFETCH(bool, onAfter);
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));
    QTest::mouseClick(window.button(Control{control}), Qt::LeftButton);
    // Comparing the whole list also catches surplus events. Clicking radio 2 switches its partner
    // off, and that side effect must not add a second entry.
    QCOMPARE(log.described(), QStringList{QStringLiteral("control %1").arg(control)});
    QCOMPARE(window.isControlOn(Control{control}), onAfter);
}

void WindowEventsTest::keyboardRaisesControlEvents() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    window.show();
    window.activateWindow();  // keyboard focus needs the active window
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.button(Control::TakeColoursCheck), Qt::Key_Space);
    QVERIFY(window.isControlOn(Control::TakeColoursCheck));
    // An arrow key moves the selection within the pair.
    window.button(Control::OverflowClampRadio)->setFocus();
    // The key goes to the radio that is selected now; Qt moves on to its neighbour. Only the newly
    // selected radio may report, so the log gains "control 6" and nothing for the one switched
    // off.
    QTest::keyClick(window.button(Control::OverflowClampRadio), Qt::Key_Down);
    QVERIFY(window.isControlOn(Control::OverflowAndRadio));
    QVERIFY(!window.isControlOn(Control::OverflowClampRadio));
    // The inner parentheses keep the comma between the strings from splitting the macro's
    // arguments.
    QCOMPARE(log.described(), (QStringList{"control 4", "control 6"}));
}

void WindowEventsTest::settingStatesInCodeRaisesNothing() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));
    for (const ControlRow& row : ControlRows) {
        if (!isButton(row.kind)) continue;
        // Together the two calls guarantee a real change for a check box: starting clear, both
        // change it; starting ticked, only toggle() does. Without that the test could pass simply
        // because nothing happened.
        window.button(row.control)->setChecked(true);
        window.button(row.control)->toggle();
    }
    // Delivers anything still queued, so an event raised late would be in the log before it is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(log.events.empty());
}

// Qt by default makes radio buttons with the same parent exclude each other. If all four fell into
// one group, choosing black and white would clear the overflow choice, so each click here is
// followed by a look at the other pair.
void WindowEventsTest::radioPairsAreSeparateGroups() {
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));
    QTest::mouseClick(window.button(Control::PictureBlackWhiteRadio), Qt::LeftButton);
    QVERIFY(!window.isControlOn(Control::PictureColourRadio));
    QVERIFY(window.isControlOn(Control::PictureBlackWhiteRadio));
    QVERIFY(window.isControlOn(Control::OverflowClampRadio));
    QVERIFY(!window.isControlOn(Control::OverflowAndRadio));

    QTest::mouseClick(window.button(Control::OverflowAndRadio), Qt::LeftButton);
    QVERIFY(!window.isControlOn(Control::OverflowClampRadio));
    QVERIFY(window.isControlOn(Control::OverflowAndRadio));
    QVERIFY(window.isControlOn(Control::PictureBlackWhiteRadio));
    // The check boxes are in neither group.
    QVERIFY(window.isControlOn(Control::AutoconvertCheck));

    // Clicking the selected radio again keeps it selected.
    QTest::mouseClick(window.button(Control::OverflowAndRadio), Qt::LeftButton);
    QVERIFY(window.isControlOn(Control::OverflowAndRadio));
}

void WindowEventsTest::everyMenuItemRaisesItsCommand() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QStringList expected;
    for (int command = 0; command < MenuCommandCount; ++command) {
        // trigger() works without a visible window, so this test shows none. Command numbers must
        // run from 0 without gaps, and comparing the full list catches a missing, doubled or
        // swapped command.
        window.action(MenuCommand{command})->trigger();
        expected << QStringLiteral("menu %1").arg(command);
    }
    QCOMPARE(log.described(), expected);
}

namespace {

// Sends a whole drag over the canvas and the drop; returns whether the drop was taken as a copy.
bool dragAndDrop(Canvas& canvas, const QMimeData& data, Qt::DropActions actions) {
    const QPoint at(100, 50);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the canvas has handled the event, so the answer can be read from the
    // event object straight away.
    QApplication::sendEvent(&canvas, &enter);
    const bool enterTaken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    // Move and drop are sent even when the enter was refused. A canvas that checked the data on
    // entry alone would then still raise a drop event, which the caller can find in the log.
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    const bool moveTaken = move.isAccepted() && move.dropAction() == Qt::CopyAction;
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &drop);
    const bool dropTaken = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return enterTaken && moveTaken && dropTaken;
}

}  // namespace

void WindowEventsTest::dropRaisesOneEventWithAllNames() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));

    // As a file manager sends it: names with a space, quotes and a byte that is not UTF-8.
    QMimeData raw;
    // Set as raw bytes, so that %E9 reaches the window exactly as written instead of passing
    // through QUrl first.
    raw.setData(QStringLiteral("text/uri-list"),
                "file:///tmp/my%20pic.scr\r\nfile:///tmp/%22it%27s%22.chk\r\nhttps://example.com/x.scr\r\n"
                "file:///tmp/caf%E9.scr\r\n");
    QVERIFY(dragAndDrop(window.canvas(), raw, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction));
    QCOMPARE(log.events.size(), std::size_t{1});
    // Points into the log's vector, so it is valid only until the log is cleared below.
    const auto* drop = std::get_if<DropEvent>(&log.events[0]);
    QVERIFY(drop != nullptr);
    // Escapes are decoded to single bytes: %20 to a space, %22 and %27 to the quotes, %E9 to the
    // byte E9. The web address is left out, and the three remaining names are joined by newlines
    // with none at the end.
    QCOMPARE(drop->names, std::string("/tmp/my pic.scr\n/tmp/\"it's\".chk\n/tmp/caf\xE9.scr"));

    // As another Qt program sends it.
    log.events.clear();
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one two.scr"))});
    QVERIFY(dragAndDrop(window.canvas(), urls, Qt::CopyAction));
    QCOMPARE(log.described(), QStringList{QStringLiteral("drop /tmp/one two.scr")});
}

// Page Down and Page Up from whichever control has the focus; the wheel over
// the canvas a step a notch, small turns adding up.
void WindowEventsTest::pageKeysAndTheWheelStepFrames() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.button(Control::AutoconvertCheck)->setFocus();
    QTest::keyClick(window.button(Control::AutoconvertCheck), Qt::Key_PageDown);
    QTest::keyClick(window.button(Control::AutoconvertCheck), Qt::Key_PageUp);
    // The page keys passed through a ticked check box and must leave it ticked.
    QVERIFY(window.isControlOn(Control::AutoconvertCheck));
    const QPoint middle(256, 96);
    // Qt gives wheel angles in eighths of a degree, so 120 is one notch of 15 degrees. A negative
    // value turns the wheel towards the user.
    const auto turn = [&](int eighths) {
        QWheelEvent wheel(middle, window.canvas().mapToGlobal(middle), QPoint(), QPoint(0, eighths), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&window.canvas(), &wheel);
    };
    turn(-120);
    // Half a notch raises nothing by itself; the second 60 completes 120 and gives one "frame -1".
    // The 40 after that stays short of a notch, so the log ends with four entries.
    turn(60);
    turn(60);
    turn(40);
    QCOMPARE(log.described(), (QStringList{"frame 1", "frame -1", "frame 1", "frame -1"}));
}

void WindowEventsTest::statusLineSitsInTheStripBelowTheControls() {
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));
    // geometry() is relative to the parent widget, so the comparisons below hold only while the
    // line sits directly in the central widget, in the same coordinates as the control boxes.
    const QRect line = window.statusLine().geometry();
    QVERIFY(line.top() >= 320);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the strict
    // comparison: a line ending flush with the edge still passes.
    QVERIFY(line.bottom() < window.centralWidget()->height());
    for (const ControlRow& row : ControlRows)
        QVERIFY(!line.intersects(QRect(row.box.x, row.box.y, row.box.width, row.box.height)));
    window.setStatusText("game.tzx: TZX tape, frame 1 of 2");
    QCOMPARE(window.statusLine().text(), QStringLiteral("game.tzx: TZX tape, frame 1 of 2"));
    // Measured in the line's own font, so a change of font or style can make this fail although
    // the text is the same.
    QVERIFY(window.statusLine().fontMetrics().horizontalAdvance(window.statusLine().text()) <= line.width());
}

void WindowEventsTest::dragWithoutFilesIsRefused() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));
    QMimeData text;
    // Reads like a file address but is offered as plain text, so it must be refused for its
    // format, whatever its content.
    text.setText(QStringLiteral("file:///tmp/a.scr"));
    QVERIFY(!dragAndDrop(window.canvas(), text, Qt::CopyAction));
    // Only web addresses: accepted as a drag, but no name to hand on.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/a.scr"))});
    // The answer is left unchecked because the drag may be accepted; what counts is that no event
    // follows.
    dragAndDrop(window.canvas(), web, Qt::CopyAction);
    // A source that only allows moving files is refused: files are copied.
    QMimeData moveOnly;
    moveOnly.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.scr"))});
    QVERIFY(!dragAndDrop(window.canvas(), moveOnly, Qt::MoveAction));
    // The log was not cleared in between, so this covers all three drags.
    QVERIFY(log.events.empty());
}

void WindowEventsTest::closingRaisesCloseEvent() {
    EventLog& log = tested_->log;
    MainWindow& window = tested_->window;
    QVERIFY(shownAndExposed(window));
    QVERIFY(window.close());
    // The window is a member of the fixture and has to outlive its closing: close() hides it, and
    // cleanup() destroys it.
    QVERIFY(!window.isVisible());
    QCOMPARE(log.described(), QStringList{QStringLiteral("close")});
}

namespace {

// Each pixel's colour tells its position: (10, 20) becomes red 10, green 20, blue 77. A shifted,
// mirrored or transposed copy therefore shows up, and the fixed blue keeps every pixel different
// from both black and white.
PreviewImage patternedPreview() {
    PreviewImage preview;
    for (int y = 0; y < PreviewImage::Height; ++y)
        for (int x = 0; x < PreviewImage::Width; ++x)
            preview.set(x, y, Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 77});
    return preview;
}

// Counts the pixels of the shown canvas, in the columns [from, to), that differ from what is expected there.
int mismatches(const QImage& shown, int from, int to, const std::function<QRgb(int, int)>& expected) {
    int count = 0;
    for (int y = 0; y < Canvas::Height; ++y)
        for (int x = from; x < to; ++x)
            if ((shown.pixel(x, y) & 0xFFFFFF) != (expected(x, y) & 0xFFFFFF)) ++count;
    return count;
}

}  // namespace

void WindowEventsTest::canvasWhiteUntilEachHalfIsDrawn() {
    QtPlatform platform;
    Canvas& canvas = platform.window().canvas();
    const auto white = [](int, int) { return qRgb(255, 255, 255); };
    // Takes canvas coordinates: a preview drawn at 256 puts its column 10 at canvas column 266,
    // and 266 % 256 gives 10 again.
    const auto pattern = [](int x, int y) { return qRgb(x % 256, y, 77); };
    // grab() paints the widget into a pixmap on the spot, so the platform's window need not be
    // shown.
    const auto shown = [&] { return canvas.grab().toImage(); };

    // Checked first because the pixel loops below rely on these dimensions.
    QCOMPARE(shown().size(), QSize(512, 192));
    QCOMPARE(mismatches(shown(), 0, 512, white), 0);

    const PreviewImage preview = patternedPreview();
    // The right half goes first, to prove that drawing one half leaves the other white.
    platform.drawOnCanvas(256, preview);
    QCOMPARE(mismatches(shown(), 256, 512, pattern), 0);
    QCOMPARE(mismatches(shown(), 0, 256, white), 0);

    platform.drawOnCanvas(0, PreviewImage{});  // a black preview
    QCOMPARE(mismatches(shown(), 0, 256, [](int, int) { return qRgb(0, 0, 0); }), 0);
    QCOMPARE(mismatches(shown(), 256, 512, pattern), 0);

    // A place off the canvas copies only what fits.
    platform.drawOnCanvas(384, PreviewImage{});
    QCOMPARE(mismatches(shown(), 256, 384, pattern), 0);
    QCOMPARE(mismatches(shown(), 384, 512, [](int, int) { return qRgb(0, 0, 0); }), 0);
    // These two lie wholly outside, the first covering -1000 to -745. Such places are allowed and
    // copy nothing, so the left half stays black.
    platform.drawOnCanvas(-1000, preview);
    platform.drawOnCanvas(1000, preview);
    QCOMPARE(mismatches(shown(), 0, 256, [](int, int) { return qRgb(0, 0, 0); }), 0);
}

void WindowEventsTest::platformWakesForWhatBackgroundWorkPosts() {
    QtPlatform platform;
    platform.show();
    QVERIFY(QTest::qWaitForWindowExposed(&platform.window()));
    // Posted from the work's own thread, in order, while the wait runs the toolkit.
    const std::thread::id shell = std::this_thread::get_id();
    // Atomic because the background thread writes it and the test thread reads it.
    std::atomic<bool> elsewhere{false};
    platform.startBackground([&] {
        elsewhere = std::this_thread::get_id() != shell;
        platform.post(ClipFramesEvent{7});
        platform.post(ClipFramesEvent{8});
    });
    QCOMPARE(describe(platform.waitForEvent()), QStringLiteral("clip frames 7"));
    QCOMPARE(describe(platform.waitForEvent()), QStringLiteral("clip frames 8"));
    // Can be read by now: the work sets the flag before its first post, and both posts have
    // arrived.
    QVERIFY(elsewhere);
    // Work started later still runs after the first has ended (and is joined).
    platform.startBackground([&] { platform.post(ClipFramesEvent{9}); });
    QCOMPARE(describe(platform.waitForEvent()), QStringLiteral("clip frames 9"));
}

void WindowEventsTest::platformWaitsForTheNextEvent() {
    QtPlatform platform;
    platform.show();
    QVERIFY(QTest::qWaitForWindowExposed(&platform.window()));
    // Nothing is pending: the wait has to run the toolkit until the click arrives.
    QTimer::singleShot(20, &platform.window(),
                       [&] { QTest::mouseClick(platform.window().button(Control::TakeColoursCheck), Qt::LeftButton); });
    QCOMPARE(describe(platform.waitForEvent()), QStringLiteral("control 4"));
}

void WindowEventsTest::platformHandsOutEventsInOrder() {
    QtPlatform platform;
    platform.show();
    MainWindow& window = platform.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.scr")), QUrl::fromLocalFile(QStringLiteral("/tmp/b"))});
    // All four actions happen inside one callback, during the first wait. That wait returns just
    // one event, so the platform has to keep the others and give them to the later calls in the
    // same order.
    QTimer::singleShot(0, &window, [&] {
        QTest::mouseClick(window.button(Control::OverflowAndRadio), Qt::LeftButton);
        window.action(MenuCommand::OpenPicture)->trigger();
        dragAndDrop(window.canvas(), data, Qt::CopyAction);
        window.close();
    });
    // A loop like the shell's: take events until the window is closed.
    QStringList seen;
    for (;;) {
        const Event event = platform.waitForEvent();
        seen << describe(event);
        // The loop's only way out, so a lost close event makes the test hang instead of failing a
        // comparison.
        if (std::holds_alternative<CloseEvent>(event)) break;
    }
    QCOMPARE(seen, (QStringList{"control 6", "menu 8", "drop /tmp/a.scr\n/tmp/b", "close"}));
}

void WindowEventsTest::platformReadsControlStates() {
    QtPlatform platform;
    // These six checks fix the states a new window starts with, which the click tests above build
    // on.
    QVERIFY(platform.isControlOn(Control::PictureColourRadio));
    QVERIFY(!platform.isControlOn(Control::PictureBlackWhiteRadio));
    QVERIFY(platform.isControlOn(Control::AutoconvertCheck));
    QVERIFY(!platform.isControlOn(Control::TakeColoursCheck));
    QVERIFY(platform.isControlOn(Control::OverflowClampRadio));
    QVERIFY(!platform.isControlOn(Control::OverflowAndRadio));
    // Setting a state in code raises no event and nothing waits here, so the new values must come
    // from the buttons themselves. Selecting one radio also has to show its partner as off.
    platform.window().button(Control::PictureBlackWhiteRadio)->setChecked(true);
    platform.window().button(Control::AutoconvertCheck)->setChecked(false);
    QVERIFY(!platform.isControlOn(Control::PictureColourRadio));
    QVERIFY(platform.isControlOn(Control::PictureBlackWhiteRadio));
    QVERIFY(!platform.isControlOn(Control::AutoconvertCheck));
}

// main has already removed the class name from the arguments; left in, QTest would take it for the
// name of a test function. The result is the failure count, which main adds up over the classes.
int runWindowEventsTests(int argc, char** argv) {
    WindowEventsTest test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace blokaro::test

#include "window_events_test.moc"
