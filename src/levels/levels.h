#pragma once
// Choosing each cell's density level from its brightness.
#include "levels/cell_brightness.h"
#include "model/chunk.h"

namespace blokaro {

enum class Dither {
    Diffuse,  // Floyd-Steinberg: each cell's error is passed on to its neighbours
    None,     // each cell on its own
};

// The share of its 16 pixels that level L lights: 0 for level 0, else (L + 1) / 16.
inline constexpr double levelCoverage(int level) { return level == 0 ? 0.0 : (level + 1) / 16.0; }

// The level whose coverage is nearest to e; a tie goes to the lower level.
int nearestLevel(double e);

// Fills every cell of the chunk picture. Rows are visited top to bottom,
// each left to right; with diffusion, e = b + the error carried into the
// cell, and e - coverage goes 7/16 right, 3/16 below-left, 5/16 below and
// 1/16 below-right, shares outside the picture dropped. invert uses 1 - b.
void chooseLevels(const CellBrightness& cells, Dither dither, bool invert, ChunkImage& chunk);

}  // namespace blokaro
