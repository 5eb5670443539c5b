#pragma once
// Tapes, snapshots and +3DOS files for the tests and benchmarks, written by
// libspectrum itself where it writes the format, by the format's rules where
// it does not (a version 1 Z80 snapshot, a +3DOS header).
#include <cstdint>
#include <string>
#include <vector>

#include "model/screen.h"

namespace blokaro::test {

using SpectrumBytes = std::vector<std::uint8_t>;

// A screen whose bytes differ with seed and from every other seed's, with
// long runs so that snapshots compress it.
ScreenImage seededScreen(int seed);

// A block as the ROM saves it: the flag, the data, their XOR checksum.
SpectrumBytes romBlock(std::uint8_t flag, const SpectrumBytes& data);
SpectrumBytes romBlock(std::uint8_t flag, const ScreenImage& screen);
// The 19-byte header block of a CODE file: type 3, the name padded to ten
// characters, its length and start.
SpectrumBytes codeHeader(const std::string& name, unsigned length, unsigned start = 16384);

enum class TapeKind { Tap, Tzx };
// The blocks (each as romBlock gives it) as a tape of that kind.
SpectrumBytes tapeOf(const std::vector<SpectrumBytes>& blocks, TapeKind kind);

enum class SnapshotKind { Sna, Z80, Szx };
struct SnapshotSpec {
    bool is128 = false;
    ScreenImage page5{};
    ScreenImage page7{};        // 128K only
    bool shadowScreen = false;  // bit 3 of port 0x7FFD
    bool compressed = true;     // Z80 and SZX
};
SpectrumBytes snapshotOf(const SnapshotSpec& spec, SnapshotKind kind);

// A 48K version 1 Z80 snapshot, its memory run-length coded (ED ED count byte)
// with the end marker, or stored as it is.
SpectrumBytes z80Version1(const ScreenImage& screen, bool compressed);

// The 128-byte +3DOS header of a CODE file of 6912 bytes, then the screen.
SpectrumBytes plus3DosFile(const ScreenImage& screen);

}  // namespace blokaro::test
