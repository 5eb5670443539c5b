#pragma once
// Decoding the pictures of the format table below into 8-bit RGBA. The
// kind is told by the signature, never by a name. A still picture goes to
// its sink row by row as it is decoded and an animation frame by frame, so
// memory does not grow with a picture's size where the format allows that;
// where it does not, and for the time a picture takes, the budgets below
// hold whatever a file claims.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/image_input.h"
#include "image/picture_sink.h"
#include "image/rgba_image.h"
#include "result/result.h"

namespace blokaro {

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

enum class ImageKind { Png, Jpeg, Gif, Bmp };

// The formats the decoders read, one row each in ImageKind's order: the
// recognition, the names in messages and help, the decoding and the
// extensions (the completion's, the command line's refusal of an OUTPUT
// named like a picture) all follow from the table of image_decoder.cpp.
struct ImageFormat {
    ImageKind kind;
    const char* name;  // "PNG", as the texts write it: "a PNG", "not a PNG, JPEG, GIF or BMP picture"
    // Whether a file starting with the size bytes (SignatureSize or fewer) is one.
    bool (*hasSignature)(const std::uint8_t* bytes, std::size_t size);
    // The whole input from its first byte into the sink.
    Result<void> (*decode)(ByteInput& input, PictureSink& sink);
    const char* extensions;  // lower case, the usual first, as a shell pattern joins them: "jpg|jpeg"
};

std::span<const ImageFormat> imageFormats();

std::optional<ImageKind> recogniseImage(const std::uint8_t* bytes, std::size_t size);

// "PNG", "JPEG", "GIF" or "BMP".
const char* imageKindName(ImageKind kind);
// Whether a file of that lower-case extension ("jpeg") is named as one of the formats.
bool isImageExtension(std::string_view extension);
// The names in the table's order joined by commas and, before the last,
// the conjunction, each after the article: "PNG, JPEG, GIF or BMP", "a PNG,
// a JPEG, a GIF or a BMP".
std::string imageFormatNames(const std::string& conjunction, const std::string& article = "");
// What a file of none of the formats is: "not a PNG, JPEG, GIF or BMP picture".
std::string notAPictureText();

// Takes each frame; its failure stops the decoding and is the decoding's.
using FrameConsumer = std::function<Result<void>(const RgbaImage& frame)>;

// Decodes every frame of the input (one for all but an animated GIF) into
// the sink. An input that is not a picture of the table, or not a whole
// one, is an Input failure whose detail says so in plain words ("truncated
// PNG picture"); a memory lack is Memory; a file that does not open or read
// is Opening or Reading with the system's errno. A failure of the sink (or
// consumer) stops the decoding and comes back unchanged.
Result<void> decodeImage(ByteInput& input, PictureSink& sink);
Result<void> decodeImageBytes(const std::uint8_t* bytes, std::size_t size, PictureSink& sink);
// The file is read as cat reads it: a FIFO waits for its writer and a pipe
// is read to its end.
Result<void> decodeImageFile(const std::string& path, PictureSink& sink);

// The same, each frame assembled whole for the consumer: a still picture
// that would need more than MaxPictureMemory is refused.
Result<void> decodeImageBytes(const std::uint8_t* bytes, std::size_t size, const FrameConsumer& consumer);
Result<void> decodeImageFile(const std::string& path, const FrameConsumer& consumer);

// Whether the file opens and starts with a known signature, failing as the
// decoding would. Only a regular file's signature is looked at: a pipe, FIFO
// or device is not opened here, its bytes are left for the decoder.
Result<void> checkImageFile(const std::string& path);

}  // namespace blokaro
