#pragma once
// The 48K Spectrum's frame and the ULA's memory contention: what the
// player's timing rests on, for the estimate of a frame's cost here and for
// the machines that run the player in the tests and the benchmarks.
#include <cstdint>

namespace blokaro::ula48 {

inline constexpr std::uint64_t FrameTStates = 69'888;  // 312 lines of 224
inline constexpr std::uint64_t LineTStates = 224;
inline constexpr std::uint64_t FirstContended = 14'335;  // the first display line's first fetch
inline constexpr std::uint64_t DisplayLines = 192;
inline constexpr std::uint64_t FetchTStates = 128;  // of each line, the ULA's fetch of the display

// The T-states a memory cycle to 4000h-7FFFh (or an I/O cycle to an even
// port) waits when it starts `tstate` T-states into a frame: 6, 5, 4, 3, 2,
// 1, 0, 0 through each 8 of the 128 fetch T-states of the 192 display lines.
constexpr unsigned contentionDelay(std::uint64_t tstate) {
    const std::uint64_t t = tstate % FrameTStates;
    if (t < FirstContended) return 0;
    const std::uint64_t line = (t - FirstContended) / LineTStates;
    const std::uint64_t within = (t - FirstContended) % LineTStates;
    if (line >= DisplayLines || within >= FetchTStates) return 0;
    constexpr unsigned Delays[8] = {6, 5, 4, 3, 2, 1, 0, 0};
    return Delays[within % 8];
}

constexpr bool contendedAddress(std::uint16_t address) { return address >= 0x4000 && address < 0x8000; }

}  // namespace blokaro::ula48
