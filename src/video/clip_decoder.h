#pragma once
// The clip's frames through FFmpeg's libraries: the first video stream that
// is not an attached picture, each frame chosen by its time, converted to
// 8-bit RGB at the size a player shows it (its sample aspect ratio and the
// rotation the stream declares applied). Only the helper program links it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "result/result.h"

namespace blokaro::video {

struct ClipChoice {
    double start = 0;                // seconds from the clip's first frame
    std::optional<double> duration;  // seconds; none: to the end
    std::optional<double> fps;       // frames a second; none: the clip's own frames
    int threads = 1;                 // decoder threads
};

struct ClipFrame {
    int width = 0, height = 0;
    std::int64_t start = 0;             // microseconds from the chosen start
    std::int64_t duration = 0;          // microseconds on show
    std::span<const std::uint8_t> rgb;  // width x height x 3, row by row
};

struct ClipInfo {
    std::string format;       // "MP4", "Matroska"
    std::string codec;        // "h264"
    std::int64_t length = 0;  // microseconds of the part chosen, as the clip declares it; 0: not known
};

// Where the frames go; a failure (a pipe closed) stops the decoding and
// comes back unchanged.
class ClipOutput {
public:
    virtual ~ClipOutput() = default;
    virtual Result<void> opened(const ClipInfo& info) = 0;
    // Where the next frame's bytes may be written, so that they need no
    // copy; null: the decoder's own memory.
    virtual Result<std::uint8_t*> frameBuffer(std::size_t) { return static_cast<std::uint8_t*>(nullptr); }
    virtual Result<void> frame(const ClipFrame& frame) = 0;
};

// The clip's bytes come from a file, or from memory (the fuzz target's).
// A clip that does not open, has no video stream, is damaged or cut, or
// whose start lies past its end is an Input failure whose detail is the
// reason, in the decoder's words where it gave some.
Result<void> decodeClipFile(const std::string& path, const ClipChoice& choice, ClipOutput& output);
Result<void> decodeClipBytes(std::span<const std::uint8_t> bytes, const ClipChoice& choice, ClipOutput& output);

// FFmpeg's log lines go nowhere; the last error line is kept as a reason.
void quietDecoderLog();

}  // namespace blokaro::video
