#include "video/clip_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <vector>

#include "video/clip_protocol.h"

extern char** environ;

namespace blokaro::video {

namespace {

Failure refusal(std::string detail) { return Failure{Failed::Input, 0, std::move(detail)}; }

// The helper's standard output, read in large pieces.
class PipeReader {
public:
    explicit PipeReader(int fd) : fd_(fd) {}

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
    bool fill() {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            position_ = 0;
            filled_ = static_cast<std::size_t>(got);
            return true;
        }
    }

    int fd_;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    std::size_t position_ = 0, filled_ = 0;
};

// The helper's process: started with its output on a pipe, always waited
// for, killed when the reader stops before the helper has.
class Helper {
public:
    ~Helper() { stop(true); }

    Result<void> start(const std::vector<std::string>& arguments) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return Failure{Failed::Memory, errno, {}};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            pid_ = -1;
            return refusal("the video helper " + arguments[0] + " does not start: " + std::strerror(spawned));
        }
        fd_ = ends[0];
        return {};
    }

    int output() const { return fd_; }

    // The wait status; kill first when the helper may still be writing.
    int stop(bool kill) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        int status = 0;
        if (pid_ <= 0) return status;
        if (kill) ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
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

// "frame W H START DURATION", each a decimal integer.
bool parseFrameLine(const std::string& line, int& width, int& height, ClipTiming& timing) {
    const char* at = line.data() + 6;
    const char* end = line.data() + line.size();
    auto next = [&](auto& value) {
        const auto [stop, error] = std::from_chars(at, end, value);
        if (error != std::errc()) return false;
        at = stop;
        if (at < end && *at == ' ') ++at;
        return true;
    };
    if (!next(width) || !next(height) || !next(timing.start) || !next(timing.duration) || at != end) return false;
    return width > 0 && height > 0 && width <= MaxClipSide && height <= MaxClipSide && timing.duration >= 0;
}

// The frame, RGB, as a still picture of its size.
Result<void> pass(const std::vector<std::uint8_t>& rgb, int width, int height, std::vector<std::uint8_t>& row,
                  PictureSink& sink) {
    if (Result<void> started = sink.startPicture(width, height, RowOrder::TopDown); !started) return started;
    const auto w = static_cast<std::size_t>(width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        const std::uint8_t* from = rgb.data() + y * w * 3;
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

Result<void> readFrames(PipeReader& pipe, const ClipReading& reading, PictureSink& sink, bool& finished) {
    std::string line;
    if (!pipe.line(line) || line != ProtocolGreeting) return refusal("");
    std::vector<std::uint8_t> rgb, row;
    std::size_t frames = 0;
    bool opened = false;
    while (pipe.line(line)) {
        if (startsWith(line, "error ")) {
            finished = true;
            return refusal(line.substr(6));
        }
        if (line == "end") {
            finished = true;
            return {};
        }
        if (!opened && startsWith(line, "clip ")) {
            opened = true;
            ClipHeader header;
            const std::string rest = line.substr(5);
            const auto space = rest.find(' ');
            header.format = rest.substr(0, space);
            if (space != std::string::npos) header.codec = rest.substr(space + 1);
            if (reading.opened) reading.opened(header);
            continue;
        }
        int width = 0, height = 0;
        ClipTiming timing;
        if (!opened || !startsWith(line, "frame ") || !parseFrameLine(line, width, height, timing))
            return refusal("the video decoder said what it should not: '" + line.substr(0, 80) + "'");
        if (++frames > MaxClipFrames)
            return refusal("video of more than " + std::to_string(MaxClipFrames) +
                           " frames (choose fewer with --fps, --start or --duration)");
        try {
            rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
            row.resize(static_cast<std::size_t>(width) * 4);
        } catch (const std::bad_alloc&) {
            return Failure{Failed::Memory, ENOMEM, {}};
        }
        if (!pipe.bytes(rgb.data(), rgb.size())) return refusal("");
        if (reading.note) {
            if (Result<void> noted = reading.note(timing); !noted) return noted;
        }
        if (Result<void> passed = pass(rgb, width, height, row, sink); !passed) return passed;
    }
    return refusal("");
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
    if (reading.helper.empty() || ::access(reading.helper.c_str(), X_OK) != 0)
        return refusal("the video helper blokaro-video is not installed beside this program");
    std::vector<std::string> arguments{reading.helper};
    if (reading.request.start) arguments.push_back("--start=" + *reading.request.start);
    if (reading.request.duration) arguments.push_back("--duration=" + *reading.request.duration);
    if (reading.request.fps) arguments.push_back("--fps=" + *reading.request.fps);
    // A name starting with a dash is still a file for the helper.
    arguments.push_back(!path.empty() && path[0] == '-' ? "./" + path : path);
    Helper helper;
    if (Result<void> started = helper.start(arguments); !started) return started;
    PipeReader pipe(helper.output());
    bool finished = false;
    Result<void> read = readFrames(pipe, reading, sink, finished);
    // A helper that said its last word is let finish; any other is stopped.
    const int status = helper.stop(!finished);
    if (!read && read.failure().what == Failed::Input && read.failure().detail.empty()) return helperStopped(status);
    return read;
}

}  // namespace blokaro::video
