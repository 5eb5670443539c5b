#pragma once
// One decoder per kind, each given the whole input from its first byte, and
// the wording they share. Every refusal of an input is an Input failure.
#include <cstdint>
#include <string>

#include "image/image_decoder.h"

namespace blokaro::decoding {

Result<void> decodePng(ByteInput& input, PictureSink& sink);
Result<void> decodeJpeg(ByteInput& input, PictureSink& sink);
Result<void> decodeGif(ByteInput& input, PictureSink& sink);
Result<void> decodeBmp(ByteInput& input, PictureSink& sink);

// An input refused for what the problem says, in plain words.
Failure refused(std::string problem);
// "truncated PNG picture", "damaged PNG picture", with " (detail)" where there is one.
Failure truncated(ImageKind kind, const std::string& detail = "");
Failure damaged(ImageKind kind, const std::string& reason);
Failure tooLarge(long long width, long long height);
[[nodiscard]] bool sizeAllowed(long long width, long long height);
// "picture of 16384 x 16384 pixels has more than the 134217728 pixels ..."
Failure tooManyPixels(long long width, long long height);
[[nodiscard]] bool pixelsAllowed(long long width, long long height);
// what: "interlaced PNG picture" and the like; bytes: what holding it would take.
Failure tooMuchMemory(const std::string& what, long long width, long long height, std::uint64_t bytes);
// What a decoder's own memory lack is.
Failure outOfMemory();

// Allocates width x height RGBA pixels within MaxPictureMemory; false when
// that is more or memory runs out.
[[nodiscard]] bool allocate(RgbaImage& image, int width, int height);

}  // namespace blokaro::decoding
