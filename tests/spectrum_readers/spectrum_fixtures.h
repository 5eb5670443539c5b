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
struct SnapshotFixture {
    bool is128 = false;
    ScreenImage page5{};
    ScreenImage page7{};        // 128K only
    bool shadowScreen = false;  // bit 3 of port 0x7FFD
    bool compressed = true;     // Z80 and SZX
};
SpectrumBytes snapshotOf(const SnapshotFixture& fixture, SnapshotKind kind);

// A 48K version 1 Z80 snapshot, its memory run-length coded (ED ED count byte)
// with the end marker, or stored as it is.
SpectrumBytes z80Version1(const ScreenImage& screen, bool compressed);

// A 48K or 128K Z80 snapshot (version 2 or 3) without the block of one RAM
// page, as a file cut short or written by a careless tool leaves it.
SpectrumBytes z80WithoutPage(const SpectrumBytes& z80, int page);

// A picture of size bytes (1536, a chunk picture, or 6912, a screen) whose
// first bytes happen to fit a compressed version 1 Z80 header: PC not 0, bit
// 5 of byte 12, plausible interrupt registers. Nothing after them does.
SpectrumBytes pictureFittingZ80Header(std::size_t size);

// A TZX tape of nothing but `blocks` one-byte blocks (0x22, a group's end).
SpectrumBytes tzxOfTinyBlocks(std::size_t blocks);

// The 128-byte +3DOS header of a CODE file of 6912 bytes, then the screen.
SpectrumBytes plus3DosFile(const ScreenImage& screen);

}  // namespace blokaro::test
