/*
 * Checks the GIF writer at the level of single bytes: header, colour table, frame prefix and
 * trailer are compared with written-out values, and whole streams are decoded again. Each test
 * drives a writer in the order the format needs, head first, then frames, then the trailer.
 * Whether the header has a frame delay decides between an animation, with looping and control
 * blocks, and a still image without them. The failure tests replay one fixed stream against sinks
 * that fail at each write in turn, or refuse an allocation, and look at what was left in the
 * output.
 */
#include "gif/gif_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "failing_allocation.h"
#include "test_support.h"

namespace blokaro::test {
namespace {

// Six bytes of signature and seven of descriptor. The packed flags are byte 10, and the colour
// table starts right after these 13.
constexpr std::size_t HeaderSize = 13;  // signature and screen descriptor

// The range is not checked: from + count must not exceed bytes.size(), which is why callers test
// the size first where it may fall short.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::vector<GifColour> greys(std::size_t count) {
    std::vector<GifColour> palette(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Levels run evenly from 0 to 255: five colours give 0, 63, 127, 191 and 255. The lower
        // limit of 1 avoids a division by zero for a single colour.
        const auto level = static_cast<std::uint8_t>(i * 255 / std::max<std::size_t>(count - 1, 1));
        palette[i] = {level, level, level};
    }
    return palette;
}

// Leaving out the delay asks for a still image. The default resolution of 8 puts 0x70 into the
// packed byte.
GifHeader headerOf(std::uint16_t width, std::uint16_t height, const std::vector<GifColour>& palette, int resolution = 8,
                   std::optional<std::uint16_t> delay = std::nullopt) {
    GifHeader header;
    header.width = width;
    header.height = height;
    header.palette = palette;
    header.colourResolution = resolution;
    header.frameDelay = delay;
    return header;
}

TEST(GifWriterHead, SignatureAndScreenDescriptor) {
    const auto palette = greys(16);
    for (const bool animated : {true, false}) {
        Bytes bytes;
        MemorySink sink(bytes);
        GifWriter writer(sink);
        ASSERT_TRUE(writer.writeHead(
            headerOf(256, 192, palette, 6, animated ? std::optional<std::uint16_t>(32) : std::nullopt)));
        // Sizes are stored low byte first, so 256 is 0x00 0x01 and 192 is 0xC0 0x00. The packed
        // byte 0xD3 is 0x80 for a colour table, 5 << 4 for 6 bits of resolution and 3 for 16
        // entries. The version digit is 9 for an animation, since extension blocks came with 89a,
        // and 7 otherwise.
        const Bytes expected = {0x47, 0x49, 0x46, 0x38, static_cast<std::uint8_t>(animated ? 0x39 : 0x37),
                                0x61, 0x00, 0x01, 0xC0, 0x00,
                                0xD3, 0x00, 0x00};
        EXPECT_EQ(slice(bytes, 0, HeaderSize), expected) << "animated " << animated;
        // An animation loops for ever; a still image has no extension at all.
        const Bytes looping = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                               'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
        // Sixteen colours take 48 bytes. The looping block adds 3 + 11 + 4 + 1 = 19, and its
        // repeat count of 0 stands for no end.
        EXPECT_EQ(bytes.size(), HeaderSize + 48 + (animated ? looping.size() : 0));
        if (animated) {
            EXPECT_EQ(slice(bytes, HeaderSize + 48, looping.size()), looping);
        }
    }
}

TEST(GifWriterHead, FramePrefixWithControlBlock) {
    const auto palette = greys(16);
    Bytes bytes;
    MemorySink sink(bytes);
    GifWriter writer(sink);
    ASSERT_TRUE(writer.writeHead(headerOf(256, 192, palette, 6, 32)));
    const Bytes frame(256 * 192, 0);
    ASSERT_TRUE(writer.writeFrame(frame.data()));
    // Eight bytes of control block, ten of image descriptor, then the minimum code size 4. The
    // delay of 32 is 0x20 0x00 in the control block; the frame starts at 0, 0 and covers 256 by
    // 192.
    const Bytes expected = {0x21, 0xF9, 0x04, 0x00, 0x20, 0x00, 0x00, 0x00, 0x2C, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x04};
    EXPECT_EQ(slice(bytes, HeaderSize + 48 + 19, expected.size()), expected);
}

// Colours given, as written: table entries, size bits, code size of a frame.
TEST(GifWriterColourTable, CountIsRoundedUpToAPowerOfTwoAndFilledWithBlack) {
    struct Case {
        std::size_t given;
        std::size_t entries;
        std::uint8_t sizeBits;
        std::uint8_t minCodeSize;
    };
    // Size bits n stand for 2^(n + 1) entries: 5 colours need 8 entries, so n is 2 and the code
    // size 3. One colour still gets a table of 2, and the code size never drops below 2, the
    // smallest GIF allows.
    const std::vector<Case> cases = {{5, 8, 2, 3},     {1, 2, 0, 2},     {2, 2, 0, 2},
                                     {3, 4, 1, 2},     {16, 16, 3, 4},   {17, 32, 4, 5},
                                     {100, 128, 6, 7}, {200, 256, 7, 8}, {256, 256, 7, 8}};
    for (const Case& c : cases) {
        // A colour other than black, so that given entries can be told from the filling.
        std::vector<GifColour> palette(c.given, GifColour{1, 2, 3});
        Bytes bytes;
        MemorySink sink(bytes);
        GifWriter writer(sink);
        ASSERT_TRUE(writer.writeHead(headerOf(4, 4, palette)));
        ASSERT_EQ(bytes.size(), HeaderSize + c.entries * 3) << c.given;
        // 0x80 says that a table follows, and 0x70 is the default resolution of 8 bits, stored as
        // 7.
        EXPECT_EQ(bytes[10], 0x80 | 0x70 | c.sizeBits) << c.given;
        for (std::size_t i = 0; i < c.entries; ++i) {
            const Bytes entry = i < c.given ? Bytes{1, 2, 3} : Bytes{0, 0, 0};
            EXPECT_EQ(slice(bytes, HeaderSize + i * 3, 3), entry) << c.given << " entry " << i;
        }
        // Each pixel uses the last given colour, the highest index the caller has defined.
        const Bytes frame(16, static_cast<std::uint8_t>(c.given - 1));
        ASSERT_TRUE(writer.writeFrame(frame.data()));
        // With no delay there is no control block, so the ten bytes of image descriptor follow the
        // table directly and the code size comes after them.
        EXPECT_EQ(bytes[HeaderSize + c.entries * 3 + 10], c.minCodeSize) << c.given;
        ASSERT_TRUE(writer.writeTrailer());
        const DecodedGif gif = decodeGif(bytes);
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.frames.at(0).pixels, frame) << c.given;
    }
}

