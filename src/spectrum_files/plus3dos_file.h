#pragma once
// A +3DOS file: the 128-byte header that +3 BASIC's disk commands put before
// a file's bytes, and the screen saved after one.
#include <cstddef>
#include <cstdint>

#include "model/screen.h"
#include "result/result.h"

namespace blokaro {

inline constexpr std::size_t Plus3DosHeaderSize = 128;

// The screen after the header; else Failed::Input, the detail saying why
// (the checksum, the lengths, the type, a file cut short).
Result<ScreenImage> readPlus3DosScreen(const std::uint8_t* bytes, std::size_t size);

}  // namespace blokaro
