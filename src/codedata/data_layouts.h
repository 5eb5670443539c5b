#pragma once
// The byte layouts a Z80 program can take chunk or screen frames in. Each is
// an exact rearrangement of one input frame; frames follow each other.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace blokaro {

enum class DataKind { Chunk, Screen };

enum class DataLayout {
    Packed,      // chunk: the .chk bytes, left cell in the low nibble
    PackedHigh,  // chunk: the same with the left cell in the high nibble
    Bytes,       // chunk: one level a byte, 64 a row, 48 rows
    Screen,      // screen: the .scr bytes
    Linear,      // screen: bitmap lines top to bottom, then the attributes
    Bitmap,      // screen: the bitmap in the screen's own line order
    Attributes,  // screen: the 768 attributes
};

inline constexpr DataLayout AllDataLayouts[] = {DataLayout::Packed,    DataLayout::PackedHigh, DataLayout::Bytes,
                                                DataLayout::Screen,    DataLayout::Linear,     DataLayout::Bitmap,
                                                DataLayout::Attributes};

// The name the command line knows a layout by: "packed", "packed-high", ...
const char* layoutName(DataLayout layout);
// What its bytes are, for the command line's help: one or more lines, the
// later ones indented to stand under the first.
const char* layoutDescription(DataLayout layout);
[[nodiscard]] std::optional<DataLayout> layoutNamed(std::string_view name);

DataKind layoutKind(DataLayout layout);
DataLayout defaultLayout(DataKind kind);
// Bytes of one input frame of the kind: 1536 or 6912.
std::size_t inputFrameSize(DataKind kind);
// Bytes of one frame in the layout.
std::size_t layoutFrameSize(DataLayout layout);

// Appends one input frame (inputFrameSize of the layout's kind bytes) in the layout.
void appendFrameInLayout(DataLayout layout, const std::uint8_t* frame, std::vector<std::uint8_t>& out);

// Every whole input frame in the layout, frame after frame; a trailing part
// frame is left out (the caller refuses such input first).
std::vector<std::uint8_t> framesInLayout(DataLayout layout, std::span<const std::uint8_t> input);

// What frames an input holds: extension "chk" (in any case) chunk frames and
// "scr" screen frames; otherwise a size that is a whole number of 1536-byte
// frames is chunk data, else a whole number of 6912-byte frames screen data.
// Nothing when neither tells (or the size is unknown). A size that does not
// suit the kind found by the extension is for the caller to refuse.
[[nodiscard]] std::optional<DataKind> frameDataKind(std::string_view extension, std::optional<std::uint64_t> size);

}  // namespace blokaro
