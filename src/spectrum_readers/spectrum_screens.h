#pragma once
// The screens held in a SpectrumFile (a tape, a snapshot or a +3DOS file), in file order.
#include <cstddef>
#include <cstdint>
#include "result/result.h"
#include "spectrum_readers/file_screens.h"
#include "spectrum_readers/spectrum_formats.h"

namespace blokaro {

// Reads every screen of bytes, a whole file in format:
// - a tape: each data block of exactly 6912 bytes between its flag and its
//   checksum, named by a CODE header of length 6912 right before it;
// - a snapshot: page 5, the display memory at 16384; a 128K snapshot whose
//   port 0x7FFD shows the shadow screen gives page 7 first, then page 5
//   (without page 7 it fails: the screen on show is missing);
// - a +3DOS file: the 6912 bytes after its 128-byte header, whose checksum
//   and lengths must agree.
// Tapes and snapshots go through libspectrum; a sampled (WAV, CSW) tape is
// refused before it is asked, and so is a tape of more blocks than
// MaxTapeBlocks or with a block kind libspectrum does not read (tape_blocks.h). A file that does not give its screens
// (damaged, sampled) fails with a SpectrumRefusal (spectrum_refusal.h), libspectrum's words as the detail where it
// gave any; one that holds none gives none.
// Each format's reader is its row's readScreens (spectrum_formats.h).
Result<FileScreens> readSpectrumScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format);

}  // namespace blokaro
