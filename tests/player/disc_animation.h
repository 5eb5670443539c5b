#pragma once
// An animation as `blokaro-cli import --dither=ordered` makes it from a
// 256 x 192 picture: a lit disc crossing a still gradient, so that each
// frame changes only the cells the disc leaves and reaches.
#include <cstddef>
#include <vector>

#include "levels/levels.h"
#include "model/chunk.h"

namespace blokaro::test {

std::vector<ChunkImage> discAnimation(std::size_t count, Dither dither = Dither::Ordered);

}  // namespace blokaro::test
