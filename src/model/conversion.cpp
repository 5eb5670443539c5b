#include "model/conversion.h"

#include <cstring>

namespace blokaro {

namespace {

// Eight chunk bytes at a time, one per byte lane of a 64-bit word. Every step
// keeps its bits inside their lane, so the lanes are the bytes in memory order
// on any byte order.
constexpr std::uint64_t Lanes(std::uint8_t byte) { return 0x0101010101010101ull * byte; }

// The number of set bits of each nibble, in that nibble.
inline std::uint64_t nibbleCounts(std::uint64_t bits) {
    bits -= (bits >> 1) & Lanes(0x55);
    return (bits & Lanes(0x33)) + ((bits >> 2) & Lanes(0x33));
}

inline std::uint64_t load(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace

void convertScreenToChunk(const ScreenImage& screen, ChunkImage& chunk, bool enabled, OverflowMode mode) {
    if (!enabled) return;
    // A full block counts 16, the only count with bit 4 set: 15 or 1 in its place.
    const std::uint64_t overflowStep = mode == OverflowMode::ClampTo15 ? 1 : 15;
    for (int j = 0; j < ChunkRows; ++j)
        for (int i = 0; i < ChunkByteColumns; i += 8) {
            std::uint64_t left = 0;   // pixels 0-3 of each byte: the high nibble
            std::uint64_t right = 0;  // pixels 4-7: the low nibble
            for (int k = 0; k < 4; ++k) {
                const std::uint64_t counts = nibbleCounts(load(screen.data() + lineOffset(4 * j + k) + i));
                left += (counts >> 4) & Lanes(0x0F);
                right += counts & Lanes(0x0F);
            }
            left -= ((left >> 4) & Lanes(0x01)) * overflowStep;
            right -= ((right >> 4) & Lanes(0x01)) * overflowStep;
            const std::uint64_t levels = (right << 4) | left;
            std::memcpy(chunk.data() + 32 * j + i, &levels, sizeof levels);
        }
}

}  // namespace blokaro
