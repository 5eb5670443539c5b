#pragma once
// Choosing each cell's density level from its brightness.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "levels/cell_brightness.h"
#include "model/chunk.h"

namespace blokaro {

enum class Dither {
    Diffuse,  // Floyd-Steinberg: each cell's error is passed on to its neighbours
    Ordered,  // each cell against its threshold in a fixed 8 x 8 pattern
    None,     // each cell on its own
};

// Each cell's level, row by row, before two are packed into a byte.
using CellLevels = std::array<std::uint8_t, static_cast<std::size_t>(CellColumns) * CellRows>;

// The dithers of the chunk import, one row each in Dither's order (the
// order the help lists them in): the name --dither takes, whether a cell's
// error is carried into the cells after it (else a cell's level depends on
// its own brightness only, so a cell of an animation whose brightness stays
// keeps its level), and the level choice over the whole picture.
struct DitherMethod {
    Dither dither;
    const char* name;
    bool carriesError;
    void (*chooseAll)(const CellBrightness& light, CellLevels& levels);
};

std::span<const DitherMethod> ditherMethods();
const DitherMethod& ditherMethod(Dither dither);
std::optional<Dither> ditherNamed(std::string_view name);

// The share of its 16 pixels that level L lights: 0 for level 0, else (L + 1) / 16.
inline constexpr double levelCoverage(int level) { return level == 0 ? 0.0 : (level + 1) / 16.0; }

// The level whose coverage is nearest to e; a tie goes to the lower level.
int nearestLevel(double e);

// The threshold of cell (x, y) in the ordered pattern: (B + 1/2)/64, where B
// (0 to 63) is the cell's entry in the 8 x 8 Bayer matrix, repeated across
// the picture from its top left corner.
double orderedThreshold(int x, int y);

// The ordered choice: between the two neighbouring levels whose coverages
// hold b, the upper one when b's share of the way from the lower to the
// upper is above the threshold; b on a level's coverage gives that level.
// Below 0 gives 0, above 1 gives 15, NaN gives 0.
int orderedLevel(double b, double threshold);

// Fills every cell of the chunk picture. Rows are visited top to bottom,
// each left to right; with diffusion, e = b + the error carried into the
// cell, and e - coverage goes 7/16 right, 3/16 below-left, 5/16 below and
// 1/16 below-right, shares outside the picture dropped. Ordered and none
// choose each cell from its own b, so a cell whose b stays keeps its level.
// invert uses 1 - b.
void chooseLevels(const CellBrightness& cells, Dither dither, bool invert, ChunkImage& chunk);

}  // namespace blokaro
