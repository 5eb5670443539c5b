#include "levels/levels.h"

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

int nearestLevel(double e) {
    int best = 0;
    double bestDistance = std::fabs(e - levelCoverage(0));
    for (int level = 1; level < 16; ++level) {
        const double distance = std::fabs(e - levelCoverage(level));
        if (distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

void chooseLevels(const CellBrightness& cells, Dither dither, bool invert, ChunkImage& chunk) {
    // One slot of padding at each end takes the shares that fall outside.
    std::array<double, CellColumns + 2> carried{};
    std::array<double, CellColumns + 2> below{};
    for (int y = 0; y < CellRows; ++y) {
        for (int x = 0; x < CellColumns; ++x) {
            const double b = cells[static_cast<std::size_t>(y) * CellColumns + x];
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
