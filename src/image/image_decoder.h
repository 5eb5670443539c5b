#pragma once
// Decoding PNG, JPEG, GIF and BMP pictures into 8-bit RGBA frames. The kind
// is told by the signature, never by a name. Every frame goes to the
// consumer as soon as it is complete, so an animation of any length needs
// the memory of about two frames.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "image/image_input.h"
#include "image/rgba_image.h"

namespace blokaro {

enum class ImageKind { Png, Jpeg, Gif, Bmp };

// Larger pictures and longer animations are refused before memory runs out.
inline constexpr int MaxImageSide = 16384;
inline constexpr int MaxGifFrames = 10000;
// Every frame of an animation hands over the whole canvas: a few bytes a
// frame on a large canvas would otherwise cost hours. This bounds the
// canvas pixels of all frames together (16 frames of 16384 x 16384).
inline constexpr std::uint64_t MaxGifCanvasPixels = std::uint64_t{1} << 32;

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

// Decodes every frame of the input (one for all but an animated GIF).
DecodeOutcome decodeImage(ByteInput& input, const FrameConsumer& consumer);
DecodeOutcome decodeImageBytes(const std::uint8_t* bytes, std::size_t size, const FrameConsumer& consumer);
// A problem that names no file: the caller names it. The file is read as
// cat reads it: a FIFO waits for its writer and a pipe is read to its end.
DecodeOutcome decodeImageFile(const std::string& path, const FrameConsumer& consumer);

// Whether the file opens and starts with a known signature; the problem
// otherwise, with the system's reason. Only a regular file's signature is
// looked at: a pipe, FIFO or device is not opened here, its bytes are left
// for the decoder.
[[nodiscard]] std::string checkImageFile(const std::string& path);

}  // namespace blokaro
