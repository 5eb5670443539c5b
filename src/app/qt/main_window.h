#pragma once
// The program's one window: the canvas, the two frames with their radio
// buttons, the two check boxes and the menu bar. Everything the user does
// with them is handed to an event sink as a Platform Event.
#include <QMainWindow>
#include <array>
#include <functional>

#include "app/platform.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QGroupBox;
class QMenu;

namespace blokaro {

class Canvas;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    using EventSink = std::function<void(Event)>;

    static constexpr int ClientWidth = 512;  // including the menu bar
    static constexpr int ClientHeight = 384;
    static constexpr int CommandCount = 18;

    explicit MainWindow(EventSink sink);
    ~MainWindow() override;

    // Shows the window centred on its screen.
    void showCentred();

    Canvas& canvas() const { return *canvas_; }
    // The radio button or check box with that control number, else nullptr.
    QAbstractButton* button(int control) const;
    // Frame 7 or 8, else nullptr.
    QGroupBox* frame(int control) const;
    // The menu item of that command, else nullptr.
    QAction* action(int command) const;
    bool isControlOn(int control) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    void createMenus();
    void addItem(QMenu& menu, int command, const char* label);
    void fitControlFont();
    void wireEvents();
    void centreFrame();

    EventSink sink_;
    Canvas* canvas_ = nullptr;
    std::array<QAbstractButton*, 7> buttons_{};  // indexed by control number 1-6
    QGroupBox* previewColorFrame_ = nullptr;
    QGroupBox* conversionFrame_ = nullptr;
    QButtonGroup* previewColorGroup_ = nullptr;
    QButtonGroup* conversionGroup_ = nullptr;
    std::array<QAction*, CommandCount> actions_{};
    bool awaitingFrame_ = false;  // shown, but the window manager's frame is not known yet
};

// Where a window of the given length starts on a screen axis: centred, or 0 when it is larger.
int centredStart(int screenLength, int windowLength);

}  // namespace blokaro
