#pragma once
// One decoder per kind, each given the whole input from its first byte.
#include "image/image_decoder.h"

namespace blokaro::decoding {

DecodeOutcome decodePng(ByteInput& input, const FrameConsumer& consumer);
DecodeOutcome decodeJpeg(ByteInput& input, const FrameConsumer& consumer);
DecodeOutcome decodeGif(ByteInput& input, const FrameConsumer& consumer);
DecodeOutcome decodeBmp(ByteInput& input, const FrameConsumer& consumer);

// Shared wording of the problems.
std::string truncated(ImageKind kind);
std::string damaged(ImageKind kind, const std::string& reason);
std::string tooLarge(long long width, long long height);
[[nodiscard]] bool sizeAllowed(long long width, long long height);

// Allocates width x height RGBA pixels; false when memory runs out.
[[nodiscard]] bool allocate(RgbaImage& image, int width, int height);

}  // namespace blokaro::decoding
