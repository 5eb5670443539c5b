#pragma once
// The page blocks of a version 2 or 3 Z80 snapshot walked before libspectrum
// reads them: libspectrum keeps a block that unpacks to more or less than a
// 16K page as that page, and reads past a block whose last run is cut short.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace blokaro {

// What is wrong with the snapshot's page blocks ("page 8 unpacks to 1 byte,
// not 16384"), or none when each unpacks to exactly one page. A version 1
// snapshot, whose one block libspectrum measures itself, has none.
[[nodiscard]] std::optional<std::string> z80PageProblem(const std::uint8_t* bytes, std::size_t size);

}  // namespace blokaro
