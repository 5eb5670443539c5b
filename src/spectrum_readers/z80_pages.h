#pragma once
// The page blocks of a version 2 or 3 Z80 snapshot walked before libspectrum
// reads them: libspectrum keeps a block that unpacks to more or less than a
// 16K page as that page, and reads past a block whose last run is cut short.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

// The bytes of a RAM page, which each page block must unpack to.
inline constexpr std::size_t Z80PageSize = 16384;

// What is wrong with the snapshot's page blocks (PageSize: page 8 unpacks to
// 1 byte), or none when each unpacks to exactly one page. A version 1
// snapshot, whose one block libspectrum measures itself, has none.
[[nodiscard]] std::optional<SpectrumRefusal> z80PageProblem(const std::uint8_t* bytes, std::size_t size);

}  // namespace blokaro
