// blokaro-video: the helper that blokaro-cli starts for a video INPUT. It
// decodes the clip with FFmpeg's libraries and writes its frames in RGB on
// standard output as clip_protocol.h describes, so that the command line
// itself links none of them and a codec's crash ends only this process.
//
// Usage: blokaro-video [--start=SECONDS] [--duration=SECONDS] [--fps=F] [--threads=N] FILE
#include <sched.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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

// Lines and frames onto standard output; a reader that went away ends it.
class ProtocolOutput final : public ClipOutput {
public:
    Result<void> opened(const ClipInfo& info) override { return line("clip " + info.format + " " + info.codec); }

    Result<void> frame(const ClipFrame& frame) override {
        if (Result<void> head = line("frame " + std::to_string(frame.width) + " " + std::to_string(frame.height) + " " +
                                     std::to_string(frame.start) + " " + std::to_string(frame.duration));
            !head)
            return head;
        if (std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), stdout) != frame.rgb.size()) return gone();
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
};

int usage() {
    std::fputs("usage: blokaro-video [--start=SECONDS] [--duration=SECONDS] [--fps=F] [--threads=N] FILE\n", stderr);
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

    ProtocolOutput output;
    if (!output.line(ProtocolGreeting)) return 1;
    const Result<void> decoded = decodeClipFile(path, choice, output);
    if (!decoded && decoded.failure().what == Failed::Writing) return 1;
    const bool ok = decoded && output.line("end");
    if (!decoded) (void)output.line("error " + decoded.failure().explanation());
    std::fflush(stdout);
    return ok ? 0 : 1;
}