TEST(GifWriterColourTable, ColoursAreWrittenAsGivenWithTheirResolutionInTheDescriptor) {
    const std::vector<GifColour> palette = {{0, 170, 190}, {255, 4, 9}};
    // The descriptor keeps the resolution minus one in three bits, so 1 to 8 bits become 0 to 7.
    for (const auto& [resolution, field] : std::vector<std::pair<int, int>>{{1, 0}, {6, 5}, {8, 7}}) {
        Bytes bytes;
        MemorySink sink(bytes);
        GifWriter writer(sink);
        ASSERT_TRUE(writer.writeHead(headerOf(1, 1, palette, resolution)));
        EXPECT_EQ((bytes[10] >> 4) & 7, field) << resolution;
        // The resolution is only stated: even at 1 bit the colour bytes are not reduced.
        EXPECT_EQ(slice(bytes, HeaderSize, 6), (Bytes{0, 170, 190, 255, 4, 9})) << resolution;
    }
}

TEST(GifWriterFrame, AnIndexBeyondTheColourTableIsRefusedWithNothingWritten) {
    // 5 colours make a table of 8: index 7 is inside it, 8 is not.
    const auto palette = greys(5);
    for (const auto& [index, accepted] : std::vector<std::pair<std::uint8_t, bool>>{{7, true}, {8, false}}) {
        Bytes bytes;
        MemorySink sink(bytes);
        GifWriter writer(sink);
        ASSERT_TRUE(writer.writeHead(headerOf(3, 2, palette)));
        const std::size_t headSize = bytes.size();
        // The doubtful index is the last pixel, so a writer that checked while coding would
        // already have sent the descriptor by the time it got there.
        const Bytes frame = {0, 1, 2, 3, 4, index};
        const Result<void> written = writer.writeFrame(frame.data());
        EXPECT_EQ(written.ok(), accepted) << int{index};
        if (accepted) continue;
        EXPECT_EQ(written.failure().what, Failed::Input);
        // Nothing may follow the head, not even the start of a frame.
        EXPECT_EQ(bytes.size(), headSize);
    }
}

