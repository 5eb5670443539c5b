/*
 * Tells import's video inputs from its pictures, checks the three clip options and decodes each
 * input into a sink. ImportInputs settles once, when it is built, which inputs are clips; decode
 * then sends a picture to the image decoder and a clip to video::readClip. For a clip, readingFor
 * makes the callbacks that set each frame's delay and show progress, with their running state in a
 * ClipState of that one decode, and finishClip puts the default delay back. clipOptionProblem has
 * to come first, as the constructor passes the option texts on unchecked.
 */
#include "cli/clip_inputs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

#include "cli/diagnostics.h"

#include "file_system/file_prefix.h"
#include "file_system/picture_file_rules.h"
#include "image/image_decoder.h"
#include "video/video_signature.h"

namespace blokaro::cli {

namespace {

// The most ticks a second --fps takes.
constexpr int MaxClipFps = 1000;
const std::string FpsHelp =
    "a video INPUT: the frame on show at each 1/F second (F up to " + std::to_string(MaxClipFps) + ")";

}  // namespace

// FpsHelp has to be defined above this: the globals of one source file are set up in order, and
// the option takes only a pointer to its characters.
const OptionSpec FpsOption{"--fps", "F", {}, FpsHelp.c_str()};
const OptionSpec StartOption{"--start", "SECONDS", {}, "a video INPUT: begin at this time (default 0)"};
const OptionSpec DurationOption{
    "--duration", "SECONDS", {}, "a video INPUT: take this much of it (default: to its end)"};

namespace {

// A plain decimal number ("2", "0.5").
std::optional<double> decimalFrom(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // In fixed form from_chars takes no exponent, so "1e3" stops at the e and is refused like
    // "2s". Writing !(value >= 0) also refuses NaN, which it reads from "nan".
    if (error != std::errc() || stop != end || !(value >= 0)) return std::nullopt;
    return value;
}

std::string invalid(const std::string& text, const char* option, const std::string& range) {
    return "invalid value '" + printableName(text) + "' for " + option + " (" + range + ")";
}

}  // namespace

bool isVideoInput(const std::string& path) {
    // A pipe stops here, before bytes are read from it that the decoder would then miss.
    if (!regularFileSize(path)) return false;
    std::uint8_t start[video::VideoSignatureSize] = {};
    const Result<std::size_t> count = readFilePrefixCount(path, start, sizeof start, SlowFileReads::WaitForData);
    if (!count) return false;
    // A picture wins over a video signature. A short file is judged on the bytes it has.
    return !recogniseImage(start, count.value()) && video::hasVideoSignature(start, count.value());
}

Result<void> clipOptionProblem(const Arguments& arguments) {
    if (const auto fps = arguments.value(FpsOption.name)) {
        const auto value = decimalFrom(*fps);
        // 1000 passes and 0 does not; --start, unlike the other two, may be 0.
        if (!value || *value <= 0 || *value > MaxClipFps)
            return usageError(invalid(*fps, FpsOption.name, "more than 0, up to " + std::to_string(MaxClipFps)));
    }
    if (const auto start = arguments.value(StartOption.name); start && !decimalFrom(*start))
        return usageError(invalid(*start, StartOption.name, "seconds from 0, as 12 or 1.5"));
    if (const auto duration = arguments.value(DurationOption.name)) {
        const auto value = decimalFrom(*duration);
        if (!value || *value <= 0)
            return usageError(invalid(*duration, DurationOption.name, "seconds more than 0, as 3 or 0.5"));
    }
    return {};
}

bool anyClipOption(const Arguments& arguments) {
    return arguments.value(FpsOption.name) || arguments.value(StartOption.name) || arguments.value(DurationOption.name);
}

std::uint16_t ClipDelays::next(const video::ClipTiming& timing) {
    // Hundredths from the clip's start to the frame's end, rounded.
    const std::int64_t end = (timing.start + timing.duration + 5000) / 10000;
    // Only what was handed out is counted, so later frames make up for rounding and clamping.
    // Frames of 33,333 microseconds end at 3, 7 and 10 hundredths and get 3, 4 and 3.
    const std::int64_t delay = std::clamp<std::int64_t>(end - given_, 1, 65535);
    given_ += delay;
    return static_cast<std::uint16_t>(delay);
}

ImportInputs::ImportInputs(const Arguments& arguments, std::vector<std::string> inputs,
                           std::function<void(std::uint16_t)> setDelay, std::uint16_t defaultDelay)
    : inputs_(std::move(inputs)), setDelay_(std::move(setDelay)), defaultDelay_(defaultDelay) {
    // The parameter has been moved from by now, so the loop reads the member.
    for (const std::string& input : inputs_) video_.push_back(isVideoInput(input));
    request_.fps = arguments.value(FpsOption.name);
    request_.start = arguments.value(StartOption.name);
    request_.duration = arguments.value(DurationOption.name);
}

bool ImportInputs::anyVideo() const {
    for (const bool video : video_)
        if (video) return true;
    return false;
}

namespace {

// "clip.mp4: frame 120, 4.80 of 10.00 s"
std::string progressText(const std::string& path, std::size_t frames, std::int64_t at, std::int64_t length) {
    auto seconds = [](std::int64_t micros) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(micros) / 1e6);
        return std::string(text);
    };
    std::string text = printableName(path) + ": frame " + std::to_string(frames) + ", " + seconds(at);
    if (length > 0) text += " of " + seconds(length);
    return text + " s";
}

}  // namespace

