#pragma once
// A Z80 machine started from a .sna or .z80 file, as an emulator loads it:
// the 48K RAM (or the 128K's banks and port 7FFD) and the registers, read
// back with libspectrum; and the screen a played frame should leave.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/chunk.h"
#include "model/screen.h"
#include "program/program_writers.h"
#include "support/z80_machine.h"

namespace blokaro::test {

void startFromSnapshot(Z80Machine& machine, const std::vector<std::uint8_t>& file, ProgramFile kind);

// The screen a played frame leaves: its bitmap as to-screen expands it, the
// attributes program set (71 everywhere without any).
ScreenImage expectedScreen(const ChunkImage& frame, const std::optional<std::array<std::uint8_t, 768>>& attributes);

}  // namespace blokaro::test
