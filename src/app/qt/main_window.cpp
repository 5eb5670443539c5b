#include "app/qt/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QRadioButton>
#include <QScreen>
#include <map>

#include "app/qt/canvas.h"
#include "app/qt/control_font.h"

namespace blokaro {

namespace {

// Labels are shown literally: a '&' must not turn into a mnemonic.
QString literal(const char* label) { return QString::fromUtf8(label).replace(u'&', QStringLiteral("&&")); }

QRect rectOf(const Box& box) { return {box.x, box.y, box.width, box.height}; }

// The frame line runs through the middle of the title, as on a classic
// desktop, so the radio buttons placed close below the title lie inside it.
constexpr const char* FrameStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }";

}  // namespace

int centredStart(int screenLength, int windowLength) {
    return windowLength > screenLength ? 0 : (screenLength - windowLength) / 2;
}

MainWindow::MainWindow(EventSink sink)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint),
      sink_(std::move(sink)) {
    setWindowTitle(QString::fromUtf8(WindowTitle));
    setFixedSize(ClientWidth, ClientHeight);
    createMenus();
    createControls();
    fitControlFont();
    wireEvents();  // after the initial states, so setting them raises nothing
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    // Everything sits directly on the central widget at its own position, in
    // the order of the table, so the frames are drawn behind their radios.
    auto* area = new QWidget(this);
    setCentralWidget(area);

    // All radios share one parent, so each pair needs its own exclusive
    // group, in place before any of them is selected.
    std::map<Control, QButtonGroup*> groups;
    for (const ControlRow& row : ControlRows) {
        QWidget* widget = nullptr;
        switch (row.kind) {
        case ControlKind::Canvas:
            widget = canvas_ = new Canvas(area);
            break;
        case ControlKind::Frame: {
            auto* frame = new QGroupBox(literal(row.label), area);
            frame->setStyleSheet(QString::fromLatin1(FrameStyle));
            widget = frames_[indexOf(row.control)] = frame;
            break;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(literal(row.label), area);
            QButtonGroup*& group = groups[row.group];
            if (group == nullptr) group = new QButtonGroup(this);
            group->addButton(radio, numberOf(row.control));
            widget = buttons_[indexOf(row.control)] = radio;
            break;
        }
        case ControlKind::Check:
            widget = buttons_[indexOf(row.control)] = new QCheckBox(literal(row.label), area);
            break;
        }
        widget->setGeometry(rectOf(row.box));
        if (row.initiallyOn) buttons_[indexOf(row.control)]->setChecked(true);
    }
    // In the empty strip below every control: the loaded file, its kind and frame.
    status_ = new QLabel(area);
    status_->setGeometry(rectOf(StatusLineBox));
    status_->setTextFormat(Qt::PlainText);
}

void MainWindow::createMenus() {
    menuBar()->setNativeMenuBar(false);  // a desktop-wide menu would move it out of the fixed client area
    // The menu each depth's rows go into: the last title or submenu one level up.
    std::array<QMenu*, DeepestMenu + 1> open{};
    for (const MenuRow& row : MenuRows) {
        QMenu* parent = row.depth > 0 ? open[static_cast<std::size_t>(row.depth - 1)] : nullptr;
        switch (row.kind) {
        case MenuRowKind::Title:
            open[0] = menuBar()->addMenu(literal(row.label));
            break;
        case MenuRowKind::Submenu:
            open[static_cast<std::size_t>(row.depth)] = parent->addMenu(literal(row.label));
            break;
        case MenuRowKind::Entry:
            actions_[indexOf(row.command)] = parent->addAction(literal(row.label));
            break;
        case MenuRowKind::Separator:
            parent->addSeparator();
            break;
        }
    }
}

void MainWindow::fitControlFont() {
    // The preferred size, or the largest smaller one at which no label is cut
    // (another style or a substituted font may need more room).
    for (int pixels = LargestControlFontPixels; pixels >= SmallestControlFontPixels; --pixels) {
        const QFont font = controlFont(pixels);
        centralWidget()->setFont(font);
        // Style-sheeted widgets do not take their parent's font.
        for (QGroupBox* f : frames_)
            if (f != nullptr) f->setFont(font);
        bool allFit = true;
        for (QAbstractButton* b : buttons_) allFit = allFit && (b == nullptr || labelFits(*b));
        if (allFit) return;
    }
}

void MainWindow::wireEvents() {
    // clicked, not toggled: only the user's mouse or keyboard raises an event.
    for (const ControlRow& row : ControlRows) {
        if (!isButton(row.kind)) continue;
        const Control control = row.control;
        connect(buttons_[indexOf(control)], &QAbstractButton::clicked, this,
                [this, control] { sink_(ControlEvent{control}); });
    }
    for (const MenuRow& row : MenuRows) {
        if (row.kind != MenuRowKind::Entry) continue;
        const MenuCommand command = row.command;
        connect(actions_[indexOf(command)], &QAction::triggered, this, [this, command] { sink_(MenuEvent{command}); });
    }
    connect(canvas_, &Canvas::filesDropped, this, [this](const std::string& names) { sink_(DropEvent{names}); });
    connect(canvas_, &Canvas::frameStepped, this, [this](int step) { sink_(FrameStepEvent{step}); });
}

void MainWindow::showCentred() {
    centreFrame();
    awaitingFrame_ = true;
    show();
}

// A window's position is that of its frame. On X11 the frame's size is known
// only once the window manager has framed the shown window, so the window is
// placed by its inner size first and centred again when the frame arrives.
void MainWindow::centreFrame() {
    const QScreen* screen = this->screen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + centredStart(area.width(), outer.width()), area.y() + centredStart(area.height(), outer.height()));
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Framing moves the inner area; once only, so a window the user drags stays where it is put.
    if (awaitingFrame_ && frameGeometry().size() != size()) {
        awaitingFrame_ = false;
        centreFrame();
    }
}

QAbstractButton* MainWindow::button(Control control) const {
    return isKnown(control) ? buttons_[indexOf(control)] : nullptr;
}

QGroupBox* MainWindow::frame(Control control) const { return isKnown(control) ? frames_[indexOf(control)] : nullptr; }

QAction* MainWindow::action(MenuCommand command) const {
    return isKnown(command) ? actions_[indexOf(command)] : nullptr;
}

bool MainWindow::isControlOn(Control control) const {
    const QAbstractButton* b = button(control);
    return b != nullptr && b->isChecked();
}

void MainWindow::setStatusText(const std::string& text) {
    // A file name's bytes need not be UTF-8: what does not decode shows as U+FFFD.
    status_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Page Down and Page Up reach the window from whichever control has the focus,
// since none of them takes those keys.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        sink_(FrameStepEvent{event->key() == Qt::Key_PageDown ? 1 : -1});
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    sink_(CloseEvent{});
}

}  // namespace blokaro
