#include "video/clip_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "video/clip_protocol.h"

extern char** environ;

namespace blokaro::video {

namespace {

Failure refusal(std::string detail) { return Failure{Failed::Input, 0, std::move(detail)}; }

// The helper's standard output, read in large pieces.
class PipeReader {
public:
    PipeReader(int fd, const std::atomic<bool>* stop) : fd_(fd), stop_(stop) {}

    bool stopped() const { return stop_ != nullptr && *stop_; }

    // One line without its newline; false at the end, on a read error or a
    // line past the protocol's limit.
    bool line(std::string& text) {
        text.clear();
        for (;;) {
            if (position_ == filled_ && !fill()) return false;
            const auto* start = buffer_.data() + position_;
            const auto* newline = static_cast<const char*>(std::memchr(start, '\n', filled_ - position_));
            const std::size_t count =
                newline != nullptr ? static_cast<std::size_t>(newline - start) : filled_ - position_;
            text.append(start, count);
            position_ += count;
            if (text.size() >= MaxProtocolLine) return false;
            if (newline != nullptr) {
                ++position_;
                return true;
            }
        }
    }

    bool bytes(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            if (position_ == filled_) {
                // Large reads go straight into the frame.
                if (count >= buffer_.size()) {
                    if (!readable()) return false;
                    const ssize_t got = ::read(fd_, out, count);
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) return false;
                    out += got;
                    count -= static_cast<std::size_t>(got);
                    continue;
                }
                if (!fill()) return false;
            }
            const std::size_t take = std::min(count, filled_ - position_);
            std::memcpy(out, buffer_.data() + position_, take);
            position_ += take;
            out += take;
            count -= take;
        }
        return true;
    }

private:
    // Whether there is something to read, or the end; false once stopped.
    bool readable() {
        if (stop_ == nullptr) return true;
        pollfd watched{fd_, POLLIN, 0};
        while (!*stop_) {
            const int ready = ::poll(&watched, 1, 50);
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return true;  // the read says what is wrong
        }
        return false;
    }

    bool fill() {
        for (;;) {
            if (!readable()) return false;
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            position_ = 0;
            filled_ = static_cast<std::size_t>(got);
            return true;
        }
    }

    int fd_;
    const std::atomic<bool>* stop_;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    std::size_t position_ = 0, filled_ = 0;
};

// The helper's process: started with its output on a pipe, always waited
// for, killed when the reader stops before the helper has.
class Helper {
public:
    ~Helper() { stop(true); }

    // With shared memory: the frames' file as the helper's fd 3, the read
    // end of the release pipe as its fd 4.
    Result<void> start(const std::vector<std::string>& arguments, bool shared) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return Failure{Failed::Memory, errno, {}};
        int releases[2] = {-1, -1};
        if (shared) {
            memory_ = ::memfd_create("blokaro-video-frames", MFD_CLOEXEC);
            if (memory_ < 0 || ::pipe2(releases, O_CLOEXEC) != 0) {
                ::close(ends[0]);
                ::close(ends[1]);
                return Failure{Failed::Memory, errno, {}};
            }
            release_ = releases[1];
        }
        // A frame of 1080p is 6 MiB: a larger pipe takes it in fewer turns
        // of the two processes (where the system allows it).
        (void)::fcntl(ends[0], F_SETPIPE_SZ, 1 << 20);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (shared) {
            posix_spawn_file_actions_adddup2(&actions, memory_, 3);
            posix_spawn_file_actions_adddup2(&actions, releases[0], 4);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (releases[0] >= 0) ::close(releases[0]);
        if (spawned != 0) {
            ::close(ends[0]);
            pid_ = -1;
            return refusal("the video helper " + arguments[0] + " does not start: " + std::strerror(spawned));
        }
        fd_ = ends[0];
        return {};
    }

    int output() const { return fd_; }
    int memory() const { return memory_; }

    // Tells the helper that the reader is done with one more frame of the
    // shared memory (the frames are released in the order sent).
    void release() {
        const char one = 1;
        while (::write(release_, &one, 1) < 0 && errno == EINTR) {}
    }

