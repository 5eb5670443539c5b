#include "levels/levels.h"

#include <algorithm>
#include <array>

namespace blokaro {

namespace {

using CellLevels = std::array<std::uint8_t, static_cast<std::size_t>(CellColumns) * CellRows>;

std::size_t cellIndex(int x, int y) { return static_cast<std::size_t>(y * CellColumns + x); }

// Two cells a byte, the left one in the low nibble.
void pack(const CellLevels& levels, ChunkImage& chunk) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<std::uint8_t>(levels[2 * i] | levels[2 * i + 1] << 4);
}

// The error carried into each cell, with a column on either side and a row
// below that take the shares falling outside the picture.
class CarriedError {
public:
    double& at(int x, int y) { return error_[static_cast<std::size_t>(y * Stride + x + 1)]; }

private:
    static constexpr int Stride = CellColumns + 2;
    std::array<double, static_cast<std::size_t>(Stride) * (CellRows + 1)> error_{};
};

void diffuseCell(const CellBrightness& cells, bool invert, int x, int y, CarriedError& carried, CellLevels& levels) {
    const double b = cells[cellIndex(x, y)];
    const double e = (invert ? 1 - b : b) + carried.at(x, y);
    const int level = nearestLevel(e);
    levels[cellIndex(x, y)] = static_cast<std::uint8_t>(level);
    const double error = e - levelCoverage(level);
    carried.at(x + 1, y) += error * 7 / 16;
    carried.at(x - 1, y + 1) += error * 3 / 16;
    carried.at(x, y + 1) += error * 5 / 16;
    carried.at(x + 1, y + 1) += error * 1 / 16;
}

// Cell (x, y) takes shares from (x - 1, y) and from (x - 1 .. x + 1, y - 1)
// only, so the cells of one anti-diagonal x + 2y = step need nothing from
// each other. Visiting the steps in order, each top to bottom, hands every
// cell the same shares in the same order as visiting the rows top to bottom,
// each left to right: the sums, and so the levels, are the same to the last
// bit, while the processor works on a whole diagonal at once instead of
// waiting for each cell's error before starting the next.
void diffuse(const CellBrightness& cells, bool invert, CellLevels& levels) {
    CarriedError carried;
    const int steps = CellColumns + 2 * (CellRows - 1);
    for (int step = 0; step < steps; ++step) {
        const int top = std::max(0, (step - CellColumns + 2) / 2);  // x = step - 2y must stay below 64
        const int bottom = std::min(CellRows - 1, step / 2);
        for (int y = top; y <= bottom; ++y) diffuseCell(cells, invert, step - 2 * y, y, carried, levels);
    }
}

}  // namespace

// Above 1/16, level L's coverage is (L + 1)/16, so the nearest level is
// 16 e - 1 rounded half down: the ceiling of 16 e - 1.5, at least 1. For e up
// to 1 the product and the difference are exact in binary, so ties are found
// exactly.
int nearestLevel(double e) {
    if (!(e > levelCoverage(1) / 2)) return 0;  // NaN too
    const double t = e * 16 - 1.5;
    if (t > 14) return 15;
    int level = static_cast<int>(t);  // toward zero
    if (level < t) ++level;
    return std::max(1, level);
}

void chooseLevels(const CellBrightness& cells, Dither dither, bool invert, ChunkImage& chunk) {
    CellLevels levels;
    switch (dither) {
    case Dither::Diffuse:
        diffuse(cells, invert, levels);
        break;
    case Dither::None:
        for (std::size_t i = 0; i < cells.size(); ++i)
            levels[i] = static_cast<std::uint8_t>(nearestLevel(invert ? 1 - cells[i] : cells[i]));
        break;
    }
    pack(levels, chunk);
}

}  // namespace blokaro
