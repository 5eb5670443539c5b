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

// A striped block of `width` x `height` chunk bytes crossing a still
// gradient and back in the frames (so that the loop is smooth), its stripes
// moving through it, so that each frame changes every byte of the block and
// those it leaves: several hundred bytes a frame, in runs a row long.
std::vector<ChunkImage> stripedBlockAnimation(std::size_t count, std::size_t width, std::size_t height);

}  // namespace blokaro::test