TEST(GifWriterFrame, FramesAndTrailerDecodeAsGiven) {
    const auto palette = greys(4);
    Bytes bytes;
    MemorySink sink(bytes);
    GifWriter writer(sink);
    // A frame of 7 by 3 has 21 pixels, the length of both buffers below. The delay of 9 makes the
    // stream an animation.
    ASSERT_TRUE(writer.writeHead(headerOf(7, 3, palette, 8, 9)));
    Bytes first(21), second(21);
    for (std::size_t i = 0; i < 21; ++i) {
        // The first frame cycles through 0 1 2 3, the second holds each value for five pixels, so
        // frames that were mixed up or repeated would be noticed.
        first[i] = static_cast<std::uint8_t>(i % 4);
        second[i] = static_cast<std::uint8_t>((i / 5) % 4);
    }
    ASSERT_TRUE(writer.writeFrame(first.data()));
    ASSERT_TRUE(writer.writeFrame(second.data()));
    ASSERT_TRUE(writer.writeTrailer());
    EXPECT_EQ(bytes.back(), 0x3B);
    EXPECT_EQ(bytes[bytes.size() - 2], 0x00);  // the last frame's block terminator
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.version, "GIF89a");
    EXPECT_EQ(gif.width, 7);
    EXPECT_EQ(gif.height, 3);
    ASSERT_EQ(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames[0].hasLoopingBlock);
    for (const auto& frame : gif.frames) {
        EXPECT_TRUE(frame.hasControlBlock);
        EXPECT_EQ(frame.delay, 9);
        EXPECT_EQ(frame.left, 0);
        EXPECT_EQ(frame.width, 7);
    }
    EXPECT_EQ(gif.frames[0].pixels, first);
    EXPECT_EQ(gif.frames[1].pixels, second);
}

// The calls of one stream, as the failure test replays them.
struct Stream {
    Bytes first = Bytes(256 * 192);
    Bytes second = Bytes(256 * 192);
    std::vector<GifColour> palette = greys(16);
    Stream() {
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                // Both patterns vary from pixel to pixel, which keeps the coded frames long enough
                // for many sub-blocks. The mask keeps the indices inside the 16-entry table.
                first[static_cast<std::size_t>(y * 256 + x)] = static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) & 15);
                second[static_cast<std::size_t>(y * 256 + x)] = static_cast<std::uint8_t>((x ^ y) & 15);
            }
    }
    // The step that failed (0 head, 1 and 2 the frames, 3 the trailer; 4: none) and its result.
    std::pair<std::size_t, Result<void>> run(ByteSink& sink) {
        // A new writer for each run, so that nothing carries over and the same calls make the same
        // writes at the same offsets.
        GifWriter writer(sink);
        Result<void> result = writer.writeHead(headerOf(256, 192, palette, 6, 32));
        if (!result) return {0, result};
        // The condition assigns first and then tests, so result holds the outcome of the latest
        // call when a step is reported.
        if (result = writer.writeFrame(first.data()); !result) return {1, result};
        if (result = writer.writeFrame(second.data()); !result) return {2, result};
        if (result = writer.writeTrailer(); !result) return {3, result};
        return {4, result};
    }
};

