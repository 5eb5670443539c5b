#pragma once
// A video clip's frames for a program that links no FFmpeg: the helper
// blokaro-video decodes the clip in a process of its own and hands the
// frames over a pipe (clip_protocol.h), each read here into a decoder's sink
// as a still picture of its size, so that it is scaled and converted exactly
// as a picture file of those pixels is.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/picture_sink.h"
#include "result/result.h"

namespace blokaro::video {

// The part of a clip and its frames: decimal seconds and frames a second as
// the user wrote them, passed on to the helper.
struct ClipRequest {
    std::optional<std::string> start, duration, fps;
};

// What the helper says of the clip before its frames.
struct ClipHeader {
    std::string format;       // "MP4"
    std::string codec;        // "h264"
    std::int64_t length = 0;  // microseconds of the part chosen; 0: not known
};

struct ClipTiming {
    std::int64_t start = 0;     // microseconds from the chosen start
    std::int64_t duration = 0;  // microseconds on show
};

// Told before each frame reaches the sink; its failure stops the clip.
using ClipFrameNote = std::function<Result<void>(const ClipTiming& timing)>;

// The helper beside the running program ("/usr/bin/blokaro-video" for
// "/usr/bin/blokaro-cli"); empty when the program's own path is not known.
std::string helperBesideProgram();

struct ClipReading {
    std::string helper;  // the helper program's path
    ClipRequest request;
    ClipFrameNote note;                             // may be empty
    std::function<void(const ClipHeader&)> opened;  // may be empty
    // After "video of more than 10000 frames" in that refusal.
    std::string frameLimitAdvice = " (choose fewer with --fps, --start or --duration)";
    // When set, looked at while the helper is waited for (every 50 ms at
    // most): once true the clip stops, the helper with it, failing with
    // "stopped". Null: the reader waits as long as the helper takes.
    const std::atomic<bool>* stop = nullptr;
};

// Every frame of the clip at path into the sink, one still picture each,
// up to MaxClipFrames. The helper's refusal of the clip ("damaged video:
// ..."), its crash, a frame more than the limit, are Input failures whose
// detail says so; a failure of the sink or the note comes back unchanged
// and stops the helper.
Result<void> readClip(const std::string& path, const ClipReading& reading, PictureSink& sink);

// Sinks that convert frames side by side, one thread each, while the next
// frames are read: frame k goes to sink k % count(), and once converted is
// taken, on the calling thread and in the clip's order, before that sink
// gets another.
class ClipWorkers {
public:
    virtual ~ClipWorkers() = default;
    virtual std::size_t count() const = 0;
    // The sink of one worker; only that worker's thread calls it.
    virtual PictureSink& sink(std::size_t worker) = 0;
    // The frame the worker converted last, with its time.
    virtual Result<void> take(std::size_t worker, const ClipTiming& timing) = 0;
};

// The same with the workers (reading.note is not called: take has the time).
// A sink's failure, or take's, comes back unchanged.
Result<void> readClip(const std::string& path, const ClipReading& reading, ClipWorkers& workers);

}  // namespace blokaro::video
