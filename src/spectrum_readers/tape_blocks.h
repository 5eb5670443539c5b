#pragma once
// A tape's blocks walked before libspectrum reads it: libspectrum allocates
// through GLib, which ends the process when memory runs out, so a tape that
// would take more than the budget is refused here, with the limit named, and
// so is a block kind that libspectrum does not read.
#include <cstddef>
#include <cstdint>

#include "result/result.h"
#include "spectrum_readers/spectrum_formats.h"
#include "spectrum_readers/spectrum_input.h"

namespace blokaro {

// The memory a tape may take once read, as the pictures' decoders have it.
inline constexpr std::size_t TapeMemoryBudget = std::size_t{256} << 20;
// What one block costs once libspectrum and the window hold it (the window
// takes about 212 bytes for a block without data, the command line 117) and
// the allocation of its copy of the data, beside the tape's bytes and that copy.
inline constexpr std::size_t BytesPerTapeBlock = 256;
// The most blocks read of one tape: the budget less the longest file and
// its copy (917504 blocks).
inline constexpr std::size_t MaxTapeBlocks = (TapeMemoryBudget - 2 * MaxSpectrumFileSize) / BytesPerTapeBlock;

// Nothing when libspectrum may read the tape (a TAP, TZX or PZX): at most
// MaxTapeBlocks blocks, and in a TZX no block of a kind it does not read (a
// CSW recording, a snapshot, a call sequence, ...). Otherwise a
// SpectrumRefusal (TooManyBlocks, UnreadBlock). A tape cut inside a block is left for
// libspectrum to name. The walk of each format's blocks is its row's
// checkBlocks (spectrum_formats.h); a format without one passes.
[[nodiscard]] Result<void> checkTapeBlocks(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format);

// The walks of the formats' rows: a length word and that many bytes; a
// TZX's header, then blocks of an ID and a length that depends on it; a
// PZX's tags and 32-bit lengths.
[[nodiscard]] Result<void> checkTapBlocks(const std::uint8_t* bytes, std::size_t size);
[[nodiscard]] Result<void> checkTzxBlocks(const std::uint8_t* bytes, std::size_t size);
[[nodiscard]] Result<void> checkPzxBlocks(const std::uint8_t* bytes, std::size_t size);

// The name of a TZX block kind that libspectrum 1.5 refuses as unknown
// although the format defines it ("a CSW recording block", for 0x18), so
// that such a tape is not called damaged; nullptr for any other ID.
[[nodiscard]] const char* unreadTzxBlockName(std::uint8_t id);

}  // namespace blokaro
