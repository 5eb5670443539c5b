/*
 * Rearranges chunk or screen frames into the byte layouts and answers questions about each layout
 * from one table. framesInLayout finds the input frame size through the layout's kind, cuts the
 * input into whole frames and has appendFrameInLayout add them one after another to the same
 * vector. The table's frame sizes have to agree with the bytes that function appends.
 * frameDataKind stands apart from the table and tells the kind of an input by its extension or
 * size.
 */
#include "codedata/data_layouts.h"

#include <algorithm>
#include <string>

#include "file_system/picture_file_rules.h"
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

namespace {

// kind decides how many bytes a frame takes from the input, frameSize how many it gives in the
// output. They can differ: Attributes reads a 6912-byte screen and yields 768 bytes.
struct LayoutFacts {
    DataLayout layout;
    const char* name;
    DataKind kind;
    std::size_t frameSize;
    const char* description;
};

// The command line's choices, its help and the completion come from here.
constexpr LayoutFacts Facts[] = {
    {DataLayout::Packed, "packed", DataKind::Chunk, ChunkImageSize,
     "the .chk order, 32 bytes a row, two cells a byte, the left\n          cell in the low nibble"},
    {DataLayout::PackedHigh, "packed-high", DataKind::Chunk, ChunkImageSize,
     "the same with the left cell in the high nibble"},
    {DataLayout::Bytes, "bytes", DataKind::Chunk, 2 * ChunkImageSize,
     "one level (0-15) a byte, 64 a row, 48 rows: 3072 bytes a frame"},
    {DataLayout::Screen, "screen", DataKind::Screen, ScreenImageSize, "the 6912 bytes as in the .scr file"},
    {DataLayout::Linear, "linear", DataKind::Screen, ScreenImageSize,
     "the 192 bitmap lines top to bottom (32 bytes each, in display order, not the\n          Spectrum's "
     "interleaved order), then the 768 attributes"},
    {DataLayout::Bitmap, "bitmap", DataKind::Screen, ScreenBitmapSize,
     "the 6144 bitmap bytes in the screen's own order"},
    {DataLayout::Attributes, "attributes", DataKind::Screen, ScreenAttributeCount, "the 768 attributes"},
};

// Each DataLayout needs its row in Facts, because the search result is dereferenced as it stands.
const LayoutFacts& factsOf(DataLayout layout) {
    return *std::find_if(std::begin(Facts), std::end(Facts),
                         [layout](const LayoutFacts& facts) { return facts.layout == layout; });
}

constexpr std::size_t LineBytes = ScreenWidth / 8;

}  // namespace

const char* layoutName(DataLayout layout) { return factsOf(layout).name; }

const char* layoutDescription(DataLayout layout) { return factsOf(layout).description; }

// The match is exact, so capitals are not accepted.
std::optional<DataLayout> layoutNamed(std::string_view name) {
    for (const LayoutFacts& facts : Facts)
        if (name == facts.name) return facts.layout;
    return std::nullopt;
}

DataKind layoutKind(DataLayout layout) { return factsOf(layout).kind; }

DataLayout defaultLayout(DataKind kind) { return kind == DataKind::Chunk ? DataLayout::Packed : DataLayout::Screen; }

std::size_t inputFrameSize(DataKind kind) { return kind == DataKind::Chunk ? ChunkImageSize : ScreenImageSize; }

std::size_t layoutFrameSize(DataLayout layout) { return factsOf(layout).frameSize; }

// frame must point to a full input frame of the layout's kind, even where only part of it is
// copied. What out already holds stays in front.
void appendFrameInLayout(DataLayout layout, const std::uint8_t* frame, std::vector<std::uint8_t>& out) {
    switch (layout) {
    case DataLayout::Packed:
        out.insert(out.end(), frame, frame + ChunkImageSize);
        return;
    case DataLayout::PackedHigh:
        // Swaps the two nibbles: 0x3A becomes 0xA3. The shift is done in int, and the cast drops
        // the bits above the byte.
        for (std::size_t i = 0; i < ChunkImageSize; ++i)
            out.push_back(static_cast<std::uint8_t>((frame[i] << 4) | (frame[i] >> 4)));
        return;
    case DataLayout::Bytes:
        // Each byte's left cell (low nibble) comes first, as it lies on the screen.
        for (std::size_t i = 0; i < ChunkImageSize; ++i) {
            out.push_back(frame[i] & 15);
            out.push_back(frame[i] >> 4);
        }
        return;
    case DataLayout::Screen:
        out.insert(out.end(), frame, frame + ScreenImageSize);
        return;
    case DataLayout::Linear:
        for (int y = 0; y < ScreenHeight; ++y) {
            const std::uint8_t* line = frame + lineOffset(y);
            out.insert(out.end(), line, line + LineBytes);
        }
        // The attributes already lie row by row from the top and are copied in one piece.
        out.insert(out.end(), frame + ScreenBitmapSize, frame + ScreenImageSize);
        return;
    case DataLayout::Bitmap:
        out.insert(out.end(), frame, frame + ScreenBitmapSize);
        return;
    case DataLayout::Attributes:
        out.insert(out.end(), frame + ScreenBitmapSize, frame + ScreenImageSize);
        return;
    }
}

std::vector<std::uint8_t> framesInLayout(DataLayout layout, std::span<const std::uint8_t> input) {
    const std::size_t frameSize = inputFrameSize(layoutKind(layout));
    // Integer division drops a trailing part: 5000 bytes of chunk data give 3 frames, and the last
    // 392 bytes are not read.
    const std::size_t frames = input.size() / frameSize;
    std::vector<std::uint8_t> out;
    out.reserve(frames * layoutFrameSize(layout));
    for (std::size_t f = 0; f < frames; ++f) appendFrameInLayout(layout, input.data() + f * frameSize, out);
    return out;
}

// A known extension settles the kind before the size is looked at.
std::optional<DataKind> frameDataKind(std::string_view extension, std::optional<std::uint64_t> size) {
    const std::string lower = lowerCase(std::string(extension));
    if (lower == "chk") return DataKind::Chunk;
    if (lower == "scr") return DataKind::Screen;
    if (!size) return std::nullopt;
    // Chunk is tried first and wins where both sizes divide: 13824 bytes are 9 chunk frames or 2
    // screens and count as chunk data. A size of 0 also gives Chunk.
    if (*size % ChunkImageSize == 0) return DataKind::Chunk;
    if (*size % ScreenImageSize == 0) return DataKind::Screen;
    return std::nullopt;
}

}  // namespace blokaro
