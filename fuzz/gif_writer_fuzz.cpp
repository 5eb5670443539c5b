// The GIF writer on arbitrary screens, colour counts, palettes and frames:
// giflib must decode exactly the colours and pixels that went in, whether
// the frames are given pixel by pixel or as rows of indices. The colour
// table giflib reads shows the count rounded up to a power of two.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "gif/byte_sink.h"
#include "gif/gif_writer.h"

using namespace blokaro;

namespace {

struct Frame {
    FrameRectangle rectangle;
    int width = 0;  // as given to writeFrame: negative for the whole screen
    bool withControlBlock = false;
    std::uint16_t delay = 0;
    std::vector<std::uint8_t> pixels;  // row-major over the rectangle
};

struct ReadPosition {
    const fuzz::Bytes* bytes;
    std::size_t at = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
    auto* position = static_cast<ReadPosition*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(count), position->bytes->size() - position->at);
    std::memcpy(buffer, position->bytes->data() + position->at, n);
    position->at += n;
    return static_cast<int>(n);
}

int roundedColourCount(unsigned asked) {
    if (asked == 0) return 0;
    return 1 << bitWidthFor(static_cast<std::uint16_t>(std::min(asked, 256u)));
}

void checkFrame(const SavedImage& image, const Frame& frame) {
    const GifImageDesc& desc = image.ImageDesc;
    fuzz::check(desc.Left == frame.rectangle.left && desc.Top == frame.rectangle.top &&
                    desc.Width == frame.rectangle.width && desc.Height == frame.rectangle.height,
                "frame rectangle differs");
    fuzz::check(std::equal(frame.pixels.begin(), frame.pixels.end(), image.RasterBits), "frame pixels differ");
    bool sawControl = false;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function != GRAPHICS_EXT_FUNC_CODE) continue;
        sawControl = true;
        fuzz::check(block.ByteCount == 4 && (block.Bytes[1] | block.Bytes[2] << 8) == frame.delay,
                    "control block delay differs");
    }
    fuzz::check(sawControl == frame.withControlBlock, "control block present or missing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint16_t screenWidth = 1 + input.takeByteFromEnd() % 64;
    const std::uint16_t screenHeight = 1 + input.takeByteFromEnd() % 64;
    const unsigned askedColours = input.takeByteFromEnd() | (input.takeByteFromEnd() & 1u) << 8;
    const std::uint16_t resolution = 1 + input.takeByteFromEnd() % 8;
    const std::uint8_t flags = input.takeByteFromEnd();
    const bool withExtensions = flags & 1;
    const bool withLoopingBlock = flags & 2;
    const int frameCount = 1 + (flags >> 2) % 3;
    const int colours = roundedColourCount(askedColours);
    // The frames as rows of indices, else pixel by pixel; rows need a colour table.
    const bool asRows = (flags & 0x80) != 0 && colours > 0;

    std::vector<Frame> frames(static_cast<std::size_t>(frameCount));
    for (Frame& frame : frames) {
        const std::uint8_t widthByte = input.takeByteFromEnd();
        const int left = input.takeByteFromEnd() % screenWidth;
        const int top = input.takeByteFromEnd() % screenHeight;
        const int height = 1 + input.takeByteFromEnd() % (screenHeight - top);
        frame.width = widthByte == 0 ? -1 : 1 + widthByte % (screenWidth - left);
        frame.rectangle.left = static_cast<std::int16_t>(frame.width < 0 ? 0 : left);
        frame.rectangle.top = static_cast<std::int16_t>(top);
        frame.rectangle.width = static_cast<std::uint16_t>(frame.width < 0 ? screenWidth : frame.width);
        frame.rectangle.height = static_cast<std::uint16_t>(height);
        const std::uint8_t control = input.takeByteFromEnd();
        frame.withControlBlock = control & 1;
        frame.delay = static_cast<std::uint16_t>(control * 257u);
    }

    // Palette and pixels from the rest of the input, over and over.
    const std::uint8_t* rest = input.rest();
    const std::size_t restSize = input.restSize();
    std::size_t next = 0;
    auto nextByte = [&]() -> std::uint8_t { return restSize == 0 ? 0 : rest[next++ % restSize]; };
    const unsigned maxValue = (1u << resolution) - 1u;
    std::vector<std::uint8_t> palette(static_cast<std::size_t>(colours) * 3);
    for (std::uint8_t& value : palette) value = static_cast<std::uint8_t>(nextByte() & maxValue);
    for (Frame& frame : frames) {
        frame.pixels.resize(static_cast<std::size_t>(frame.rectangle.width) * frame.rectangle.height);
        for (std::uint8_t& pixel : frame.pixels) pixel = colours == 0 ? 0 : nextByte() % colours;
    }

    fuzz::Bytes stream;
    GifWriter writer;
    fuzz::check(
        writer.openGifStream(std::make_unique<MemoryByteSink>(stream), screenWidth, screenHeight,
                             static_cast<std::uint16_t>(askedColours), resolution, withExtensions) == GifStatus::Ok,
        "open failed");
    for (int i = 0; i < colours; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        writer.setPaletteEntry(static_cast<std::uint8_t>(i), palette[at], palette[at + 1], palette[at + 2]);
    }
    fuzz::check(writer.writeColourTable(withLoopingBlock) == GifStatus::Ok, "colour table failed");
    for (const Frame& frame : frames) {
        if (asRows) {
            const IndexRows rows{frame.pixels.data(), frame.rectangle.width};
            fuzz::check(
                writer.writeFrame(frame.rectangle.left, frame.rectangle.top, frame.width, frame.rectangle.height, rows,
                                  frame.withControlBlock, frame.delay) == GifStatus::Ok,
                "frame from rows failed");
            continue;
        }
        const PixelSource source = [&frame](std::int16_t x, std::int16_t y) -> std::uint16_t {
            const int column = x - frame.rectangle.left;
            const int row = y - frame.rectangle.top;
            if (column < 0 || row < 0 || column >= frame.rectangle.width || row >= frame.rectangle.height)
                fuzz::fail("pixel asked outside the frame");
            return frame
                .pixels[static_cast<std::size_t>(row) * frame.rectangle.width + static_cast<std::size_t>(column)];
        };
        fuzz::check(writer.writeFrame(frame.rectangle.left, frame.rectangle.top, frame.width, frame.rectangle.height,
                                      source, frame.withControlBlock, frame.delay) == GifStatus::Ok,
                    "frame failed");
    }
    fuzz::check(writer.closeGifStream() == GifStatus::Ok, "close failed");
    fuzz::check(!writer.isOpen() && !writer.holdsColourTable() && !writer.holdsLzwTables(), "tables kept");

    const bool extensions = withExtensions;
    fuzz::check(std::equal(stream.begin(), stream.begin() + 6, extensions ? "GIF89a" : "GIF87a"), "signature");
    ReadPosition position{&stream};
    int error = 0;
    GifFileType* gif = DGifOpen(&position, readFromMemory, &error);
    fuzz::check(gif != nullptr, "giflib cannot open the stream");
    const bool slurped = DGifSlurp(gif) == GIF_OK;
    if (!slurped) {
        DGifCloseFile(gif, &error);
        fuzz::fail("giflib cannot decode the stream");
    }
    fuzz::check(gif->SWidth == screenWidth && gif->SHeight == screenHeight, "screen size differs");
    fuzz::check(gif->ImageCount == frameCount, "frame count differs");
    if (colours == 0) {
        fuzz::check(gif->SColorMap == nullptr, "a colour table without colours");
    } else {
        fuzz::check(gif->SColorMap != nullptr && gif->SColorMap->ColorCount == colours, "colour table size differs");
        for (int i = 0; i < colours; ++i) {
            const GifColorType& colour = gif->SColorMap->Colors[i];
            const std::size_t at = static_cast<std::size_t>(i) * 3;
            fuzz::check(colour.Red == palette[at] * 255u / maxValue &&
                            colour.Green == palette[at + 1] * 255u / maxValue &&
                            colour.Blue == palette[at + 2] * 255u / maxValue,
                        "palette entry differs");
        }
    }
    for (int i = 0; i < frameCount; ++i) checkFrame(gif->SavedImages[i], frames[static_cast<std::size_t>(i)]);
    DGifCloseFile(gif, &error);
    return 0;
}