// The callbacks keep references to state and to this object, so both must outlive the reading.
video::ClipReading ImportInputs::readingFor(std::size_t index, ClipState& state) const {
    video::ClipReading reading;
    reading.helper = video::helperBesideProgram();
    reading.request = request_;
    reading.opened = [&state](const video::ClipHeader& header) { state.length = header.length; };
    reading.note = [this, index, &state](const video::ClipTiming& timing) -> Result<void> {
        if (setDelay_) setDelay_(state.delays.next(timing));
        ++state.frames;
        if (progress_ != nullptr)
            progress_->progress(
                progressText(inputs_[index], state.frames, timing.start + timing.duration, state.length));
        return {};
    };
    return reading;
}

void ImportInputs::finishClip() const {
    if (setDelay_) setDelay_(defaultDelay_);
    if (progress_ != nullptr) progress_->finishProgress();
}

Result<void> ImportInputs::decode(std::size_t index, PictureSink& sink) const {
    const std::string& input = inputs_[index];
    if (!video_[index]) return decodeImageFile(input, sink);
    ClipState state;
    Result<void> read = video::readClip(input, readingFor(index, state), sink);
    // Runs before the result is returned, so a clip that failed does not leave its last delay to
    // the next input either.
    finishClip();
    return read;
}

namespace {

// The workers of a clip, each frame's delay set before it is taken, and
// whose failure it was noted.
class TimedWorkers final : public video::ClipWorkers {
public:
    // Keeps references to workers and note, which must outlive it. Each worker's sink is wrapped
    // so that its failure can be told from the input's.
    TimedWorkers(video::ClipWorkers& workers, const video::ClipFrameNote& note) : workers_(workers), note_(note) {
        for (std::size_t i = 0; i < workers.count(); ++i)
            watched_.push_back(std::make_unique<WatchedSink>(workers.sink(i)));
    }

    std::size_t count() const override { return workers_.count(); }
    PictureSink& sink(std::size_t worker) override { return *watched_[worker]; }
    Result<void> take(std::size_t worker, const video::ClipTiming& timing) override {
        if (note_) {
            // A failed note returns before the worker's result is taken and does not count in
            // failed().
            if (Result<void> noted = note_(timing); !noted) return noted;
        }
        Result<void> taken = workers_.take(worker, timing);
        failed_ = failed_ || !taken;
        return taken;
    }

    bool failed() const {
        for (const auto& sink : watched_)
            if (sink->failed()) return true;
        return failed_;
    }

private:
    video::ClipWorkers& workers_;
    const video::ClipFrameNote& note_;
    std::vector<std::unique_ptr<WatchedSink>> watched_;
    bool failed_ = false;
};

}  // namespace

Result<void> ImportInputs::decode(std::size_t index, PictureSink& sink, video::ClipWorkers& workers,
                                  bool& outputFailed) const {
    if (!video_[index]) {
        WatchedSink watched(sink);
        Result<void> decoded = decodeImageFile(inputs_[index], watched);
        outputFailed = watched.failed();
        return decoded;
    }
    ClipState state;
    const video::ClipReading reading = readingFor(index, state);
    // timed refers to reading.note, so reading is a named local declared before it.
    TimedWorkers timed(workers, reading.note);
    Result<void> read = video::readClip(inputs_[index], reading, timed);
    outputFailed = timed.failed();
    finishClip();
    return read;
}

Failure importInputFailure(const Failure& failure) {
    // Matching the exact text leaves every other failure with its own message.
    if (failure.what != Failed::Input || failure.detail != notAPictureText()) return failure;
    return Failure{failure.what, failure.error, failure.detail + " or a video"};
}

}  // namespace blokaro::cli
