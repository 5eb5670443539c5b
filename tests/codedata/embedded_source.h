#pragma once
// A routine's source as coders get it: included after a call to it, pasmo
// and z80asm must both assemble it to the bytes the project embeds. A
// missing tool fails the test (scripts/install-deps installs both).
#include <cstdint>
#include <span>
#include <string>

namespace blokaro::test {

// `routine` is the label and the source's name without ".asm", found in sourceDir.
void expectBothAssemblersGiveEmbeddedBytes(const std::string& routine, const std::string& sourceDir,
                                           std::span<const std::uint8_t> embedded);

}  // namespace blokaro::test
