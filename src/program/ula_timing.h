#pragma once
// The Spectrum's frame and the ULA's memory contention, on the 48K and the
// 128K: what the player's timing rests on, for the estimate of a frame's
// cost here and for the machines that run the player in the tests and the
// benchmarks.
#include <cstdint>

namespace blokaro {

struct UlaTiming {
    std::uint64_t frameTStates;    // one TV frame
    std::uint64_t lineTStates;     // one line of it
    std::uint64_t firstContended;  // the first display line's first fetch
};

inline constexpr UlaTiming Ula48{69'888, 224, 14'335};   // 312 lines of 224
inline constexpr UlaTiming Ula128{70'908, 228, 14'361};  // 311 lines of 228

// The T-states a contended memory cycle (or an I/O cycle to an even port)
// waits when it starts `tstate` T-states into a frame: 6, 5, 4, 3, 2, 1, 0,
// 0 through each 8 of the 128 T-states of each of the 192 display lines in
// which the ULA fetches the display.
constexpr unsigned contentionDelay(const UlaTiming& ula, std::uint64_t tstate) {
    constexpr std::uint64_t DisplayLines = 192;
    constexpr std::uint64_t FetchTStates = 128;
    const std::uint64_t t = tstate % ula.frameTStates;
    if (t < ula.firstContended) return 0;
    const std::uint64_t line = (t - ula.firstContended) / ula.lineTStates;
    const std::uint64_t within = (t - ula.firstContended) % ula.lineTStates;
    if (line >= DisplayLines || within >= FetchTStates) return 0;
    constexpr unsigned Delays[8] = {6, 5, 4, 3, 2, 1, 0, 0};
    return Delays[within % 8];
}

namespace ula48 {

inline constexpr std::uint64_t FrameTStates = Ula48.frameTStates;

constexpr unsigned contentionDelay(std::uint64_t tstate) { return blokaro::contentionDelay(Ula48, tstate); }

// 4000h-7FFFh, the RAM the 48K's ULA shares.
constexpr bool contendedAddress(std::uint16_t address) { return address >= 0x4000 && address < 0x8000; }

}  // namespace ula48

}  // namespace blokaro
