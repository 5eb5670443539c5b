// The GIF writer on arbitrary screen sizes, colour counts, palettes and
// frames: giflib must decode exactly the colours and pixels that went in.
// The colour table giflib reads shows the count rounded up to a power of two.
#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz_support.h"
#include "gif/gif_writer.h"
#include "memory_sink.h"

using namespace blokaro;

namespace {

using test::MemorySink;

// giflib hands this back through UserData on each read. The offset never passes the size of bytes,
// so the subtraction in readFromMemory cannot wrap.
struct ReadPosition {
    const fuzz::Bytes* bytes;
    std::size_t at = 0;
};

// Near the end it returns fewer bytes than asked for, and 0 once all are used, so a stream that
// stops too early makes giflib fail instead of reading past the vector.
int readFromMemory(GifFileType* gif, GifByteType* buffer, int count) {
    auto* position = static_cast<ReadPosition*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(count), position->bytes->size() - position->at);
    std::memcpy(buffer, position->bytes->data() + position->at, n);
    position->at += n;
    return static_cast<int>(n);
}

// The bits needed for the highest index give the table size, with at least one bit because a GIF
// table has two entries or more: 5 colours give bit_width(4) = 3 and so 8, while 1 colour gives 0,
// raised to 1, and so 2. A count of 0 would wrap.
int roundedColourCount(unsigned colours) { return 1 << std::max(1, static_cast<int>(std::bit_width(colours - 1))); }

void checkFrame(const SavedImage& image, const fuzz::Bytes& pixels, int width, int height,
                std::optional<std::uint16_t> delay) {
    const GifImageDesc& desc = image.ImageDesc;
    fuzz::check(desc.Left == 0 && desc.Top == 0 && desc.Width == width && desc.Height == height,
                "frame rectangle differs");
    // RasterBits is a bare pointer, so this relies on the rectangle check above having proved that
    // it holds width times height pixels.
    fuzz::check(std::equal(pixels.begin(), pixels.end(), image.RasterBits), "frame pixels differ");
    bool sawControl = false;
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function != GRAPHICS_EXT_FUNC_CODE) continue;
        sawControl = true;
        // The delay sits low byte first in bytes 1 and 2, after the flags byte. It is tested for
        // presence before it is dereferenced.
        fuzz::check(block.ByteCount == 4 && delay && (block.Bytes[1] | block.Bytes[2] << 8) == *delay,
                    "control block delay differs");
    }
    fuzz::check(sawControl == delay.has_value(), "control block present or missing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::uint16_t width = 1 + input.takeByteFromEnd() % 64;
    const std::uint16_t height = 1 + input.takeByteFromEnd() % 64;
    // The result stays in 1 to 256, so the pixel remainder below never divides by zero and each
    // index fits a byte.
    const unsigned colours = 1 + (input.takeByteFromEnd() | (input.takeByteFromEnd() & 1u) << 8) % 256;
    const int resolution = 1 + input.takeByteFromEnd() % 8;
    const std::uint8_t flags = input.takeByteFromEnd();
    const int frameCount = 1 + (flags >> 2) % 3;
    std::optional<std::uint16_t> delay;
    // Multiplying by 257 repeats the byte in both halves, 0x12 giving 0x1212, so delays reach
    // 65535. A zero byte is still a delay, unlike no delay at all.
    if (flags & 1) delay = static_cast<std::uint16_t>(input.takeByteFromEnd() * 257u);

    // Palette and pixels from the rest of the input, over and over.
    const std::uint8_t* rest = input.rest();
    const std::size_t restSize = input.restSize();
    std::size_t next = 0;
    // Palette and pixels share one running position, so the pixels go on where the palette
    // stopped. An empty rest gives zeros and avoids a remainder by zero.
    auto nextByte = [&]() -> std::uint8_t { return restSize == 0 ? 0 : rest[next++ % restSize]; };
    std::vector<GifColour> palette(colours);
    for (GifColour& colour : palette) colour = {nextByte(), nextByte(), nextByte()};
    std::vector<fuzz::Bytes> frames(static_cast<std::size_t>(frameCount));
    for (fuzz::Bytes& frame : frames) {
        frame.resize(std::size_t{width} * height);
        for (std::uint8_t& pixel : frame) pixel = static_cast<std::uint8_t>(nextByte() % colours);
    }

    fuzz::Bytes stream;
    MemorySink sink(stream);
    GifWriter writer(sink);
    GifHeader header;
    header.width = width;
    header.height = height;
    header.palette = palette;
    header.colourResolution = resolution;
    header.frameDelay = delay;
    fuzz::check(writer.writeHead(header).ok(), "head failed");
    for (const fuzz::Bytes& frame : frames) fuzz::check(writer.writeFrame(frame.data()).ok(), "frame failed");
    fuzz::check(writer.writeTrailer().ok(), "trailer failed");

    // Control blocks came with GIF89a, so only a stream with a delay needs that signature.
    fuzz::check(std::equal(stream.begin(), stream.begin() + 6, delay ? "GIF89a" : "GIF87a"), "signature");
    // Byte 10 follows the signature and the two 16-bit sizes; its bits 4 to 6 hold the resolution
    // less one.
    fuzz::check(((stream[10] >> 4) & 7) == resolution - 1, "colour resolution differs");
    ReadPosition position{&stream};
    int error = 0;
    GifFileType* gif = DGifOpen(&position, readFromMemory, &error);
    fuzz::check(gif != nullptr, "giflib cannot open the stream");
    const bool slurped = DGifSlurp(gif) == GIF_OK;
    if (!slurped) {
        DGifCloseFile(gif, &error);
        fuzz::fail("giflib cannot decode the stream");
    }
    fuzz::check(gif->SWidth == width && gif->SHeight == height, "screen size differs");
    fuzz::check(gif->ImageCount == frameCount, "frame count differs");
    const int tableSize = roundedColourCount(colours);
    fuzz::check(gif->SColorMap != nullptr && gif->SColorMap->ColorCount == tableSize, "colour table size differs");
    for (int i = 0; i < tableSize; ++i) {
        const GifColorType& colour = gif->SColorMap->Colors[i];
        // Entries past the given colours are padding and must equal a default GifColour: with 5
        // colours, entries 5 to 7.
        const GifColour given = static_cast<unsigned>(i) < colours ? palette[static_cast<std::size_t>(i)] : GifColour{};
        fuzz::check(colour.Red == given.red && colour.Green == given.green && colour.Blue == given.blue,
                    "palette entry differs");
    }
    for (int i = 0; i < frameCount; ++i)
        checkFrame(gif->SavedImages[i], frames[static_cast<std::size_t>(i)], width, height, delay);
    // Many inputs run in one process, so each decoded picture has to be freed here.
    DGifCloseFile(gif, &error);
    return 0;
}
