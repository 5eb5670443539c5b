#pragma once
// Why a SpectrumFile gives no screen, as the readers record it for each
// program to word: what failed, the numbers it names and, in the Failure's
// detail, libspectrum's own words where it gave any. The readers word
// nothing themselves.
#include <cstdint>
#include <string>

#include "result/result.h"
#include "spectrum_readers/spectrum_formats.h"

namespace blokaro {

enum class SpectrumProblem : unsigned char {
    Refused,              // libspectrum refused the file; the detail holds its words, or nothing
    BlockChecksum,        // number: the tape block (counted from 0) whose checksum fails
    PageBlockCutShort,    // number: the byte at which a Z80 page block's header is cut
    PageCutShort,         // number: the Z80 page whose block runs past the file
    PageEndsInsideRun,    // number: the Z80 page whose last run is cut
    PageSize,             // number: the Z80 page; count: the bytes it unpacks to (not 16384)
    NoPage5,              // a snapshot without RAM page 5, the normal screen
    ShownPageMissing,     // a 128K snapshot shows page 7 (bit 3 of port 0x7FFD) and lacks it
    Sampled,              // a sampled tape (WAV, CSW): sound, no blocks
    TooLong,              // longer than MaxSpectrumFileSize
    TooManyBlocks,        // more than MaxTapeBlocks blocks (tape_blocks.h)
    UnreadBlock,          // number: the TZX block; count: its ID, a kind libspectrum does not read
    Plus3DosHeaderShort,  // number: the bytes there are of the 128-byte header
    Plus3DosChecksum,     // number: the checksum the header holds; count: its bytes' sum
    Plus3DosNoScreen,     // number: the BASIC type; count: the data length (a screen is CODE of 6912)
    Plus3DosFileLength,   // number: the file length the header gives (not 128 + 6912)
    Plus3DosCutShort,     // number: the screen bytes after the header (fewer than 6912)
    WithoutScreen,        // read, and holds no screen
    NoSuchScreen,         // number: the screen asked for; count: the screens the file holds
};

struct SpectrumRefusal {
    SpectrumProblem problem = SpectrumProblem::Refused;
    SpectrumFormat format = SpectrumFormat::Tap;
    std::uint64_t number = 0;  // what each problem says
    std::uint64_t count = 0;
};

// The Input failure that carries refusal, with libspectrum's words as its detail.
[[nodiscard]] Failure spectrumFailure(SpectrumRefusal refusal, std::string libspectrumWords = {});

// The refusal a failure carries; nullptr for any other failure.
[[nodiscard]] const SpectrumRefusal* spectrumRefusalOf(const Failure& failure);

}  // namespace blokaro
