#include "app/qt/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QRadioButton>
#include <QScreen>

#include "app/controls.h"
#include "app/qt/canvas.h"
#include "app/qt/control_font.h"

namespace blokaro {

namespace {

// Labels are shown literally: a '&' must not turn into a mnemonic.
QString literal(const char* label) { return QString::fromUtf8(label).replace(u'&', QStringLiteral("&&")); }

template <typename Button>
Button* placeButton(QWidget* parent, const char* label, int x, int y, int width, int height) {
    auto* button = new Button(literal(label), parent);
    button->setGeometry(x, y, width, height);
    return button;
}

// The frame line runs through the middle of the title, as on a classic
// desktop, so the radio buttons placed close below the title lie inside it.
constexpr const char* FrameStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }";

QGroupBox* placeFrame(QWidget* parent, const char* title, int x, int y, int width, int height) {
    auto* frame = new QGroupBox(literal(title), parent);
    frame->setStyleSheet(QString::fromLatin1(FrameStyle));
    frame->setGeometry(x, y, width, height);
    return frame;
}

}  // namespace

int centredStart(int screenLength, int windowLength) {
    return windowLength > screenLength ? 0 : (screenLength - windowLength) / 2;
}

MainWindow::MainWindow(EventSink sink)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint),
      sink_(std::move(sink)) {
    setWindowTitle(QStringLiteral("Blokaro 4x4"));
    setFixedSize(ClientWidth, ClientHeight);
    createMenus();
    createControls();
    fitControlFont();
    wireEvents();  // after the initial states, so setting them raises nothing
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    // Everything sits directly on the central widget at its own position; the
    // frames are drawn behind the radio buttons created after them.
    auto* area = new QWidget(this);
    setCentralWidget(area);

    canvas_ = new Canvas(area);
    canvas_->move(0, 0);

    // The four radios share one parent, so each pair needs its own exclusive
    // group, in place before any of them is selected.
    previewColorGroup_ = new QButtonGroup(this);
    conversionGroup_ = new QButtonGroup(this);
    const auto placeRadio = [&](QButtonGroup* group, int control, const char* label, int x, int y, int width) {
        buttons_[static_cast<std::size_t>(control)] = placeButton<QRadioButton>(area, label, x, y, width, 20);
        group->addButton(buttons_[static_cast<std::size_t>(control)], control);
    };

    previewColorFrame_ = placeFrame(area, "Preview color", 256, 192, 200, 60);
    placeRadio(previewColorGroup_, PictureColorRadio, "Picture color", 258, 208, 150);
    placeRadio(previewColorGroup_, PictureBlackWhiteRadio, "Picture black-white", 258, 228, 150);
    buttons_[PictureColorRadio]->setChecked(true);

    buttons_[AutoconvertCheck] = placeButton<QCheckBox>(area, "Autoconvert from picture", 0, 192, 150, 20);
    buttons_[TakeColorsCheck] = placeButton<QCheckBox>(area, "Take Colors from attributes", 0, 212, 150, 20);
    buttons_[AutoconvertCheck]->setChecked(true);

    conversionFrame_ = placeFrame(area, "Conversion", 256, 260, 200, 60);
    placeRadio(conversionGroup_, OverflowClampRadio, "If overflow replace color to 15", 256, 272, 160);
    placeRadio(conversionGroup_, OverflowAndRadio, "If overflow color AND 15", 256, 292, 160);
    buttons_[OverflowClampRadio]->setChecked(true);
}

void MainWindow::addItem(QMenu& menu, int command, const char* label) {
    actions_[static_cast<std::size_t>(command)] = menu.addAction(literal(label));
}

