#pragma once
// The Platform of the real program: one MainWindow, Qt's dialogs and a small
// queue of the events the window raised and the shell has not taken yet.
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "app/platform.h"

namespace blokaro {

class MainWindow;

class QtPlatform final : public Platform {
public:
    QtPlatform();  // needs a QApplication
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    // Centres and shows the window.
    void show();
    MainWindow& window() const { return *window_; }

    Event waitForEvent() override;
    std::string openFileDialog(const std::string& title, const std::string& initialPath, const std::string& filterLabel,
                               const std::string& filterPattern) override;
    std::string saveFileDialog(const std::string& title, const std::string& initialPath,
                               const std::string& filterLabel) override;
    void showMessage(const std::string& title, const std::string& text) override;
    void drawOnCanvas(int x, const PreviewImage& image) override;
    void showStatus(const std::string& text) override;
    bool isControlOn(Control control) const override;
    void startBackground(std::function<void()> work) override;
    // Queued on the window's thread, which wakes waitForEvent.
    void post(Event event) override;

private:
    struct Background {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void joinFinished();

    std::deque<Event> pending_;  // declared first: the window feeds it until it is gone
    std::unique_ptr<MainWindow> window_;
    std::vector<Background> background_;  // joined before the window goes
};

}  // namespace blokaro
