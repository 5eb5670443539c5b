#pragma once
// A +3DOS file: the 128-byte header that +3 BASIC's disk commands put before
// a file's bytes, and the screen saved after one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/screen.h"
#include "result/result.h"

namespace blokaro {

inline constexpr std::size_t Plus3DosHeaderSize = 128;
// The header's first bytes.
inline constexpr std::string_view Plus3DosSignature{"PLUS3DOS\x1a", 9};

// The header's checksum: the sum of its first 127 bytes, which byte 127 holds.
[[nodiscard]] std::uint8_t plus3DosChecksum(const std::uint8_t* header);

// Whether the bytes start with a +3DOS header: the signature, and the
// checksum in byte 127.
[[nodiscard]] bool hasPlus3DosHeader(const std::uint8_t* bytes, std::size_t size);

// The screen after the header; else a SpectrumRefusal saying why (the
// checksum, the lengths, the type, a file cut short).
Result<ScreenImage> readPlus3DosScreen(const std::uint8_t* bytes, std::size_t size);

}  // namespace blokaro
