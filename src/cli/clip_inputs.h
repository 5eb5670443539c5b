#pragma once
// import's video INPUTs: told from pictures by their first bytes, their
// frames read through the helper (video/clip_reader) with --fps, --start and
// --duration, each frame's time made into a GIF delay.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/diagnostics.h"
#include "cli/usage_errors.h"
#include "image/picture_sink.h"
#include "result/result.h"
#include "video/clip_reader.h"

namespace blokaro::cli {

extern const OptionSpec FpsOption, StartOption, DurationOption;

// A regular file that starts as a video container does and as no picture
// the decoders read.
bool isVideoInput(const std::string& path);

// The usage error of --fps, --start or --duration, if any.
[[nodiscard]] Result<void> clipOptionProblem(const Arguments& arguments);
// Whether any of the three is given.
bool anyClipOption(const Arguments& arguments);

// The hundredths of a second each frame of a clip shows, rounded on the
// clip's running time so that the delays add up to its length (at least 1
// each, as GIF viewers do not show shorter frames).
class ClipDelays {
public:
    std::uint16_t next(const video::ClipTiming& timing);

private:
    std::int64_t given_ = 0;  // hundredths handed out so far
};

// Decodes each INPUT, a picture or a clip, into a sink.
class ImportInputs {
public:
    // setDelay, when not empty, takes each clip frame's delay before the
    // frame, and the default delay again after each clip.
    ImportInputs(const Arguments& arguments, std::vector<std::string> inputs,
                 std::function<void(std::uint16_t)> setDelay, std::uint16_t defaultDelay);

    const std::vector<std::string>& paths() const { return inputs_; }
    // Where a clip's progress line goes, when it takes more than a second.
    void showProgressOn(Diagnostics& diagnostics) { progress_ = &diagnostics; }
    bool isVideo(std::size_t index) const { return video_[index]; }
    bool anyVideo() const;

    Result<void> decode(std::size_t index, PictureSink& sink) const;
    // The same, a clip's frames converted by the workers side by side (a
    // picture still into the sink). outputFailed: whether the failure is the
    // sink's, the workers' or their consumer's rather than the input's.
    Result<void> decode(std::size_t index, PictureSink& sink, video::ClipWorkers& workers, bool& outputFailed) const;

private:
    struct ClipState {
        ClipDelays delays;
        std::size_t frames = 0;
        std::int64_t length = 0;
    };
    video::ClipReading readingFor(std::size_t index, ClipState& state) const;
    void finishClip() const;

    std::vector<std::string> inputs_;
    std::vector<bool> video_;
    video::ClipRequest request_;
    std::function<void(std::uint16_t)> setDelay_;
    std::uint16_t defaultDelay_;
    Diagnostics* progress_ = nullptr;
};

// A decoder's "not a PNG, JPEG, GIF or BMP picture" as import says it,
// naming video too; any other failure unchanged.
Failure importInputFailure(const Failure& failure);

}  // namespace blokaro::cli
