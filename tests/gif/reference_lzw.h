#pragma once
// A plain LZW coder over the hashed string table, step by step as the GIF
// writer's coder is described, with nothing done for speed: the yardstick
// for the fast coders.
#include <cstdint>

#include "scratch_folder.h"

namespace blokaro::test {

// The image data sub-blocks (count bytes included, terminator excluded) of a
// width x height frame of pixels, row-major.
Bytes referenceImageData(const Bytes& pixels, int width, int height, int minCodeSize);

}  // namespace blokaro::test
