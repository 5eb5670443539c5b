#pragma once
// What the shell needs from a desktop: events, dialogs, a message box, the
// canvas and the states of the controls. The Qt window implements it; tests
// script a fake one.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "app/window_description.h"
#include "render/preview_image.h"

namespace blokaro {

struct ControlEvent {
    Control control = Control::Canvas;
};
struct MenuEvent {
    MenuCommand command = MenuCommand::OpenChunk;
};
struct DropEvent {
    std::string names;  // dropped paths joined by line feeds
};
struct CloseEvent {};
// Page Down (+1) or Page Up (-1), or the mouse wheel over the canvas.
struct FrameStepEvent {
    int step = 1;
};

// Posted by the conversion of a dropped clip each time it has more frames
// for the window, and once when it ends; job tells the loads apart.
struct ClipFramesEvent {
    std::uint64_t job = 0;
};

using Event = std::variant<ControlEvent, MenuEvent, DropEvent, CloseEvent, FrameStepEvent, ClipFramesEvent>;

// Paths are the file system's bytes, not re-encoded text.
class Platform {
public:
    virtual ~Platform() = default;

    // Blocks until the user does something the shell handles.
    virtual Event waitForEvent() = 0;

    // Modal dialogs; both return the chosen path or an empty string when cancelled.
    // initialPath is split at its last '/' into folder and file name.
    virtual std::string openFileDialog(const std::string& title, const std::string& initialPath,
                                       const std::string& filterLabel, const std::string& filterPattern) = 0;
    virtual std::string saveFileDialog(const std::string& title, const std::string& initialPath,
                                       const std::string& filterLabel) = 0;

    virtual void showMessage(const std::string& title, const std::string& text) = 0;

    // Copies the preview onto the canvas with its top-left corner at (x, 0).
    virtual void drawOnCanvas(int x, const PreviewImage& image) = 0;

    // The line of text in the strip under the controls; empty clears it.
    virtual void showStatus(const std::string& text) = 0;

    // Whether a check box is checked or a radio button selected.
    virtual bool isControlOn(Control control) const = 0;

    // Runs work on a thread of its own while the events go on; the platform
    // waits for it before it goes away, so work must end when asked to.
    virtual void startBackground(std::function<void()> work) = 0;
    // From any thread: the event joins those waitForEvent hands out.
    virtual void post(Event event) = 0;
};

}  // namespace blokaro
