/*
 * Hands the shell one event at a time, oldest first. The window's sink and post both append to
 * pending_, and waitForEvent runs Qt's loop until an event is there. Dialogs, drawing and control
 * states go straight to the window or the dialog functions, while background work gets its own
 * threads.
 */
#include "app/qt/qt_platform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <system_error>

#include "app/qt/canvas.h"
#include "app/qt/file_dialogs.h"
#include "app/qt/main_window.h"

namespace blokaro {

QtPlatform::QtPlatform()
    : window_(std::make_unique<MainWindow>([this](Event event) { pending_.push_back(std::move(event)); })) {
    keepNoDialogHistory();
}

QtPlatform::~QtPlatform() {
    // Destroying a joinable std::thread ends the program, so unfinished work is waited for. The
    // window and the queue still exist here, so a post from that work has its target.
    for (Background& work : background_) work.thread.join();
}

void QtPlatform::show() { window_->showCentred(); }

Event QtPlatform::waitForEvent() {
    while (pending_.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Event next = std::move(pending_.front());
    pending_.pop_front();
    return next;
}

std::string QtPlatform::openFileDialog(const std::string& title, const std::string& initialPath,
                                       const std::string& filterLabel, const std::string& filterPattern) {
    return runOpenFileDialog(window_.get(), title, initialPath, filterLabel, filterPattern);
}

std::string QtPlatform::saveFileDialog(const std::string& title, const std::string& initialPath,
                                       const std::string& filterLabel) {
    return runSaveFileDialog(window_.get(), title, initialPath, filterLabel);
}

void QtPlatform::showMessage(const std::string& title, const std::string& text) { runMessageBox(title, text); }

void QtPlatform::drawOnCanvas(int x, const PreviewImage& image) { window_->canvas().drawPreview(x, image); }

void QtPlatform::showStatus(const std::string& text) { window_->setStatusText(text); }

bool QtPlatform::isControlOn(Control control) const { return window_->isControlOn(control); }

void QtPlatform::joinFinished() {
    std::erase_if(background_, [](Background& work) {
        // Only threads whose flag is set are joined, so work still running does not hold up the
        // caller.
        if (!*work.done) return false;
        work.thread.join();
        return true;
    });
}

void QtPlatform::startBackground(std::function<void()> work) {
    joinFinished();
    // Shared, so the thread's flag stays valid when the vector moves or drops its entry.
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        background_.push_back({std::thread([work, done] {
                                   work();
                                   *done = true;
                               }),
                               done});
    } catch (const std::system_error&) {
        work();  // no thread to be had: the work is done now, the window waiting
    }
}

void QtPlatform::post(Event event) {
    // The lambda runs on the window's thread, so pending_ needs no lock.
    QMetaObject::invokeMethod(
        window_.get(), [this, event = std::move(event)]() mutable { pending_.push_back(std::move(event)); },
        Qt::QueuedConnection);
}

}  // namespace blokaro