void MainWindow::createMenus() {
    menuBar()->setNativeMenuBar(false);  // a desktop-wide menu would move it out of the fixed client area
    QMenu* chunk = menuBar()->addMenu(literal("Chunk"));
    addItem(*chunk, OpenChunk, "Open");
    chunk->addSeparator();
    addItem(*chunk, InvertChunkCommand, "Invert");
    addItem(*chunk, SwapChunkHalvesCommand, "Swap L<>R");
    chunk->addSeparator();
    QMenu* saveChunk = chunk->addMenu(literal("Save chunk as"));
    addItem(*saveChunk, SaveChunkAsChk, "chunk 64x48(*.chk)");
    addItem(*saveChunk, SaveChunkAsScr, "ZX Screen(*.scr)");
    addItem(*saveChunk, SaveChunkAsBmp, "Bitmap(*.bmp)");
    addItem(*saveChunk, SaveChunkAsJpeg, "JPEG(*.jpg)");
    addItem(*saveChunk, SaveChunkAsPng, "PNG(*.png)");

    QMenu* picture = menuBar()->addMenu(literal("Picture"));
    addItem(*picture, OpenPicture, "Open..");
    addItem(*picture, InvertDataCommand, "Invert data");
    addItem(*picture, InvertDataAndAttributesCommand, "Invert data and attributes");
    addItem(*picture, OptimizeCommand, "Optimize");
    addItem(*picture, SplitDataAndAttributesCommand, "Split data and attributes");
    QMenu* savePicture = picture->addMenu(literal("Save picture as"));
    addItem(*savePicture, SavePictureAsScr, "ZX Screen(*.scr)");
    addItem(*savePicture, SavePictureAsBmp, "Bitmap(*.bmp)");
    addItem(*savePicture, SavePictureAsJpeg, "JPEG(*.jpg)");
    addItem(*savePicture, SavePictureAsPng, "PNG(*.png)");
    addItem(*savePicture, SavePictureAsGif, "GIF+flash(*.gif)");
}

void MainWindow::fitControlFont() {
    // The preferred size, or the largest smaller one at which no label is cut
    // (another style or a substituted font may need more room).
    for (int pixels = LargestControlFontPixels; pixels >= SmallestControlFontPixels; --pixels) {
        const QFont font = controlFont(pixels);
        centralWidget()->setFont(font);
        // Style-sheeted widgets do not take their parent's font.
        previewColorFrame_->setFont(font);
        conversionFrame_->setFont(font);
        bool allFit = true;
        for (QAbstractButton* b : buttons_) allFit = allFit && (b == nullptr || labelFits(*b));
        if (allFit) return;
    }
}

void MainWindow::wireEvents() {
    // clicked, not toggled: only the user's mouse or keyboard raises an event.
    for (int control = PictureColorRadio; control <= OverflowAndRadio; ++control) {
        connect(buttons_[static_cast<std::size_t>(control)], &QAbstractButton::clicked, this,
                [this, control] { sink_(ControlEvent{control}); });
    }
    for (int command = 0; command < CommandCount; ++command) {
        connect(actions_[static_cast<std::size_t>(command)], &QAction::triggered, this,
                [this, command] { sink_(MenuEvent{command}); });
    }
    connect(canvas_, &Canvas::filesDropped, this, [this](const std::string& names) { sink_(DropEvent{names}); });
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

QAbstractButton* MainWindow::button(int control) const {
    return control >= PictureColorRadio && control <= OverflowAndRadio ? buttons_[static_cast<std::size_t>(control)]
                                                                       : nullptr;
}

QGroupBox* MainWindow::frame(int control) const {
    if (control == PreviewColorFrame) return previewColorFrame_;
    if (control == ConversionFrame) return conversionFrame_;
    return nullptr;
}

QAction* MainWindow::action(int command) const {
    return command >= 0 && command < CommandCount ? actions_[static_cast<std::size_t>(command)] : nullptr;
}

bool MainWindow::isControlOn(int control) const {
    const QAbstractButton* b = button(control);
    return b != nullptr && b->isChecked();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    sink_(CloseEvent{});
}

}  // namespace blokaro