    // The wait status; kill first when the helper may still be writing.
    int stop(bool kill) {
        for (int* fd : {&fd_, &release_, &memory_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        int status = 0;
        if (pid_ <= 0) return status;
        if (kill) ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1, memory_ = -1, release_ = -1;
};

// The helper's shared memory file, mapped once the helper has sized it.
class SharedFrames {
public:
    explicit SharedFrames(int fd) : fd_(fd) {}
    ~SharedFrames() {
        if (memory_ != nullptr) ::munmap(memory_, size_);
    }

    // The frame's bytes; null when the file does not hold them.
    const std::uint8_t* at(std::uint64_t offset, std::size_t bytes) {
        if (memory_ == nullptr) {
            struct stat info {};
            if (::fstat(fd_, &info) != 0 || info.st_size <= 0) return nullptr;
            size_ = static_cast<std::size_t>(info.st_size);
            void* memory = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
            if (memory == MAP_FAILED) return nullptr;
            memory_ = static_cast<std::uint8_t*>(memory);
        }
        if (offset > size_ || bytes > size_ - offset) return nullptr;
        return memory_ + offset;
    }

private:
    int fd_;
    std::uint8_t* memory_ = nullptr;
    std::size_t size_ = 0;
};

// Why the helper ended without a word.
Failure helperStopped(int status) {
    if (WIFSIGNALED(status))
        return refusal("the video decoder stopped on signal " + std::to_string(WTERMSIG(status)) + " (" +
                       strsignal(WTERMSIG(status)) + ")");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return refusal("the video decoder did not run");
    return refusal("the video decoder stopped without finishing (exit status " +
                   std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "frame W H START DURATION", each a decimal integer, and with shared
// memory OFFSET (-1 or none: the pixels follow in the pipe).
bool parseFrameLine(const std::string& line, bool shared, int& width, int& height, ClipTiming& timing,
                    std::int64_t& offset) {
    const char* at = line.data() + 6;
    const char* end = line.data() + line.size();
    auto next = [&](auto& value) {
        const auto [stop, error] = std::from_chars(at, end, value);
        if (error != std::errc()) return false;
        at = stop;
        if (at < end && *at == ' ') ++at;
        return true;
    };
    offset = -1;
    if (!next(width) || !next(height) || !next(timing.start) || !next(timing.duration)) return false;
    if (shared && at != end && (!next(offset) || offset < -1)) return false;
    if (at != end) return false;
    return width > 0 && height > 0 && width <= MaxClipSide && height <= MaxClipSide && timing.duration >= 0;
}

// The frame, RGB, as a still picture of its size.
Result<void> pass(const std::uint8_t* rgb, int width, int height, std::vector<std::uint8_t>& row, PictureSink& sink) {
    const auto w = static_cast<std::size_t>(width);
    try {
        row.resize(w * 4);
    } catch (const std::bad_alloc&) {
        return Failure{Failed::Memory, ENOMEM, {}};
    }
    if (Result<void> started = sink.startPicture(width, height, RowOrder::TopDown); !started) return started;
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* from = rgb + y * w * 3;
        for (std::size_t x = 0; x < w; ++x) {
            row[x * 4] = from[x * 3];
            row[x * 4 + 1] = from[x * 3 + 1];
            row[x * 4 + 2] = from[x * 3 + 2];
            row[x * 4 + 3] = 255;
        }
        sink.takeRow(row.data());
    }
    return sink.finishPicture();
}

// Where each frame read goes: a worker that converts it, beside the reader
// or on it.
class FrameDispatch {
public:
    virtual ~FrameDispatch() = default;
    // The buffer a frame in the pipe is read into, once the next frame's
    // worker is free; the shared memory's frames need none.
    virtual Result<std::vector<std::uint8_t>*> nextBuffer() = 0;
    // The frame's pixels; release, when not empty, once it is taken.
    virtual Result<void> dispatch(const std::uint8_t* rgb, int width, int height, const ClipTiming& timing,
                                  std::function<void()> release) = 0;
    // After the last frame: every frame in flight finished and taken.
    virtual Result<void> drain() = 0;
    // After a failure: every frame in flight finished, none taken.
    virtual void abandon() {}
};

// shared: the helper's shared memory, or null for frames in the pipe alone.
Result<void> readFrames(PipeReader& pipe, const ClipReading& reading, FrameDispatch& frames, SharedFrames* shared,
                        Helper& helper, bool& finished) {
    std::string line;
    // Without a first line the helper's end says why; a wrong one is said
    // as it is, while the helper may still be running.
    if (!pipe.line(line)) return refusal("");
    if (line != ProtocolGreeting)
        return refusal("the video decoder said what it should not: '" + line.substr(0, 80) + "'");
    std::size_t count = 0;
    bool opened = false;
    while (pipe.line(line)) {
        if (startsWith(line, "error ")) {
            finished = true;
            return refusal(line.substr(6));
        }
        if (line == "end") {
            finished = true;
            return frames.drain();
        }
        if (!opened && startsWith(line, "clip ")) {
            opened = true;
            ClipHeader header;
            std::istringstream words(line.substr(5));
            words >> header.format >> header.codec >> header.length;
            if (reading.opened) reading.opened(header);
            continue;
        }
        int width = 0, height = 0;
        ClipTiming timing;
        std::int64_t offset = -1;
        const auto wrong = [&] {
            return refusal("the video decoder said what it should not: '" + line.substr(0, 80) + "'");
        };
        if (!opened || !startsWith(line, "frame ") ||
            !parseFrameLine(line, shared != nullptr, width, height, timing, offset))
            return wrong();
        if (++count > MaxClipFrames)
            return refusal("video of more than " + std::to_string(MaxClipFrames) + " frames" +
                           reading.frameLimitAdvice);
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
        if (offset >= 0) {
            const std::uint8_t* rgb = shared->at(static_cast<std::uint64_t>(offset), bytes);
            if (rgb == nullptr) return wrong();
            if (Result<void> sent = frames.dispatch(rgb, width, height, timing, [&helper] { helper.release(); }); !sent)
                return sent;
            continue;
        }
        Result<std::vector<std::uint8_t>*> buffer = frames.nextBuffer();
        if (!buffer) return buffer.failure();
        std::vector<std::uint8_t>& rgb = *buffer.value();
        try {
            rgb.resize(bytes);
        } catch (const std::bad_alloc&) {
            return Failure{Failed::Memory, ENOMEM, {}};
        }
        if (!pipe.bytes(rgb.data(), rgb.size())) return refusal("");
        if (Result<void> sent = frames.dispatch(rgb.data(), width, height, timing, {}); !sent) return sent;
    }
    return refusal("");
}

// Each frame converted on the reading thread, as it arrives.
class InlineDispatch final : public FrameDispatch {
public:
    InlineDispatch(const ClipReading& reading, PictureSink& sink) : reading_(reading), sink_(sink) {}

    Result<std::vector<std::uint8_t>*> nextBuffer() override { return &rgb_; }

    Result<void> dispatch(const std::uint8_t* rgb, int width, int height, const ClipTiming& timing,
                          std::function<void()> release) override {
        if (reading_.note) {
            if (Result<void> noted = reading_.note(timing); !noted) return noted;
        }
        Result<void> passed = pass(rgb, width, height, row_, sink_);
        if (release) release();
        return passed;
    }

    Result<void> drain() override { return {}; }

private:
    const ClipReading& reading_;
    PictureSink& sink_;
    std::vector<std::uint8_t> rgb_, row_;
};

// Frame k to worker k % count, each on its own thread; a worker's frame is
// taken before the worker gets the next, so the frames are taken in order.
class ThreadedDispatch final : public FrameDispatch {
public:
    explicit ThreadedDispatch(ClipWorkers& workers) : workers_(workers), slots_(workers.count()) {}

    ~ThreadedDispatch() override {
        for (Slot& slot : slots_) {
            {
                const std::lock_guard<std::mutex> lock(slot.mutex);
                slot.quit = true;
            }
            slot.changed.notify_all();
        }
        for (Slot& slot : slots_)
            if (slot.thread.joinable()) slot.thread.join();
    }

    Result<void> start() {
        try {
            for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].thread = std::thread([this, i] { work(i); });
        } catch (const std::system_error& error) {
            return Failure{Failed::Memory, error.code().value(), {}};
        }
        return {};
    }

    Result<std::vector<std::uint8_t>*> nextBuffer() override {
        Slot& slot = slots_[next_ % slots_.size()];
        if (Result<void> taken = takeFrom(next_ % slots_.size()); !taken) return taken.failure();
        return &slot.rgb;
    }

    Result<void> dispatch(const std::uint8_t* rgb, int width, int height, const ClipTiming& timing,
                          std::function<void()> release) override {
        if (rgb != slots_[next_ % slots_.size()].rgb.data()) {
            // A shared frame: its worker must be free first.
            if (Result<void> taken = takeFrom(next_ % slots_.size()); !taken) return taken;
        }
        Slot& slot = slots_[next_ % slots_.size()];
        {
            const std::lock_guard<std::mutex> lock(slot.mutex);
            slot.data = rgb;
            slot.release = std::move(release);
            slot.width = width;
            slot.height = height;
            slot.timing = timing;
            slot.busy = true;
            slot.pending = true;
        }
        slot.changed.notify_all();
        ++next_;
        return {};
    }

    // The frames still in flight, oldest first.
    Result<void> drain() override {
        Result<void> outcome;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            Result<void> taken = takeFrom((next_ + i) % slots_.size());
            if (outcome && !taken) outcome = taken;
        }
        return outcome;
    }

    void abandon() override {
        for (Slot& slot : slots_) {
            std::unique_lock<std::mutex> lock(slot.mutex);
            slot.changed.wait(lock, [&] { return !slot.busy; });
            slot.pending = false;
        }
    }

private:
    struct Slot {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::uint8_t> rgb, row;
        const std::uint8_t* data = nullptr;
        std::function<void()> release;
        int width = 0, height = 0;
        ClipTiming timing;
        bool busy = false, pending = false, quit = false;
        Result<void> result;
    };

    void work(std::size_t index) {
        Slot& slot = slots_[index];
        std::unique_lock<std::mutex> lock(slot.mutex);
        for (;;) {
            slot.changed.wait(lock, [&] { return slot.busy || slot.quit; });
            if (slot.quit) return;
            lock.unlock();
            Result<void> converted;
            try {
                converted = pass(slot.data, slot.width, slot.height, slot.row, workers_.sink(index));
            } catch (const std::bad_alloc&) {
                converted = Failure{Failed::Memory, ENOMEM, {}};
            }
            lock.lock();
            slot.result = std::move(converted);
            slot.busy = false;
            slot.changed.notify_all();
        }
    }

    // Waits for the slot's frame, if it has one, and takes it.
    Result<void> takeFrom(std::size_t index) {
        Slot& slot = slots_[index];
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.changed.wait(lock, [&] { return !slot.busy; });
        if (!slot.pending) return {};
        slot.pending = false;
        if (!slot.result) return slot.result;
        lock.unlock();
        Result<void> taken = workers_.take(index, slot.timing);
        if (slot.release) slot.release();
        return taken;
    }

    ClipWorkers& workers_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
};

// slots: the frames the helper may put in shared memory before the reader
// releases them, at least one more than the reader holds.
Result<void> readWith(const std::string& path, const ClipReading& reading, FrameDispatch& frames, std::size_t slots) {
    if (reading.helper.empty() || ::access(reading.helper.c_str(), X_OK) != 0)
        return refusal("the video helper blokaro-video is not installed beside this program");
    std::vector<std::string> arguments{reading.helper};
    if (reading.request.start) arguments.push_back("--start=" + *reading.request.start);
    if (reading.request.duration) arguments.push_back("--duration=" + *reading.request.duration);
    if (reading.request.fps) arguments.push_back("--fps=" + *reading.request.fps);
    arguments.push_back("--slots=" + std::to_string(slots));
    // A name starting with a dash is still a file for the helper.
    arguments.push_back(!path.empty() && path[0] == '-' ? "./" + path : path);
    Helper helper;
    if (Result<void> started = helper.start(arguments, true); !started) return started;
    PipeReader pipe(helper.output(), reading.stop);
    SharedFrames shared(helper.memory());
    bool finished = false;
    Result<void> read = readFrames(pipe, reading, frames, &shared, helper, finished);
    if (!read) frames.abandon();
    // A helper that said its last word is let finish; any other is stopped.
    const int status = helper.stop(!finished);
    if (!read && pipe.stopped()) return refusal("stopped");
    if (!read && read.failure().what == Failed::Input && read.failure().detail.empty()) return helperStopped(status);
    return read;
}

}  // namespace

std::string helperBesideProgram() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    std::string program(path.data(), static_cast<std::size_t>(length));
    const auto slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    return program.substr(0, slash + 1) + "blokaro-video";
}

Result<void> readClip(const std::string& path, const ClipReading& reading, PictureSink& sink) {
    InlineDispatch frames(reading, sink);
    return readWith(path, reading, frames, 2);
}

Result<void> readClip(const std::string& path, const ClipReading& reading, ClipWorkers& workers) {
    ThreadedDispatch frames(workers);
    if (Result<void> started = frames.start(); !started) return started;
    return readWith(path, reading, frames, workers.count() + 2);
}

}  // namespace blokaro::video
