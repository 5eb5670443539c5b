#pragma once
// The program's one window, built from the tables of window_description.h:
// the canvas, the two frames with their radio buttons, the two check boxes
// and the menu bar. Everything the user does with them is handed to an event
// sink as a Platform Event.
#include <QMainWindow>
#include <array>
#include <functional>

#include "app/platform.h"
#include "app/window_description.h"

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;

namespace blokaro {

class Canvas;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    using EventSink = std::function<void(Event)>;

    explicit MainWindow(EventSink sink);
    ~MainWindow() override;

    // Shows the window centred on its screen.
    void showCentred();

    Canvas& canvas() const { return *canvas_; }
    // The radio button or check box of that control, else nullptr.
    QAbstractButton* button(Control control) const;
    // The frame of that control, else nullptr.
    QGroupBox* frame(Control control) const;
    // The menu item of that command, else nullptr.
    QAction* action(MenuCommand command) const;
    bool isControlOn(Control control) const;
    // The line of text in the strip under the controls.
    void setStatusText(const std::string& text);
    QLabel& statusLine() const { return *status_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void createMenus();
    void fitControlFont();
    void wireEvents();
    void centreFrame();

    EventSink sink_;
    Canvas* canvas_ = nullptr;
    QLabel* status_ = nullptr;
    std::array<QAbstractButton*, ControlCount> buttons_{};
    std::array<QGroupBox*, ControlCount> frames_{};
    std::array<QAction*, MenuCommandCount> actions_{};
    bool awaitingFrame_ = false;  // shown, but the window manager's frame is not known yet
};

// Where a window of the given length starts on a screen axis: centred, or 0 when it is larger.
int centredStart(int screenLength, int windowLength);

}  // namespace blokaro
