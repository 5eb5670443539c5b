#include "spectrum_readers/spectrum_formats.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "spectrum_readers/format_readers.h"
#include "spectrum_readers/plus3dos_format.h"
#include "spectrum_readers/tape_blocks.h"

namespace blokaro {

namespace {

bool startsWith(const std::uint8_t* bytes, std::size_t size, std::string_view signature, std::size_t at = 0) {
    return size >= at + signature.size() && std::memcmp(bytes + at, signature.data(), signature.size()) == 0;
}

unsigned word(const std::uint8_t* bytes, std::size_t at) { return bytes[at] | unsigned{bytes[at + 1]} << 8; }

bool tzxSignature(const std::uint8_t* bytes, std::size_t size) { return startsWith(bytes, size, {"ZXTape!\x1a", 8}); }
bool pzxSignature(const std::uint8_t* bytes, std::size_t size) { return startsWith(bytes, size, "PZXT"); }
bool cswSignature(const std::uint8_t* bytes, std::size_t size) {
    return startsWith(bytes, size, {"Compressed Square Wave\x1a", 23});
}
bool wavSignature(const std::uint8_t* bytes, std::size_t size) {
    return startsWith(bytes, size, "RIFF") && startsWith(bytes, size, "WAVE", 8);
}
bool szxSignature(const std::uint8_t* bytes, std::size_t size) { return startsWith(bytes, size, "ZXST"); }
bool plus3DosSignature(const std::uint8_t* bytes, std::size_t size) {
    return startsWith(bytes, size, Plus3DosSignature);
}

// Blocks of a length word and that many bytes, from the first byte to the
// last: a damaged first block still marks a tape, whose reading names the damage.
bool blocksFillFile(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 2) {
        const std::size_t length = word(bytes, at);
        if (length < 2 || length > size - at - 2) return false;
        at += 2 + length;
    }
    return at == size;
}

// A TAP is blocks of a length word and that many bytes, each as the ROM saves
// it: a flag byte, the data and an XOR checksum over both. The first block
// decides: a 19-byte header (flag 0) or a data block (flag 255), complete and
// with the right checksum, or with a wrong one when the blocks fill the file
// exactly. A damage further on is libspectrum's or the screen reader's to name.
bool looksLikeTap(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) return false;
    const std::size_t length = word(bytes, 0);
    if (length < 2 || length > size - 2) return false;
    const std::uint8_t flag = bytes[2];
    if (flag == 0x00) {
        if (length != 19 || bytes[3] > 3) return false;
    } else if (flag != 0xFF) {
        return false;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum ^= bytes[2 + i];
    return sum == 0 || blocksFillFile(bytes, size);
}

// The registers of a Z80 snapshot's first 30 bytes: the interrupt flip-flops
// are 0 (off), or 1 or 255 (on, as emulators write them), and the interrupt
// mode 0 to 2.
bool plausibleFlipFlop(std::uint8_t value) { return value == 0 || value == 1 || value == 0xFF; }
bool plausibleZ80Registers(const std::uint8_t* bytes) {
    return plausibleFlipFlop(bytes[27]) && plausibleFlipFlop(bytes[28]) && (bytes[29] & 3) != 3;
}

constexpr std::size_t Z80HeaderSize = 30;
constexpr std::size_t Ram48 = 49152;

// A compressed version 1 body: the 48K run-length coded (ED ED count byte
// for a run, any other byte as it is), then the end marker 00 ED ED 00 as
// the file's last four bytes. Believed only when the whole body decodes so:
// a picture whose first bytes happen to fit the header does not.
bool decodesAsVersion1Body(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::uint8_t EndMarker[] = {0x00, 0xED, 0xED, 0x00};
    if (size < Z80HeaderSize + sizeof EndMarker) return false;
    const std::size_t end = size - sizeof EndMarker;
    if (std::memcmp(bytes + end, EndMarker, sizeof EndMarker) != 0) return false;
    std::size_t at = Z80HeaderSize;
    std::size_t decoded = 0;
    while (at < end && decoded < Ram48) {
        if (end - at >= 4 && bytes[at] == 0xED && bytes[at + 1] == 0xED) {
            decoded += bytes[at + 2];
            at += 4;
        } else {
            ++decoded;
            ++at;
        }
    }
    return at == end && decoded == Ram48;
}

// Version 1 has its PC at 6 and one 48K block, compressed (bit 5 of byte 12)
// or exactly 48K. Versions 2 and 3 have 0 there and the length of their
// second header (23, 54 or 55) at 30.
bool looksLikeZ80(const std::uint8_t* bytes, std::size_t size) {
    if (size < Z80HeaderSize + 2 || !plausibleZ80Registers(bytes)) return false;
    if (word(bytes, 6) != 0) {
        const std::uint8_t flags = bytes[12] == 0xFF ? 1 : bytes[12];
        if ((flags & 0x20) == 0) return size == Z80HeaderSize + Ram48;
        return decodesAsVersion1Body(bytes, size);
    }
    const unsigned extra = word(bytes, 30);
    return (extra == 23 || extra == 54 || extra == 55) && size >= Z80HeaderSize + 2 + extra;
}

// An SNA has no signature: a 27-byte header and 48K, and for the 128K
// machines 4 bytes and five or six more pages. Its interrupt mode is 0 to 2
// and its border 0 to 7.
bool looksLikeSna(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t Sna48 = 27 + Ram48;
    if (size != Sna48 && size != Sna48 + 4 + 5 * 16384 && size != Sna48 + 4 + 6 * 16384) return false;
    return bytes[25] <= 2 && bytes[26] <= 7;
}

// Sampled tapes: the static blokaro-cli has no audio reader, and a picture
// tool decodes no sound: said here, the same in every build. A CSW tape's
// pulses are run-length coded: it holds no blocks, so no screen, and
// libspectrum's reader loses memory on a damaged one.
constexpr SpectrumFileFormat Formats[] = {
    {SpectrumFormat::Tap, SpectrumFileClass::Tape, "TAP tape", "tap", false, nullptr, looksLikeTap, checkTapBlocks,
     readTape<LIBSPECTRUM_ID_TAPE_TAP>},
    {SpectrumFormat::Tzx, SpectrumFileClass::Tape, "TZX tape", "tzx", false, tzxSignature, nullptr, checkTzxBlocks,
     readTape<LIBSPECTRUM_ID_TAPE_TZX>},
    {SpectrumFormat::Pzx, SpectrumFileClass::Tape, "PZX tape", "pzx", false, pzxSignature, nullptr, checkPzxBlocks,
     readTape<LIBSPECTRUM_ID_TAPE_PZX>},
    {SpectrumFormat::Csw, SpectrumFileClass::Tape, "CSW tape", "csw", true, cswSignature, nullptr, nullptr,
     refuseSampledTape},
    {SpectrumFormat::Wav, SpectrumFileClass::Tape, "WAV tape", "wav", true, wavSignature, nullptr, nullptr,
     refuseSampledTape},
    {SpectrumFormat::Sna, SpectrumFileClass::Snapshot, "SNA snapshot", "sna", false, nullptr, looksLikeSna, nullptr,
     readSnapshot<LIBSPECTRUM_ID_SNAPSHOT_SNA>},
    {SpectrumFormat::Z80, SpectrumFileClass::Snapshot, "Z80 snapshot", "z80", false, nullptr, looksLikeZ80, nullptr,
     readSnapshot<LIBSPECTRUM_ID_SNAPSHOT_Z80>},
    {SpectrumFormat::Szx, SpectrumFileClass::Snapshot, "SZX snapshot", "szx", false, szxSignature, nullptr, nullptr,
     readSnapshot<LIBSPECTRUM_ID_SNAPSHOT_SZX>},
    {SpectrumFormat::Plus3Dos, SpectrumFileClass::Plus3Dos, "+3DOS file", "", false, plus3DosSignature, nullptr,
     nullptr, readPlus3DosScreens},
};

// The formats without a signature, the strictest test first: a TAP's first
// block and its checksum, a Z80's registers and header, an SNA's sizes.
constexpr SpectrumFormat StructureOrder[] = {SpectrumFormat::Tap, SpectrumFormat::Z80, SpectrumFormat::Sna};

// Each of a row's extensions, "|" between them.
template <typename Visit>
void forEachExtension(const SpectrumFileFormat& row, Visit visit) {
    for (std::string_view rest = row.extensions; !rest.empty();) {
        const std::size_t bar = std::min(rest.find('|'), rest.size());
        visit(rest.substr(0, bar));
        rest.remove_prefix(std::min(bar + 1, rest.size()));
    }
}

}  // namespace

