/*
 * Turns a recorded refusal into the one line of text a user reads. What number and count mean
 * depends on the problem, so each case of the switch reads them in its own way, as SpectrumProblem
 * lists them. Limits and sizes are taken from the readers' constants, so the wording follows when
 * one of them changes.
 */
#include "spectrum_words/spectrum_words.h"

#include <cstdio>

#include "model/screen.h"
#include "spectrum_readers/plus3dos_format.h"
#include "spectrum_readers/spectrum_input.h"
#include "spectrum_readers/tape_blocks.h"
#include "spectrum_readers/z80_pages.h"

namespace blokaro {

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

std::string bytesText(std::uint64_t count) { return number(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

// Only a count of exactly 1 takes the singular: "no screen 3: the TZX tape holds 1 screen", but
// "holds 0 screens".
std::string noSuchScreen(std::uint64_t wanted, const std::string& holder, std::uint64_t count) {
    return "no screen " + number(wanted) + ": the " + holder + " holds " + number(count) +
           (count == 1 ? " screen" : " screens");
}

// The common beginnings are built before the switch, though not each case uses them. "damaged" is
// kept for files that break their format; a limit, an unsupported kind or a missing screen is
// worded without it.
std::string spectrumRefusalText(const SpectrumRefusal& refusal, const std::string& libspectrumWords) {
    const std::string name = spectrumFormatName(refusal.format);
    const std::string damaged = "damaged " + name + ": ";
    const std::string page = "page " + number(refusal.number);
    switch (refusal.problem) {
    case SpectrumProblem::Refused:
        // libspectrum may refuse a file without leaving any words; the fixed text keeps the
        // message from ending at the colon.
        return damaged + (libspectrumWords.empty() ? "libspectrum cannot read it" : libspectrumWords);
    case SpectrumProblem::BlockChecksum:
        return damaged + "block " + number(refusal.number) + " fails its checksum";
    case SpectrumProblem::PageBlockCutShort:
        return damaged + "a page block cut short at byte " + number(refusal.number);
    case SpectrumProblem::PageCutShort:
        return damaged + page + " cut short";
    case SpectrumProblem::PageEndsInsideRun:
        return damaged + page + " ends inside a run";
    case SpectrumProblem::PageSize:
        // Page 8 unpacking to a single byte reads "page 8 unpacks to 1 byte, not 16384".
        return damaged + page + " unpacks to " + bytesText(refusal.count) + ", not " + number(Z80PageSize);
    case SpectrumProblem::NoPage5:
        return damaged + "no RAM page 5";
    case SpectrumProblem::ShownPageMissing:
        return name + " shows RAM page 7 (bit 3 of port 0x7FFD), which it does not hold";
    case SpectrumProblem::Sampled:
        // Keeps the format's name up to its first space; with no space, find gives npos and the
        // whole name is used.
        return "a sampled (" + name.substr(0, name.find(' ')) + ") tape: only tapes of data blocks are read";
    case SpectrumProblem::TooLong:
        return name + " longer than the " + number(MaxSpectrumFileSize) + " bytes read of one";
    case SpectrumProblem::TooManyBlocks:
        // The shift turns bytes into MiB, 256 for the present budget.
        return name + " of more than " + number(MaxTapeBlocks) + " blocks, more than the " +
               number(TapeMemoryBudget >> 20) + " MiB a tape may take once read";
    case SpectrumProblem::UnreadBlock: {
        // For this problem count is no quantity but the block's ID, as checkTzxBlocks stored it.
        const char* kind = unreadTzxBlockName(static_cast<std::uint8_t>(refusal.count));
        char id[8];
        // The mask limits the ID to two hex digits, so "0x18" and its closing null take 5 of the 8
        // bytes.
        std::snprintf(id, sizeof id, "0x%02X", static_cast<unsigned>(refusal.count & 0xFF));
        return name + ": block " + number(refusal.number) + " is " + (kind != nullptr ? kind : "a block") + " (" + id +
               "), which is not supported";
    }
    case SpectrumProblem::Plus3DosHeaderShort:
        return "+3DOS header cut short: " + number(refusal.number) + " of " + number(Plus3DosHeaderSize) + " bytes";
    case SpectrumProblem::Plus3DosChecksum:
        return "+3DOS header checksum is " + number(refusal.number) + ", its bytes sum to " + number(refusal.count);
    case SpectrumProblem::Plus3DosNoScreen:
        return "+3DOS file holds no screen: type " + number(refusal.number) + ", " + number(refusal.count) +
               " bytes (a screen is CODE of " + number(ScreenImageSize) + " bytes)";
    case SpectrumProblem::Plus3DosFileLength:
        return "+3DOS header gives the file " + number(refusal.number) + " bytes, not " +
               number(Plus3DosHeaderSize + ScreenImageSize) + " for a screen";
    case SpectrumProblem::Plus3DosCutShort:
        return "+3DOS file cut short: " + number(refusal.number) + " of " + number(ScreenImageSize) + " screen bytes";
    case SpectrumProblem::WithoutScreen:
        return name + " without a screen";
    case SpectrumProblem::NoSuchScreen:
        return noSuchScreen(refusal.number, name, refusal.count);
    }
    // Reached only by a value that matches no enumerator. The switch has no default, so a compiler
    // can warn when a new problem lacks its text.
    return damaged + "libspectrum cannot read it";
}

}  // namespace blokaro
