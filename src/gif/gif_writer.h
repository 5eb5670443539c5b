#pragma once
// Writes one GIF stream at a time: signature, logical screen descriptor,
// global colour table, optional looping block, frames and trailer.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "gif/byte_output.h"
#include "gif/byte_sink.h"
#include "gif/gif_format.h"
#include "gif/gif_status.h"
#include "gif/index_rows.h"
#include "gif/lzw_encoder.h"
#include "gif/pixel_source.h"
#include "gif/table_allocator.h"

namespace blokaro {

// Smallest b >= 1 with 2^b >= n; 0 for 0.
constexpr int bitWidthFor(std::uint16_t n) {
    return n == 0 ? 0 : std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(n) - 1u)));
}

class GifWriter {
public:
    // The opener makes the sink for a path (a file by default); the allocator
    // gives the colour table and the LZW tables (the C heap by default).
    explicit GifWriter(SinkOpener openSink = openFileSink, TableAllocator& allocator = heapTableAllocator());
    // Drops an unclosed stream without its trailer.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Creates the file at path (an existing one is truncated) and writes the
    // signature ("GIF89a" with extensions, else "GIF87a") and the screen descriptor.
    // colourCount 0 to 256 is rounded up to a power of two (more counts as 256); colourResolution
    // 1 to 8 is the bit depth of the values given to setPaletteEntry.
    GifStatus openGifStream(const std::string& path, std::uint16_t width, std::uint16_t height,
                            std::uint16_t colourCount, std::uint16_t colourResolution, bool withExtensions);
    // The same onto a sink the caller made; a null sink is CreateFailed.
    GifStatus openGifStream(std::unique_ptr<ByteSink> sink, std::uint16_t width, std::uint16_t height,
                            std::uint16_t colourCount, std::uint16_t colourResolution, bool withExtensions);

    // Scales each value from the colour resolution to 8 bits. An index outside
    // the colour table is ignored.
    void setPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

    // The global colour table (when there are colours), then the looping block if asked for.
    GifStatus writeColourTable(bool withLoopingBlock);

    // A negative width or height means the whole screen in that direction.
    // With a control block, delay is in hundredths of a second.
    GifStatus writeFrame(std::int16_t left, std::int16_t top, int width, int height, PixelSource pixelSource,
                         bool withControlBlock, std::uint16_t delay);
    // The same frame from rows of palette indices, row 0 being the frame's top row.
    GifStatus writeFrame(std::int16_t left, std::int16_t top, int width, int height, const IndexRows& rows,
                         bool withControlBlock, std::uint16_t delay);

    // Writes the trailer, then closes the output and releases the tables. When
    // the trailer cannot be written the stream stays open. A close that loses
    // buffered bytes is WriteFailed too; the stream is released all the same.
    GifStatus closeGifStream();

    // Closes the output without a trailer and releases every table; for a
    // caller that gives up on a stream after a failure.
    void releaseStream() noexcept;

    bool isOpen() const { return sink_ != nullptr; }
    bool holdsColourTable() const { return colourTable_.held(); }
    bool holdsLzwTables() const { return encoder_.holdsTables(); }

private:
    GifStatus putByte(unsigned value) { return output_.putByte(value); }
    GifStatus putWord(std::uint16_t value) { return output_.putWord(value); }
    GifStatus putBytes(const std::uint8_t* data, std::uint16_t count) { return output_.putBytes(data, count); }

    GifStatus writeHeader(bool withExtensions);
    GifStatus writeControlBlock(std::uint16_t delay);
    GifStatus writeImageDescriptor(const FrameRectangle& rectangle);
    // The blocks before a frame's image data; Ok with the rectangle and the code size to code it with.
    GifStatus beginFrame(std::int16_t left, std::int16_t top, int width, int height, bool withControlBlock,
                         std::uint16_t delay, FrameRectangle& rectangle, int& minCodeSize);
    GifStatus endFrame(GifStatus coded);

    SinkOpener openSink_;
    TableAllocator& allocator_;
    std::unique_ptr<ByteSink> sink_;
    GifByteOutput output_;
    LzwEncoder encoder_;
    std::uint16_t screenWidth_ = 0;
    std::uint16_t screenHeight_ = 0;
    std::uint16_t colourCount_ = 0;
    std::uint16_t colourResolution_ = 0;
    TableBlock<std::uint8_t> colourTable_;
};

}  // namespace blokaro
