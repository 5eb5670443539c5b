#pragma once
// A dropped video clip: its frames converted into colour screens (the colour
// import's default options) on a background thread while the window goes on
// answering; each batch of new screens is handed to the shell through a
// posted ClipFramesEvent.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/platform.h"
#include "model/screen.h"
#include "result/result.h"

namespace blokaro {

// What the conversion shares with the shell, under the mutex.
struct ClipConversion {
    std::mutex mutex;
    std::vector<ScreenImage> fresh;  // converted, not taken by the shell yet
    std::string format;              // "MP4", once the clip opened
    bool finished = false;
    std::optional<Failure> failure;  // why it stopped early
    std::atomic<bool> cancelled{false};
};

// The conversion of the clip shown; a new drop, a load by a dialog or the
// end of the program stops it (a copy shares it).
class ClipJob {
public:
    // Starts converting path's frames with the helper program at helper.
    void start(Platform& platform, const std::string& path, const std::string& helper);
    void stop();
    bool running() const { return conversion_ != nullptr; }
    std::uint64_t id() const { return id_; }
    ClipConversion* conversion() const { return conversion_.get(); }

private:
    std::shared_ptr<ClipConversion> conversion_;
    std::uint64_t id_ = 0;
};

}  // namespace blokaro
