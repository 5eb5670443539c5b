/*
 * Builds two tables that pair a refusal with the exact line expected for it. The test passes the
 * first two fields of a row to spectrumRefusalText and spectrumFailure, then compares the results
 * with the third. refusalTexts() is tied to the enum by position, while moreRefusalTexts() adds
 * further rows for problems already covered, in no required order.
 */
#pragma once
// Every SpectrumRefusal the readers make, one row a problem in
// SpectrumProblem's order, with the line both programs word it as: the
// command line's message and the window's status after "FILE: ". The
// programs' tests hold their words to these.
#include <string>
#include <vector>

#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro::test {

struct RefusalText {
    // Braces give the problem, the format, then up to two numbers whose meaning depends on the
    // problem: {UnreadBlock, Tzx, 2, 0x18} is block 2 of kind 0x18, {PageSize, Z80, 8, 1} is page
    // 8 unpacking to 1 byte.
    SpectrumRefusal refusal;
    std::string libspectrumWords;
    // Compared whole, without a file name; the window's check puts "game.tap: " in front.
    std::string text;
};

// Row i must hold the problem whose enum value is i, and NoSuchScreen must be last, since the test
// takes the expected row count from it. A new problem therefore needs its row at the matching
// place.
inline std::vector<RefusalText> refusalTexts() {
    using P = SpectrumProblem;
    using F = SpectrumFormat;
    return {
        {{P::Refused, F::Tap},
         "libspectrum_tap_read: not enough data in buffer",
         "damaged TAP tape: libspectrum_tap_read: not enough data in buffer"},
        {{P::BlockChecksum, F::Tzx, 3}, "", "damaged TZX tape: block 3 fails its checksum"},
        {{P::PageBlockCutShort, F::Z80, 86}, "", "damaged Z80 snapshot: a page block cut short at byte 86"},
        {{P::PageCutShort, F::Z80, 8}, "", "damaged Z80 snapshot: page 8 cut short"},
        {{P::PageEndsInsideRun, F::Z80, 4}, "", "damaged Z80 snapshot: page 4 ends inside a run"},
        {{P::PageSize, F::Z80, 8, 1}, "", "damaged Z80 snapshot: page 8 unpacks to 1 byte, not 16384"},
        {{P::NoPage5, F::Sna}, "", "damaged SNA snapshot: no RAM page 5"},
        {{P::ShownPageMissing, F::Z80},
         "",
         "Z80 snapshot shows RAM page 7 (bit 3 of port 0x7FFD), which it does not hold"},
        {{P::Sampled, F::Wav}, "", "a sampled (WAV) tape: only tapes of data blocks are read"},
        {{P::TooLong, F::Tzx}, "", "TZX tape longer than the 16777216 bytes read of one"},
        {{P::TooManyBlocks, F::Pzx},
         "",
         "PZX tape of more than 917504 blocks, more than the 256 MiB a tape may take once read"},
        {{P::UnreadBlock, F::Tzx, 2, 0x18},
         "",
         "TZX tape: block 2 is a CSW recording block (0x18), which is not supported"},
        {{P::Plus3DosHeaderShort, F::Plus3Dos, 100}, "", "+3DOS header cut short: 100 of 128 bytes"},
        {{P::Plus3DosChecksum, F::Plus3Dos, 240, 241}, "", "+3DOS header checksum is 240, its bytes sum to 241"},
        {{P::Plus3DosNoScreen, F::Plus3Dos, 0, 6912},
         "",
         "+3DOS file holds no screen: type 0, 6912 bytes (a screen is CODE of 6912 bytes)"},
        {{P::Plus3DosFileLength, F::Plus3Dos, 7128},
         "",
         "+3DOS header gives the file 7128 bytes, not 7040 for a screen"},
        {{P::Plus3DosCutShort, F::Plus3Dos, 3000}, "", "+3DOS file cut short: 3000 of 6912 screen bytes"},
        {{P::WithoutScreen, F::Tap}, "", "TAP tape without a screen"},
        {{P::NoSuchScreen, F::Szx, 3, 1}, "", "no screen 3: the SZX snapshot holds 1 screen"},
    };
}

// Words that differ with the numbers or libspectrum's silence.
inline std::vector<RefusalText> moreRefusalTexts() {
    using P = SpectrumProblem;
    using F = SpectrumFormat;
    // These rows reach other branches of the wording: 255 gives "bytes" where 1 gave "byte", and 2
    // gives "screens" where 1 gave "screen".
    return {
        {{P::Refused, F::Szx}, "", "damaged SZX snapshot: libspectrum cannot read it"},
        {{P::PageSize, F::Z80, 8, 255}, "", "damaged Z80 snapshot: page 8 unpacks to 255 bytes, not 16384"},
        {{P::Sampled, F::Csw}, "", "a sampled (CSW) tape: only tapes of data blocks are read"},
        {{P::UnreadBlock, F::Tzx, 12, 0x34},
         "",
         "TZX tape: block 12 is an emulation info block (0x34), which is not supported"},
        {{P::NoSuchScreen, F::Tap, 9, 2}, "", "no screen 9: the TAP tape holds 2 screens"},
    };
}

}  // namespace blokaro::test
