#pragma once
// One decoder per kind, each given the whole input from its first byte.
#include <cstdint>
#include <string>

#include "image/image_decoder.h"

namespace blokaro::decoding {

DecodeOutcome decodePng(ByteInput& input, PictureSink& sink);
DecodeOutcome decodeJpeg(ByteInput& input, PictureSink& sink);
DecodeOutcome decodeGif(ByteInput& input, PictureSink& sink);
DecodeOutcome decodeBmp(ByteInput& input, PictureSink& sink);

// Shared wording of the problems.
std::string truncated(ImageKind kind);
std::string damaged(ImageKind kind, const std::string& reason);
std::string tooLarge(long long width, long long height);
[[nodiscard]] bool sizeAllowed(long long width, long long height);
// "picture of 16384 x 16384 pixels has more than the 268435456 pixels ..."
std::string tooManyPixels(long long width, long long height);
[[nodiscard]] bool pixelsAllowed(long long width, long long height);
// what: "interlaced PNG picture" and the like; bytes: what holding it would take.
std::string tooMuchMemory(const std::string& what, long long width, long long height, std::uint64_t bytes);

// Allocates width x height RGBA pixels within MaxPictureMemory; false when
// that is more or memory runs out.
[[nodiscard]] bool allocate(RgbaImage& image, int width, int height);

}  // namespace blokaro::decoding
