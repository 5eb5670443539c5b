#pragma once
// A scripted desktop: queued events and dialog answers in, recorded dialogs,
// messages and canvas copies out. The controls start as the window's do.
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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

    // Background work runs on threads of its own. With stepped set, each
    // post waits until the test lets it go (letPostsGo), so a test sees the
    // shell between two of them; waitForPosts moves the posted events into
    // the script.
    bool stepped = false;
    void startBackground(std::function<void()> work) override { workers_.emplace_back(std::move(work)); }
    void post(Event event) override {
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.push_back(std::move(event));
        ++postCount_;
        changed_.notify_all();
        if (!stepped) return;
        changed_.wait(lock, [this] { return allowed_ > 0 || !stepped; });
        if (allowed_ > 0) --allowed_;
    }
    // Blocks until count events were posted in all, then queues them.
    void waitForPosts(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return postCount_ >= count; });
        for (Event& e : posted_) events.push_back(std::move(e));
        posted_.clear();
    }
    void letPostsGo(int count) {
        const std::lock_guard<std::mutex> lock(mutex_);
        allowed_ += count;
        changed_.notify_all();
    }
    // Waits for every background work, then queues what it posted.
    void finishBackground() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stepped = false;
            changed_.notify_all();
        }
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
        const std::lock_guard<std::mutex> lock(mutex_);
        for (Event& e : posted_) events.push_back(std::move(e));
        posted_.clear();
    }
    std::size_t postCount() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return postCount_;
    }
    ~FakePlatform() override { finishBackground(); }

    std::vector<int> drawPositions() const {
        std::vector<int> xs;
        for (const auto& d : draws) xs.push_back(d.x);
        return xs;
    }

private:
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Event> posted_;
    std::size_t postCount_ = 0;
    int allowed_ = 0;

    std::string nextAnswer() {
        if (dialogAnswers.empty()) return {};
        std::string a = dialogAnswers.front();
        dialogAnswers.pop_front();
        return a;
    }
};

}  // namespace blokaro::test
