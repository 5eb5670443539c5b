#include "levels/levels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace blokaro {

namespace {

void setCell(ChunkImage& chunk, int x, int y, int level) {
    std::uint8_t& byte = chunk[static_cast<std::size_t>(y) * ChunkByteColumns + static_cast<std::size_t>(x / 2)];
    byte = (x % 2 == 0) ? static_cast<std::uint8_t>((byte & 0xF0) | level)
                        : static_cast<std::uint8_t>((byte & 0x0F) | level << 4);
}

}  // namespace

// Exact, without comparing distances: above 1/16, level L's coverage is
// (L + 1)/16, so k = 16 e - 1 is the level as a real number and the nearest
// level rounds k half down. 16 e and the subtractions are exact in binary,
// so ties are found exactly.
int nearestLevel(double e) {
    if (!(e > levelCoverage(1) / 2)) return 0;  // NaN too
    const double k = e * 16 - 1;
    if (k >= 15) return 15;
    // The ceiling of k - 0.5, without a library call; below 1 is level 1.
    const double half = k - 0.5;
    int level = static_cast<int>(half);
    if (level < half) ++level;
    return std::max(1, level);
}

void chooseLevels(const CellBrightness& cells, Dither dither, bool invert, ChunkImage& chunk) {
    // One slot of padding at each end takes the shares that fall outside.
    std::array<double, CellColumns + 2> carried{};
    std::array<double, CellColumns + 2> below{};
    for (int y = 0; y < CellRows; ++y) {
        for (int x = 0; x < CellColumns; ++x) {
            const double b = cells[static_cast<std::size_t>(y * CellColumns + x)];
            const double e = (invert ? 1 - b : b) + carried[static_cast<std::size_t>(x) + 1];
            const int level = nearestLevel(e);
            setCell(chunk, x, y, level);
            if (dither == Dither::None) continue;
            const double error = e - levelCoverage(level);
            carried[static_cast<std::size_t>(x) + 2] += error * 7 / 16;
            below[static_cast<std::size_t>(x)] += error * 3 / 16;
            below[static_cast<std::size_t>(x) + 1] += error * 5 / 16;
            below[static_cast<std::size_t>(x) + 2] += error * 1 / 16;
        }
        carried = below;
        carried.front() = carried.back() = 0;
        below.fill(0);
    }
}

}  // namespace blokaro
