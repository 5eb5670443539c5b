/*
 * Turns a screen into a GIF stream by expanding its bitmap and attributes into one palette index
 * per pixel and passing the frames to a GifWriter. FlashGifEncoder decides once, at construction,
 * whether the screen flashes; that choice governs both the frame delay in the head and the number
 * of frames. The parts must be written as head, frames, trailer, as encodeFlashGif does, stopping
 * at the first failure.
 */
#include "gif/flash_gif.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

namespace blokaro {

namespace {

// The 16 colours, index = colour number + 8 x bright: 6-bit levels 0, 47 and
// 63 (normal white 42, deliberately dimmer than the other normal colours),
// scaled to 8 bits.
// clang-format off
constexpr std::array<GifColour, 16> FlashGifPalette = {{
    {0, 0, 0},   {0, 0, 190},   {190, 0, 0},   {190, 0, 190},
    {0, 190, 0}, {0, 190, 190}, {190, 190, 0}, {170, 170, 170},
    {0, 0, 0},   {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
    {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255},
}};
// clang-format on
constexpr int PaletteResolution = 6;

}  // namespace

bool hasFlashingCell(const ScreenImage& screen) {
    return std::any_of(screen.begin() + ScreenBitmapSize, screen.end(),
                       [](std::uint8_t attribute) { return flashOf(attribute); });
}

void fillIndexedFrame(const ScreenImage& screen, FlashPhase phase, IndexedFrame& frame, const ColourIndices& indices) {
    for (int y = 0; y < ScreenHeight; ++y) {
        std::uint8_t* row = frame.data() + static_cast<std::size_t>(y) * ScreenWidth;
        for (int column = 0; column < 32; ++column) {
            // One attribute covers 8 x 8 pixels, so y = 0 to 7 share attribute row 0, while the
            // bitmap offset is looked up for each y.
            const std::uint8_t attribute = screen[attributeOffset(y / 8, column)];
            const int brightOffset = brightOf(attribute) ? 8 : 0;
            auto ink = indices[static_cast<std::size_t>(inkOf(attribute) + brightOffset)];
            auto paper = indices[static_cast<std::size_t>(paperOf(attribute) + brightOffset)];
            if (phase == FlashPhase::Exchanged && flashOf(attribute)) std::swap(ink, paper);

            const std::uint8_t bits = screen[lineOffset(y) + static_cast<std::size_t>(column)];
            // The top bit is the leftmost pixel: in column 2, bit 7 sets x = 16 and bit 0 sets x =
            // 23.
            for (int bit = 7; bit >= 0; --bit) row[column * 8 + (7 - bit)] = ((bits >> bit) & 1) ? ink : paper;
        }
    }
}

// Keeps a reference to screen, which must outlive the encoder.
FlashGifEncoder::FlashGifEncoder(const ScreenImage& screen, ByteSink& sink)
    : screen_(screen), animated_(hasFlashingCell(screen)), writer_(sink) {}

Result<void> FlashGifEncoder::writeHead() {
    GifHeader header;
    header.width = ScreenWidth;
    header.height = ScreenHeight;
    header.palette = FlashGifPalette;
    header.colourResolution = PaletteResolution;
    if (animated_) header.frameDelay = FlashDelay;
    return writer_.writeHead(header);
}

Result<void> FlashGifEncoder::writeFrames() {
    // A frame takes 256 x 192 = 49152 bytes, held on the heap and reused by both phases. The
    // nothrow new gives null when memory runs out, which becomes a Memory failure instead of an
    // exception.
    const std::unique_ptr<IndexedFrame> frame(new (std::nothrow) IndexedFrame);
    if (!frame) return Failure{Failed::Memory, ENOMEM, {}};
    for (const FlashPhase phase : {FlashPhase::AsStored, FlashPhase::Exchanged}) {
        if (phase == FlashPhase::Exchanged && !animated_) break;
        fillIndexedFrame(screen_, phase, *frame);
        if (Result<void> written = writer_.writeFrame(frame->data()); !written) return written;
    }
    return {};
}

Result<void> encodeFlashGif(const ScreenImage& screen, ByteSink& sink) {
    FlashGifEncoder gif(screen, sink);
    if (Result<void> head = gif.writeHead(); !head) return head;
    if (Result<void> frames = gif.writeFrames(); !frames) return frames;
    return gif.writeTrailer();
}

std::string gifNameFor(const std::string& inputName) {
    std::string name = inputName;
    // The three letters after the dot are replaced, so the dot stays. A mixed-case "x.Scr" matches
    // neither test and becomes "x.Scr.gif".
    if (name.ends_with(".scr")) {
        name.replace(name.size() - 3, 3, "gif");
    } else if (name.ends_with(".SCR")) {
        name.replace(name.size() - 3, 3, "GIF");
    } else {
        name += ".gif";
    }
    return name;
}

}  // namespace blokaro
