#pragma once
// The Spectrum's own files, one row each in the table of spectrum_formats.cpp:
// told apart by their content (the signature of the formats that have one,
// the structure of those that have none: a TAP's first block, a Z80 or SNA
// header and size; the name is never looked at), named in messages and help,
// read for their screens, and their extensions for the command line's texts,
// its refusal of an OUTPUT named like one, and the completion.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result/result.h"
#include "spectrum_readers/file_screens.h"

namespace blokaro {

// One row each in the table of spectrum_formats.cpp, in this order.
enum class SpectrumFormat { Tap, Tzx, Pzx, Csw, Wav, Sna, Z80, Szx, Plus3Dos };

// What a format holds: a tape's blocks (or its sound), a machine's memory,
// the bytes after a +3DOS header.
enum class SpectrumFileClass { Tape, Snapshot, Plus3Dos };

struct SpectrumFileFormat {
    SpectrumFormat format;
    SpectrumFileClass fileClass;
    const char* name;        // "TZX tape", as the texts write it: "damaged TZX tape: ..."
    const char* extensions;  // "tzx", as "|" joins several; "" for a format its files are not named by
    // A sampled tape holds sound, no blocks: it is named, and refused with
    // the reason, but never read; the texts that list what is read leave it out.
    bool sampled;
    // Whether a file starting with the size bytes carries the format's
    // signature; nullptr for a format without one, which `structure` tells.
    bool (*signature)(const std::uint8_t* bytes, std::size_t size);
    // Whether the whole file has the format's structure; nullptr for a format
    // with a signature. These are tried after every signature, in
    // StructureOrder (spectrum_formats.cpp), the strictest first.
    bool (*structure)(const std::uint8_t* bytes, std::size_t size);
    // A tape's blocks walked before libspectrum reads them (tape_blocks.h);
    // nullptr for a file that is not read block by block.
    Result<void> (*checkBlocks)(const std::uint8_t* bytes, std::size_t size);
    // The screens of a whole file in the format (spectrum_screens.h).
    Result<FileScreens> (*readScreens)(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format);
};

// Every format, in SpectrumFormat's order.
std::span<const SpectrumFileFormat> spectrumFileFormats();
const SpectrumFileFormat& spectrumFileFormat(SpectrumFormat format);

// The format the bytes (a whole file) are in, or none for anything else.
[[nodiscard]] std::optional<SpectrumFormat> recogniseSpectrumFile(const std::uint8_t* bytes, std::size_t size);

// The format whose signature the first bytes of a file carry, if any: a file
// too long to be read whole can still be named as one.
[[nodiscard]] std::optional<SpectrumFormat> spectrumSignature(const std::uint8_t* bytes, std::size_t size);

// "TZX tape", "Z80 snapshot", "+3DOS file", ...
const char* spectrumFormatName(SpectrumFormat format);

SpectrumFileClass classOf(SpectrumFormat format);

// Whether a lower-case extension, without its dot, names one of the formats
// ("tzx", "wav"; sampled tapes too).
[[nodiscard]] bool isSpectrumExtension(std::string_view extension);

// The extensions of the formats whose screens are read, of one class or of
// all, in the table's order, each after `before` and joined by `between`:
// ".tap, .tzx, .pzx" for the help, "tap|tzx|pzx|sna|z80|szx" for the completion.
std::string readSpectrumExtensions(std::optional<SpectrumFileClass> only, std::string_view before,
                                   std::string_view between);

}  // namespace blokaro