std::span<const SpectrumFileFormat> spectrumFileFormats() { return Formats; }

// Each row in its place, recognised one way only, and a row without a
// signature tried in StructureOrder.
constexpr bool rowsHoldTogether() {
    for (std::size_t i = 0; i < std::size(Formats); ++i) {
        const SpectrumFileFormat& row = Formats[i];
        if (static_cast<std::size_t>(row.format) != i || (row.signature == nullptr) == (row.structure == nullptr))
            return false;
        bool ordered = false;
        for (const SpectrumFormat format : StructureOrder) ordered = ordered || format == row.format;
        if (ordered != (row.structure != nullptr)) return false;
    }
    return true;
}
static_assert(rowsHoldTogether(), "one row for each SpectrumFormat, in its order, with a signature or a structure");

const SpectrumFileFormat& spectrumFileFormat(SpectrumFormat format) {
    return Formats[static_cast<std::size_t>(format)];
}

std::optional<SpectrumFormat> recogniseSpectrumFile(const std::uint8_t* bytes, std::size_t size) {
    if (const auto format = spectrumSignature(bytes, size)) return format;
    for (const SpectrumFormat format : StructureOrder)
        if (spectrumFileFormat(format).structure(bytes, size)) return format;
    return std::nullopt;
}

std::optional<SpectrumFormat> spectrumSignature(const std::uint8_t* bytes, std::size_t size) {
    for (const SpectrumFileFormat& row : Formats)
        if (row.signature != nullptr && row.signature(bytes, size)) return row.format;
    return std::nullopt;
}

const char* spectrumFormatName(SpectrumFormat format) { return spectrumFileFormat(format).name; }

SpectrumFileClass classOf(SpectrumFormat format) { return spectrumFileFormat(format).fileClass; }

bool isSpectrumExtension(std::string_view extension) {
    bool found = false;
    for (const SpectrumFileFormat& row : Formats)
        forEachExtension(row, [&](std::string_view named) { found = found || named == extension; });
    return found;
}

std::string readSpectrumExtensions(std::optional<SpectrumFileClass> only, std::string_view before,
                                   std::string_view between) {
    std::string text;
    for (const SpectrumFileFormat& row : Formats) {
        if (row.sampled || (only && row.fileClass != *only)) continue;
        forEachExtension(row, [&](std::string_view extension) {
            text += (text.empty() ? "" : std::string(between)) + std::string(before) + std::string(extension);
        });
    }
    return text;
}

}  // namespace blokaro
