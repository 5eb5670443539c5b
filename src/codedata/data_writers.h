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
    Zx0Stream,  // .zx0: all the frames' bytes as one ZX0 stream (packing is the caller's)
};

// By an extension without its dot, in any case.
[[nodiscard]] std::optional<DataOutput> dataOutputForExtension(std::string_view extension);

struct CodeData {
    std::string name;        // an identifier and not a reserved word (data_names.h)
    std::string sourceName;  // the input file's name, for the first comment line
    DataLayout layout = DataLayout::Packed;
    std::size_t frameCount = 0;
    std::span<const std::uint8_t> bytes;  // frameCount frames of layoutFrameSize(layout)
    // When not empty: each frame packed on its own (a ZX0 stream, or an LZ4
    // block with its end mark), and bytes holds those back to back, of these
    // sizes; packerName names the packing in the first comment.
    std::span<const std::size_t> packedSizes{};
    std::string_view packerName = "ZX0";

    bool packed() const { return !packedSizes.empty(); }
    // Where frame's bytes are in `bytes`, packed or not.
    std::span<const std::uint8_t> frameBytes(std::size_t frame) const;
};

// The Z80 addresses 64K: assembled data and C arrays for it must fit.
inline constexpr std::size_t Z80AddressSpace = 65536;

// Bytes the output puts into a program's memory: the frames, and for
// assembler source with several frames the table of their addresses.
std::size_t programBytes(DataOutput output, std::size_t frameCount, std::size_t frameSize);
// Whether those bytes fit the Z80's memory; a raw binary always does.
[[nodiscard]] bool fitsZ80AddressSpace(DataOutput output, std::size_t frameCount, std::size_t frameSize);
// The same for packed frames of `packedBytes` in all: assembler source adds
// for several frames the tables of addresses and sizes, C the arrays of
// sizes and offsets.
std::size_t packedProgramBytes(DataOutput output, std::size_t frameCount, std::size_t packedBytes);

// The text for the first comment line: the source name in double quotes,
// each byte outside printable ASCII, and '*', '?', as \xHH, a quote or
// backslash after a backslash, then the layout and the frame count. Nothing
// in it can end a comment or a line (or form a C trigraph).
std::string sourceDescription(const CodeData& data);

// A label per frame (name, or name_0, name_1, ...) with its bytes as db
// lines of 16, then for several frames the dw table name_frames. Packed:
// each label holds its frame's stream, and then name_PACKED_SIZE equ for one
// frame, or for several the dw table name_sizes of each stream's length.
std::string assemblerSource(const CodeData& data);

// name_FRAMES, name_FRAME_SIZE and the const unsigned char array, 16 bytes
// a line; the include guard only when withIncludeGuard. Packed: the array
// name[name_PACKED_BYTES] holds the streams back to back, and the arrays
// name_SIZES and name_OFFSETS (const unsigned short [name_FRAMES]) give each
// stream's length and start in it; name_FRAME_SIZE stays the unpacked size.
std::string cSource(const CodeData& data, bool withIncludeGuard);

// The include guard of a header named after name: NAME_H, or DATANAME_H when
// that is one of the names C keeps for the compiler.
std::string cIncludeGuard(const std::string& name);

}  // namespace blokaro
