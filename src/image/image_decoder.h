#pragma once
// Decoding PNG, JPEG, GIF and BMP pictures into 8-bit RGBA. The kind is
// told by the signature, never by a name. A still picture goes to its sink
// row by row as it is decoded and an animation frame by frame, so memory
// does not grow with a picture's size where the format allows that; where
// it does not, and for the time a picture takes, the budgets below hold
// whatever a file claims.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "image/image_input.h"
#include "image/picture_sink.h"
#include "image/rgba_image.h"

namespace blokaro {

enum class ImageKind { Png, Jpeg, Gif, Bmp };

// Larger pictures and longer animations are refused before any of their
// pixels are decoded.
inline constexpr int MaxImageSide = 16384;
inline constexpr int MaxGifFrames = 10000;
// What a decoder may hold for a picture it cannot pass on row by row: an
// interlaced PNG, a progressive JPEG's coefficients, an animation's canvas
// with the pixels a frame restores.
inline constexpr std::uint64_t MaxPictureMemory = std::uint64_t{128} << 20;
// The pixels a still picture may have (16384 x 8192), its decoding and
// measuring bounding the time a small file takes; a PNG's inflated bytes
// count a quarter of a pixel each.
inline constexpr std::uint64_t MaxPixelWork = std::uint64_t{1} << 27;
// What an animation's frames may cost in all: each frame pixel that LZW
// decodes counts one, and each canvas pixel that a frame or a disposal
// changes, composited and measured again, one more (the two cost about the
// same). 201326592 takes 1,310 frames of 320 x 240 or 69 of 1200 x 1200, and
// keeps the worst file of 1 MiB (solid frames at their tightest coding) well
// within 2 s.
inline constexpr std::uint64_t MaxAnimationWork = std::uint64_t{3} << 26;
// A progressive JPEG decodes its coefficient blocks once a scan: the blocks
// of all scans together (each scan counted at least ScanCharge blocks).
inline constexpr std::uint64_t MaxScanBlocks = std::uint64_t{1} << 24;

// Bytes a signature needs at most.
inline constexpr std::size_t SignatureSize = 8;

std::optional<ImageKind> recogniseImage(const std::uint8_t* bytes, std::size_t size);

// "PNG", "JPEG", "GIF" or "BMP".
const char* imageKindName(ImageKind kind);

// Takes each frame; false stops the decoding (the consumer's own failure).
using FrameConsumer = std::function<bool(const RgbaImage& frame)>;

struct [[nodiscard]] DecodeOutcome {
    std::string problem;           // empty on success: what is wrong with the input, in plain words
    bool consumerStopped = false;  // the consumer said stop; problem stays empty

    bool ok() const { return problem.empty() && !consumerStopped; }
};

// Decodes every frame of the input (one for all but an animated GIF) into the sink.
DecodeOutcome decodeImage(ByteInput& input, PictureSink& sink);
DecodeOutcome decodeImageBytes(const std::uint8_t* bytes, std::size_t size, PictureSink& sink);
// A problem that names no file: the caller names it. The file is read as
// cat reads it: a FIFO waits for its writer and a pipe is read to its end.
DecodeOutcome decodeImageFile(const std::string& path, PictureSink& sink);

// The same, each frame assembled whole for the consumer: a still picture
// that would need more than MaxPictureMemory is refused.
DecodeOutcome decodeImage(ByteInput& input, const FrameConsumer& consumer);
DecodeOutcome decodeImageBytes(const std::uint8_t* bytes, std::size_t size, const FrameConsumer& consumer);
DecodeOutcome decodeImageFile(const std::string& path, const FrameConsumer& consumer);

// Whether the file opens and starts with a known signature; the problem
// otherwise, with the system's reason. Only a regular file's signature is
// looked at: a pipe, FIFO or device is not opened here, its bytes are left
// for the decoder.
[[nodiscard]] std::string checkImageFile(const std::string& path);

}  // namespace blokaro
