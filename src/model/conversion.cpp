#include "model/conversion.h"

#include <bit>

namespace blokaro {

namespace {

unsigned storedLevel(unsigned count, OverflowMode mode) {
    if (count < 16) return count;
    return mode == OverflowMode::ClampTo15 ? 15u : 1u;
}

}  // namespace

void convertScreenToChunk(const ScreenImage& screen, ChunkImage& chunk, bool enabled, OverflowMode mode,
                          const LineOffsetTable& lines) {
    if (!enabled) return;
    for (int j = 0; j < ChunkRows; ++j)
        for (int i = 0; i < ChunkByteColumns; ++i) {
            unsigned left = 0;
            unsigned right = 0;
            for (int k = 0; k < 4; ++k) {
                const unsigned b = screen[lines[static_cast<std::size_t>(4 * j + k)] + static_cast<std::size_t>(i)];
                left += static_cast<unsigned>(std::popcount(b & 0xF0u));
                right += static_cast<unsigned>(std::popcount(b & 0x0Fu));
            }
            chunk[static_cast<std::size_t>(32 * j + i)] =
                static_cast<std::uint8_t>(storedLevel(right, mode) * 16 + storedLevel(left, mode));
        }
}

}  // namespace blokaro
