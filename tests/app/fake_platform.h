#pragma once
// A scripted desktop: queued events and dialog answers in, recorded dialogs,
// messages and canvas copies out. The controls start as the window's do.
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "app/platform.h"
#include "app/window_description.h"

namespace blokaro::test {

struct DialogCall {
    bool save = false;
    std::string title, initialPath, filterLabel, filterPattern;
};

struct CanvasDraw {
    int x = 0;
    PreviewImage image;
};

// Whether each control is on, by control.
class ControlStates {
public:
    ControlStates() {
        for (const ControlRow& row : ControlRows) on_[indexOf(row.control)] = row.initiallyOn;
    }
    bool& operator[](Control control) { return on_.at(indexOf(control)); }
    bool operator[](Control control) const { return on_.at(indexOf(control)); }

private:
    std::array<bool, ControlCount> on_{};
};

class FakePlatform final : public Platform {
public:
    std::deque<Event> events;
    std::deque<std::string> dialogAnswers;  // an empty or missing answer is a cancel
    std::vector<DialogCall> dialogs;
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<CanvasDraw> draws;
    std::vector<std::string> statuses;  // every text of the status line, in order
    ControlStates controls;

    // What the user does: a control changes its state, then raises its event.
    void click(Control control) {
        const ControlRow& clicked = controlRow(control);
        if (clicked.kind == ControlKind::Radio) {
            for (const ControlRow& row : ControlRows)
                if (row.kind == ControlKind::Radio && row.group == clicked.group)
                    controls[row.control] = row.control == control;
        } else if (clicked.kind == ControlKind::Check) {
            controls[control] = !controls[control];
        }
        events.emplace_back(std::in_place_type<ControlEvent>, control);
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
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    bool isControlOn(Control control) const override { return controls[control]; }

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

}  // namespace blokaro::test