TEST(GifWriterFailure, EachWriteFailingStopsItsCallWithTheSinksFailure) {
    Stream stream;
    Bytes reference;
    FailingSink counting(reference, 0);
    // Step 4 means that the calls all succeeded, which makes reference the complete stream.
    ASSERT_EQ(stream.run(counting).first, 4u);
    ASSERT_TRUE(decodeGif(reference).ok);
    const std::vector<std::size_t>& offsets = counting.offsets;
    // Head, two frames of many sub-blocks each, trailer.
    ASSERT_GT(offsets.size(), 20u);
    // Where each call's writes begin in the stream: the head at 0, a frame at its control block.
    const std::size_t firstFrame = HeaderSize + 48 + 19;
    std::size_t secondFrame = 0;
    // Looks for the next control block from one byte past the first. The introducer and label
    // could turn up by chance in the coded pixels, so the image separator eight bytes on is
    // required as well. The bound keeps at + 8 inside the stream.
    for (std::size_t at = firstFrame + 1; at + 8 < reference.size() && secondFrame == 0; ++at)
        if (reference[at] == 0x21 && reference[at + 1] == 0xF9 && reference[at + 8] == 0x2C) secondFrame = at;
    // Also catches a search that found nothing, since secondFrame is then still 0.
    ASSERT_GT(secondFrame, firstFrame);

    for (std::size_t failAt = 1; failAt <= offsets.size(); ++failAt) {
        Bytes bytes;
        FailingSink sink(bytes, failAt, EFBIG);
        const auto [step, result] = stream.run(sink);
        ASSERT_FALSE(result) << "write " << failAt;
        EXPECT_EQ(result.failure().what, Failed::Writing) << "write " << failAt;
        EXPECT_EQ(result.failure().error, EFBIG) << "write " << failAt;
        // The write belongs to the call that reported it ...
        const std::size_t offset = offsets[failAt - 1];
        // A write belongs to the part in which it starts. The first frame starts at 80, so offset
        // 79 is still step 0 and offset 80 is step 1; the last byte of the stream is the trailer,
        // step 3.
        const std::size_t expectedStep = offset < firstFrame             ? 0
                                         : offset < secondFrame          ? 1
                                         : offset + 1 < reference.size() ? 2
                                                                         : 3;
        EXPECT_EQ(step, expectedStep) << "write " << failAt;
        // ... which stopped at once, leaving what came before in the stream.
        EXPECT_EQ(sink.offsets.size(), failAt) << "write " << failAt;
        // The failing write adds nothing itself: the output is the reference cut off at the offset
        // where that write would have begun.
        EXPECT_EQ(bytes, slice(reference, 0, offset)) << "write " << failAt;
    }
}

TEST(GifWriterFailure, NoMemoryForTheCodeTableWritesNoImageData) {
    const auto palette = greys(16);
    const Bytes frame(64, 3);
    Bytes bytes;
    MemorySink sink(bytes);
    GifWriter writer(sink);
    ASSERT_TRUE(writer.writeHead(headerOf(8, 8, palette)));
    {
        // Refuses the first allocation counted from here. The head is already written, so the
        // refusal falls within writeFrame.
        FailingAllocations noMemory(1);
        const Result<void> written = writer.writeFrame(frame.data());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.failure().what, Failed::Memory);
        EXPECT_EQ(noMemory.count(), 1u);
    }
    // Descriptor and code size are out; no image data.
    EXPECT_EQ(bytes.size(), HeaderSize + 48 + 10 + 1);
    // With memory back, the same writer codes the frame.
    ASSERT_TRUE(writer.writeFrame(frame.data()));
    ASSERT_TRUE(writer.writeTrailer());
    Bytes whole;
    MemorySink clean(whole);
    GifWriter fresh(clean);
    ASSERT_TRUE(fresh.writeHead(headerOf(8, 8, palette)));
    ASSERT_TRUE(fresh.writeFrame(frame.data()));
    ASSERT_TRUE(fresh.writeTrailer());
    // The failed attempt left 11 bytes behind the head, 10 of descriptor and 1 of code size. From
    // there on the output must equal what a new writer sends after its head, so the failure left
    // no trace in the writer's state.
    EXPECT_EQ(slice(bytes, HeaderSize + 48 + 11, bytes.size() - (HeaderSize + 48 + 11)),
              slice(whole, HeaderSize + 48, whole.size() - (HeaderSize + 48)));
}

}  // namespace
}  // namespace blokaro::test
