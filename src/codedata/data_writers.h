#pragma once
// Frames in a layout as a file for a Z80 program: assembler source, C source
// or the raw bytes. The writers build the whole text; saving is the caller's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codedata/data_layouts.h"

namespace blokaro {

enum class DataOutput {
    Assembler,  // .asm .inc .s .z80
    CHeader,    // .h: with an include guard
    CSource,    // .c: the same without the guard
    Binary,     // .bin
};

// By an extension without its dot, in any case.
[[nodiscard]] std::optional<DataOutput> dataOutputForExtension(std::string_view extension);

struct CodeData {
    std::string name;        // an identifier and not a reserved word (data_names.h)
    std::string sourceName;  // the input file's name, for the first comment line
    DataLayout layout = DataLayout::Packed;
    std::size_t frameCount = 0;
    std::span<const std::uint8_t> bytes;  // frameCount frames of layoutFrameSize(layout)
};

// The Z80 addresses 64K: assembled data and C arrays for it must fit.
inline constexpr std::size_t Z80AddressSpace = 65536;

// Bytes the output puts into a program's memory: the frames, and for
// assembler source with several frames the table of their addresses.
std::size_t programBytes(DataOutput output, std::size_t frameCount, std::size_t frameSize);
// Whether those bytes fit the Z80's memory; a raw binary always does.
[[nodiscard]] bool fitsZ80AddressSpace(DataOutput output, std::size_t frameCount, std::size_t frameSize);

// The text for the first comment line: the source name in double quotes,
// each byte outside printable ASCII, and '*', '?', as \xHH, a quote or
// backslash after a backslash, then the layout and the frame count. Nothing
// in it can end a comment or a line (or form a C trigraph).
std::string sourceDescription(const CodeData& data);

// A label per frame (name, or name_0, name_1, ...) with its bytes as db
// lines of 16, then for several frames the dw table name_frames.
std::string assemblerSource(const CodeData& data);

// name_FRAMES, name_FRAME_SIZE and the const unsigned char array, 16 bytes
// a line; the include guard only when withIncludeGuard.
std::string cSource(const CodeData& data, bool withIncludeGuard);

}  // namespace blokaro
