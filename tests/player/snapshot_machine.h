#pragma once
// A Z80 machine started from a .sna or .z80 file, as an emulator loads it:
// the 48K RAM (or the 128K's banks and port 7FFD) and the registers, read
// back with libspectrum.
#include <cstdint>
#include <vector>

#include "program/program_writers.h"
#include "support/z80_machine.h"

namespace blokaro::test {

void startFromSnapshot(Z80Machine& machine, const std::vector<std::uint8_t>& file, ProgramFile kind);

}  // namespace blokaro::test
