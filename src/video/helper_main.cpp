// blokaro-video: the helper that blokaro-cli starts for a video INPUT. It
// decodes the clip with FFmpeg's libraries and writes its frames in RGB on
// standard output as clip_protocol.h describes, so that the command line
// itself links none of them and a codec's crash ends only this process.
//
// Usage: blokaro-video [--start=SECONDS] [--duration=SECONDS] [--fps=F] [--threads=N] [--slots=S] FILE
// (--slots: the frames' pixels go through the shared memory file on fd 3,
// released by the reader on fd 4)
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "video/clip_decoder.h"
#include "video/clip_protocol.h"

namespace {

using namespace blokaro;
using namespace blokaro::video;

bool numberFrom(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return error == std::errc() && stop == end && value >= 0;
}

// The frames' slots in the shared memory file: as many slots as the
// reader asked for, each the size of the first frame, used in turn; a slot is
// written again only once the reader has released the frame in it.
class SharedSlots {
public:
    explicit SharedSlots(int slots) : slots_(slots) {}
    ~SharedSlots() {
        if (memory_ != nullptr) ::munmap(memory_, size_);
    }

    // The slot the frame goes in; nullptr where the file could not be made
    // or the frame is larger than a slot (it goes through the pipe). A
    // failure: the reader has gone.
    Result<std::uint8_t*> place(std::size_t bytes) {
        if (memory_ == nullptr) {
            slotSize_ = (bytes + 4095) / 4096 * 4096;
            size_ = slotSize_ * static_cast<std::size_t>(slots_);
            if (::ftruncate(MemoryFd, static_cast<off_t>(size_)) != 0) return nullptr;
            void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, MemoryFd, 0);
            if (memory == MAP_FAILED) return nullptr;
            memory_ = static_cast<std::uint8_t*>(memory);
        }
        if (bytes > slotSize_) return nullptr;
        // The slot's last frame must be released first.
        while (sent_ - released_ >= static_cast<std::uint64_t>(slots_)) {
            char released[64];
            const ssize_t got = ::read(ReleaseFd, released, sizeof released);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return Failure{Failed::Writing, errno, {}};
            released_ += static_cast<std::uint64_t>(got);
        }
        const std::size_t offset = static_cast<std::size_t>(sent_ % static_cast<std::uint64_t>(slots_)) * slotSize_;
        ++sent_;
        return memory_ + offset;
    }

    // Where a slot that place gave starts in the file.
    std::size_t offsetOf(const std::uint8_t* slot) const { return static_cast<std::size_t>(slot - memory_); }

    static constexpr int MemoryFd = 3, ReleaseFd = 4;

private:
    int slots_;
    std::size_t slotSize_ = 0, size_ = 0;
    std::uint8_t* memory_ = nullptr;
    std::uint64_t sent_ = 0, released_ = 0;
};

// Lines and frames onto standard output, the frames' pixels through the
// shared slots where the reader gave them; a reader that went away ends it.
class ProtocolOutput final : public ClipOutput {
public:
    explicit ProtocolOutput(int slots) {
        if (slots > 0) shared_.emplace(slots);
    }

    Result<void> opened(const ClipInfo& info) override {
        return line("clip " + info.format + " " + info.codec + " " + std::to_string(info.length));
    }

    // The next slot of the shared memory, when the frame fits one.
    Result<std::uint8_t*> frameBuffer(std::size_t bytes) override {
        reserved_ = nullptr;
        if (!shared_) return nullptr;
        BLOKARO_TRY_VALUE(slot, shared_->place(bytes));
        reserved_ = slot;
        return slot;
    }

    Result<void> frame(const ClipFrame& frame) override {
        std::uint8_t* slot = std::exchange(reserved_, nullptr);
        if (slot != nullptr && frame.rgb.data() != slot) std::memcpy(slot, frame.rgb.data(), frame.rgb.size());
        std::string head = "frame " + std::to_string(frame.width) + " " + std::to_string(frame.height) + " " +
                           std::to_string(frame.start) + " " + std::to_string(frame.duration);
        if (shared_) head += " " + (slot != nullptr ? std::to_string(shared_->offsetOf(slot)) : std::string("-1"));
        BLOKARO_TRY(line(head));
        if (slot != nullptr) return flush();
        if (std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), stdout) != frame.rgb.size()) return gone();
        return {};
    }

    Result<void> flush() {
        if (std::fflush(stdout) != 0) return gone();
        return {};
    }

    Result<void> line(std::string text) {
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        if (text.size() >= MaxProtocolLine) text.resize(MaxProtocolLine - 1);
        text += '\n';
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return gone();
        return {};
    }

private:
    static Failure gone() { return Failure{Failed::Writing, errno, {}}; }

    std::optional<SharedSlots> shared_;
    std::uint8_t* reserved_ = nullptr;  // the slot frameBuffer gave, if any
};

int usage() {
    std::fputs("usage: blokaro-video [--start=SECONDS] [--duration=SECONDS] [--fps=F] [--threads=N] [--slots=S] FILE\n",
               stderr);
    return 2;
}

int coreCount() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return CPU_COUNT(&cores);
}

}  // namespace

int main(int argc, char** argv) {
    ClipChoice choice;
    choice.threads = coreCount();
    std::string path;
    int slots = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        double value = 0;
        auto valueOf = [&](std::string_view name) {
            return argument.substr(0, name.size()) == name && numberFrom(argument.substr(name.size()), value);
        };
        if (valueOf("--start=")) {
            choice.start = value;
        } else if (valueOf("--duration=") && value > 0) {
            choice.duration = value;
        } else if (valueOf("--fps=") && value > 0) {
            choice.fps = value;
        } else if (valueOf("--threads=") && value >= 1) {
            choice.threads = static_cast<int>(value);
        } else if (valueOf("--slots=") && value >= 1 && value <= 64) {
            slots = static_cast<int>(value);
        } else if (path.empty() && !argument.empty() && argument[0] != '-') {
            path = argument;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    ::signal(SIGPIPE, SIG_IGN);
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    quietDecoderLog();

    ProtocolOutput output(slots);
    if (!output.line(ProtocolGreeting)) return 1;
    const Result<void> decoded = decodeClipFile(path, choice, output);
    if (!decoded && decoded.failure().what == Failed::Writing) return 1;
    const bool ok = decoded && output.line("end");
    if (!decoded) (void)output.line("error " + decoded.failure().explanation());
    std::fflush(stdout);
    return ok ? 0 : 1;
}
