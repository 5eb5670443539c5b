#pragma once
// A scripted desktop: queued events and dialog answers in, recorded dialogs,
// messages and canvas copies out.
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/platform.h"

namespace blokaro::testing {

struct DialogCall {
    bool save = false;
    std::string title, initialPath, filterLabel, filterPattern;
};

struct CanvasDraw {
    int x = 0;
    PreviewImage image;
};

class FakePlatform final : public Platform {
public:
    std::deque<Event> events;
    std::deque<std::string> dialogAnswers;  // an empty or missing answer is a cancel
    std::vector<DialogCall> dialogs;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<CanvasDraw> draws;
    std::array<bool, 9> controls{false, true, false, true, false, true, false, false, false};

    // What the user does: a control changes its state, then raises its event.
    void click(int control) {
        if (control == PictureColorRadio || control == PictureBlackWhiteRadio) {
            controls[PictureColorRadio] = control == PictureColorRadio;
            controls[PictureBlackWhiteRadio] = control == PictureBlackWhiteRadio;
        } else if (control == OverflowClampRadio || control == OverflowAndRadio) {
            controls[OverflowClampRadio] = control == OverflowClampRadio;
            controls[OverflowAndRadio] = control == OverflowAndRadio;
        } else if (control == AutoconvertCheck || control == TakeColorsCheck) {
            controls[static_cast<std::size_t>(control)] = !controls[static_cast<std::size_t>(control)];
        }
        events.push_back(ControlEvent{control});
    }

    Event waitForEvent() override {
        if (events.empty()) return CloseEvent{};  // a script that runs out closes the window
        Event e = events.front();
        events.pop_front();
        return e;
    }
    std::string openFileDialog(const std::string& title, const std::string& initialPath, const std::string& label,
                               const std::string& pattern) override {
        dialogs.push_back({false, title, initialPath, label, pattern});
        return nextAnswer();
    }
    std::string saveFileDialog(const std::string& title, const std::string& initialPath,
                               const std::string& label) override {
        dialogs.push_back({true, title, initialPath, label, {}});
        return nextAnswer();
    }
    void showMessage(const std::string& title, const std::string& text) override { messages.emplace_back(title, text); }
    void drawOnCanvas(int x, const PreviewImage& image) override { draws.push_back({x, image}); }
    bool isControlOn(int control) const override { return controls.at(static_cast<std::size_t>(control)); }

    std::vector<int> drawPositions() const {
        std::vector<int> xs;
        for (const auto& d : draws) xs.push_back(d.x);
        return xs;
    }

private:
    std::string nextAnswer() {
        if (dialogAnswers.empty()) return {};
        std::string a = dialogAnswers.front();
        dialogAnswers.pop_front();
        return a;
    }
};

}  // namespace blokaro::testing
