/*
 * Works out which frames a path offers and words the status line about them. The picture rules
 * decide first, then the Spectrum reader, then the image signatures and last the video signature.
 * Chunk and screen files are only measured, so their screens stay empty and readFileFrame fetches
 * a later frame from disk; tapes, snapshots and decoded pictures come back with their screens in
 * memory. A clip returns with no screens and a count of 0, to be filled in by its conversion.
 */
#include "app/dropped_frames.h"

#include <algorithm>

#include "colour/picture_screens.h"
#include "file_system/file_prefix.h"
#include "file_system/path_parts.h"
#include "image/image_decoder.h"
#include "model/chunk.h"
#include "spectrum_readers/plus3dos_screen_file.h"
#include "spectrum_readers/spectrum_input.h"
#include "spectrum_words/spectrum_words.h"
#include "video/video_signature.h"

namespace blokaro {

namespace {

// Whole pictures in a file of that size, at least the one the rules load.
std::size_t wholeFrames(const std::string& path, std::size_t frameSize) {
    // The division drops a partial picture at the end: with a frameSize of 100, 250 bytes give 2
    // frames. 40 bytes, or a size that cannot be had, still count as 1.
    const auto size = regularFileSize(path);
    return size ? std::max<std::size_t>(1, static_cast<std::size_t>(*size / frameSize)) : 1;
}

// Why a picture gives no frame, in the command line's words.
std::string pictureProblem(const Failure& failure) {
    switch (failure.what) {
    case Failed::Opening:
        return "cannot open: " + failure.explanation();
    case Failed::Reading:
        return "cannot read: " + failure.explanation();
    case Failed::Memory:
        return "out of memory";
    default:
        return failure.detail;
    }
}

// A picture the decoders read, by its signature: its frames as colour
// screens, or the decoder's reason; anything else stays nothing.
Result<DroppedFrames> pictureFrames(const std::string& path, const std::vector<std::uint8_t>& start) {
    DroppedFrames frames;
    const auto kind = recogniseImage(start.data(), start.size());
    if (!kind) {
        if (video::hasVideoSignature(start.data(), start.size())) {
            frames.kind = PictureKind::Screen;
            frames.kindName = "video";  // named by its format once the clip opens
            frames.clip = true;
            // With count still 0, this makes the status line speak of converting the first frame,
            // and lets stepFrame wait for frames beyond the count.
            frames.complete = false;
        }
        return frames;
    }
    Result<std::vector<ScreenImage>> picture = screensOfPictureFile(path);
    // Whatever stopped the decoder becomes Failed::Input; the first kind of failure lives on only
    // in the wording.
    if (!picture) return Failure{Failed::Input, 0, pictureProblem(picture.failure())};
    frames.kindName = std::string(imageKindName(*kind)) + " picture";
    frames.kind = PictureKind::Screen;
    frames.screens = std::move(picture.value());
    frames.count = frames.screens.size();
    return frames;
}

}  // namespace

Result<DroppedFrames> recogniseDroppedFrames(const std::string& path) {
    DroppedFrames frames;
    frames.kind = pictureKindByRules(path);
    if (frames.kind == PictureKind::Chunk) {
        frames.count = wholeFrames(path, ChunkImageSize);
        frames.kindName = "chunk file";
        return frames;
    }
    if (frames.kind == PictureKind::Screen) {
        frames.count = wholeFrames(path, ScreenImageSize);
        frames.kindName = "screen file";
        return frames;
    }
    Result<SpectrumInput> read = readSpectrumInput(path, SlowFileReads::TakeWhatIsThere);
    if (!read) return frames;
    SpectrumInput& input = read.value();
    // The bytes already read serve for the signature checks.
    if (!input.spectrum) return pictureFrames(path, input.start);
    SpectrumFile& file = *input.spectrum;
    // A file whose screens could not be read and one read well but holding none are separate
    // failures, each with its own reason.
    if (!file.screens) return file.screens.failure();
    frames.kindName = spectrumFormatName(file.format);
    if (file.screens.value().empty()) return spectrumFailure({SpectrumProblem::WithoutScreen, file.format});
    frames.kind = PictureKind::Screen;
    for (FileScreen& screen : file.screens.value()) frames.screens.push_back(screen.screen);
    frames.count = frames.screens.size();
    return frames;
}

bool readFileFrame(const std::string& path, std::size_t index, std::uint8_t* picture, std::size_t size) {
    std::vector<std::uint8_t> bytes((index + 1) * size);
    // Reads from the start of the file through the wanted frame: index 2 of size 100 reads 300
    // bytes and keeps the last 100. A short read returns before the copy, so picture is left as it
    // was.
    const Result<FileStart> read =
        readFileStart(path, bytes.data(), bytes.size(), SlowFileReads::TakeWhatIsThere, false);
    if (!read || read.value().count < bytes.size()) return false;
    std::copy_n(bytes.end() - static_cast<long>(size), size, picture);
    return true;
}

std::string droppedFileStatus(const std::string& path, const DroppedFrames& frames, std::size_t index) {
    const std::string name = splitAtLastSlash(path).name;
    // Must come before the general count test, or a clip still converting would be called no
    // picture at all.
    if (frames.clip && frames.count == 0)
        return name + ": " + frames.kindName + (frames.complete ? " without a frame" : ", converting the first frame");
    if (frames.count == 0)
        return name + ": not a screen, chunk picture, tape, snapshot, " + imageFormatNames("or") + " or video";
    // A lone chunk or screen file shows just its name, while a tape with one screen still gets its
    // kind and "frame 1 of 1".
    if (frames.count == 1 && frames.screens.empty()) return name;
    return name + ": " + frames.kindName + ", frame " + std::to_string(index + 1) + " of " +
           std::to_string(frames.count) + (frames.complete ? "" : " so far");
}

std::string fileFailureText(const Failure& failure) {
    if (const SpectrumRefusal* refusal = spectrumRefusalOf(failure))
        return spectrumRefusalText(*refusal, failure.detail);
    return failure.explanation();
}

std::string droppedFileStatus(const std::string& path, const Failure& failure) {
    return splitAtLastSlash(path).name + ": " + fileFailureText(failure);
}

}  // namespace blokaro
