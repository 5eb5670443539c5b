#pragma once
// A tape or snapshot that `program` wrote, told from a game's: a tape by its
// BASIC loader and its blocks, a snapshot by the player at its place and the
// registers it starts with. Only such a file may be replaced by another
// program without being asked.
#include <cstddef>
#include <cstdint>

namespace blokaro {

// True for the bytes of a whole .tap, .sna or .z80 file as programFileBytes
// makes them (any frames and options, this build's player). libspectrum
// must be set up, its messages kept, by the caller (useLibspectrum of
// libspectrum/libspectrum_calls.h, as every read of a snapshot does).
[[nodiscard]] bool isProgramFile(const std::uint8_t* bytes, std::size_t size);

}  // namespace blokaro
