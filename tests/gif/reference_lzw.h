#pragma once
// A plain LZW coder over a hashed string table, step by step as GIF's LZW
// is described, with nothing done for speed: the reference the writer's
// fast coder is checked against.
#include <cstdint>

#include "scratch_folder.h"

namespace blokaro::test {

// The image data sub-blocks (count bytes included, terminator excluded) of a
// width x height frame of pixels, row-major.
Bytes referenceImageData(const Bytes& pixels, int width, int height, int minCodeSize);

}  // namespace blokaro::test
