/*
 * Checks the LZW coder against a plain reference coder, byte for byte, over frames of many
 * lengths, colour counts and code sizes. Other tests take the output apart in two steps:
 * splitSubBlocks removes the count bytes, then readCodes turns the packed bits into codes with the
 * widths a decoder would use, so that widening and clearing can be checked code by code. Long
 * frames also make the round trip through the GIF writer and a decoder. The last tests refuse
 * memory or a write and check how much output remains.
 */
#include "gif/lzw_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "failing_allocation.h"
#include "gif/gif_writer.h"
#include "reference_lzw.h"
#include "test_support.h"

namespace blokaro::test {
namespace {

// The plain coder's image data with the block terminator the coder ends on.
Bytes expectedImageData(const Bytes& pixels, int minCodeSize) {
    // The reference takes a width and a height; coded data does not depend on where rows end, so
    // the pixels go in as one row.
    Bytes data = referenceImageData(pixels, static_cast<int>(pixels.size()), 1, minCodeSize);
    data.push_back(0x00);
    return data;
}

// The image data of one frame as the coder writes it; it must be the plain coder's.
Bytes encodeToMemory(const Bytes& pixels, int minCodeSize = 4) {
    Bytes bytes;
    MemorySink sink(bytes);
    LzwCoder coder;
    // This only records a failure and carries on, because a function that returns a value cannot
    // use ASSERT_TRUE.
    EXPECT_TRUE(coder.code(pixels.data(), pixels.size(), minCodeSize, sink));
    EXPECT_EQ(bytes, expectedImageData(pixels, minCodeSize)) << pixels.size() << " pixels, size " << minCodeSize;
    return bytes;
}

// The sizes are the count bytes as read, with a terminator appearing as a 0; data joins the
// contents without them. The bytes 02 30 02 00 give sizes 2 and 0 and data 30 02.
struct SubBlocks {
    std::vector<std::size_t> sizes;
    Bytes data;
};

SubBlocks splitSubBlocks(const Bytes& bytes) {
    SubBlocks blocks;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t count = bytes[at];
        blocks.sizes.push_back(count);
        // The end is cut to the input, so a count that promises more bytes than there are does not
        // read past them; sizes still keeps the promised number.
        blocks.data.insert(blocks.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                           bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 1 + count)));
        at += 1 + count;
    }
    return blocks;
}

// Reads the code stream the way a GIF decoder sizes its codes: one table entry
// behind the coder, one bit wider once its next free code reaches 2^width.
struct ReadCode {
    // The width is the number of bits the code was read with, which the tests need to see when the
    // coder widened.
    unsigned code;
    int width;
};

std::vector<ReadCode> readCodes(const Bytes& data, int minCodeSize) {
    // At code size 4, 0 to 15 are single pixels, 16 clears the table, 17 ends the data and 18 is
    // the first free code.
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    std::vector<ReadCode> codes;
    std::size_t bit = 0;
    int width = minCodeSize + 1;
    unsigned next = clear + 2;
    bool firstAfterClear = true;
    // Fewer bits left than a whole code are padding and end the loop, as does the end code.
    while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
        unsigned code = 0;
        // Codes are packed from the lowest bit up. In 30 02 the low five bits of 0x30 give 16; its
        // top three and the low two of 0x02 give 17.
        for (int i = 0; i < width; ++i, ++bit) code |= (static_cast<unsigned>(data[bit / 8] >> (bit % 8)) & 1u) << i;
        codes.push_back({code, width});
        if (code == end) break;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            firstAfterClear = true;
            continue;
        }
        // The first code after a clear adds no string, because there is no earlier code to extend.
        // Each later one adds one until the table is full at 4096.
        if (!firstAfterClear && next < 4096) ++next;
        firstAfterClear = false;
        // When the next free code is 32, five bits no longer hold it and the width becomes 6. It
        // never goes beyond 12, even with a full table.
        if (next == (1u << width) && width < 12) ++width;
    }
    return codes;
}

TEST(SubBlockData, SmallFramesAtCodeSize4) {
    struct Case {
        const char* name;
        Bytes pixels;
        Bytes data;
    };
    // With the terminator removed, the last row reads as the codes 16, 1, 2, 18, 18, 17: clear,
    // the two pixels, the new string 1 2 twice, end. Six codes of five bits fill 30 bits, hence
    // four data bytes.
    const std::vector<Case> cases = {
        {"no pixels", {}, {0x02, 0x30, 0x02, 0x00}},
        {"one pixel of 5", {5}, {0x02, 0xB0, 0x44, 0x00}},
        {"four pixels of 0", {0, 0, 0, 0}, {0x04, 0x10, 0x48, 0x10, 0x01, 0x00}},
        {"1 2 1 2 1 2", {1, 2, 1, 2, 1, 2}, {0x04, 0x30, 0x08, 0x29, 0x23, 0x00}},
    };
    for (const Case& c : cases) EXPECT_EQ(encodeToMemory(c.pixels), c.data) << c.name;
}

TEST(SubBlockData, UniformFrameWidensItsCodesOnTime) {
    const Bytes pixels(256 * 192, 0);
    const SubBlocks blocks = splitSubBlocks(encodeToMemory(pixels));
    const std::vector<ReadCode> codes = readCodes(blocks.data, 4);
    // 16, 0, then each code one pixel longer than the one before: 18, 19, 20, ...
    ASSERT_GT(codes.size(), 300u);
    EXPECT_EQ(codes[0].code, 16u);
    EXPECT_EQ(codes[1].code, 0u);
    std::size_t pixelsCovered = 1;
    std::size_t i = 2;
    // Code 16 + i stands for i pixels, so code 18 at position 2 covers two. The end code 17 cannot
    // match for i of 2 or more, so the loop stops there at the latest.
    for (; codes[i].code == 16 + i; ++i) pixelsCovered += i;
    // The rest of the frame, then the end code.
    ASSERT_EQ(i + 2, codes.size());
    EXPECT_LT(codes[i].code, 16 + i);
    // The strings up to 313 pixels cover 49141 of the 49152, which leaves 11 for code 16 + 11 =
    // 27. A remainder of one pixel would be the plain code 0.
    pixelsCovered += codes[i].code == 0 ? 1 : codes[i].code - 16;
    EXPECT_EQ(pixelsCovered, pixels.size());
    EXPECT_EQ(codes.back().code, 17u);
    for (const auto& [firstCode, firstWidth] :
         std::vector<std::pair<unsigned, int>>{{32, 6}, {64, 7}, {128, 8}, {256, 9}}) {
        // Code 16 + i sits at position i, so 32 is codes[16] and must be the first with 6 bits,
        // while 31 just before it still has 5.
        const std::size_t at = firstCode - 16;
        EXPECT_EQ(codes[at].width, firstWidth) << firstCode;
        EXPECT_EQ(codes[at - 1].width, firstWidth - 1) << firstCode;
    }
}

Bytes randomPixels(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes pixels(count);
    // Values are 0 to 15 whatever the seed; tests with fewer colours reduce them further.
    for (auto& p : pixels) p = static_cast<std::uint8_t>(random() & 15);
    return pixels;
}

TEST(SubBlockData, FullTableIsClearedAtTwelveBits) {
    const Bytes pixels = randomPixels(256 * 192, 1234);
    const SubBlocks blocks = splitSubBlocks(encodeToMemory(pixels));
    const std::vector<ReadCode> codes = readCodes(blocks.data, 4);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back().code, 17u);
    std::vector<std::size_t> clears;
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i].code == 16) clears.push_back(i);
    ASSERT_GE(clears.size(), 3u);
    EXPECT_EQ(clears[0], 0u);
    EXPECT_EQ(codes[0].width, 5);
    for (std::size_t k = 1; k < clears.size(); ++k) {
        // 4078 new strings (18 to 4095) fill the table; the 4079th code finds it full.
        EXPECT_EQ(clears[k] - clears[k - 1] - 1, 4079u) << "clear " << k;
        // The clear code itself still goes out at 12 bits, as the reader goes back to 5 only after
        // seeing it.
        EXPECT_EQ(codes[clears[k]].width, 12) << "clear " << k;
        EXPECT_EQ(codes[clears[k] + 1].width, 5) << "clear " << k;
        // After a clear the table holds no strings, so the next code has to be a single pixel.
        EXPECT_LT(codes[clears[k] + 1].code, 16u) << "clear " << k;
    }
}

TEST(LzwCoder, FramesOfEveryCodeSizeCodeAsThePlainHashedCoderDoes) {
    // Noise fills the table several times over; runs make long strings; few
    // colours fill it on strings of another length; 256 colours make the
    // largest table of children.
    struct Case {
        const char* name;
        std::size_t pixels;
        int minCodeSize;
        unsigned colours;
        // How many pixels in a row get each drawn value: 1 makes noise. Neighbouring draws can be
        // equal, so real runs may be longer.
        unsigned runLength;
    };
    const std::vector<Case> cases = {
        {"noise, 16 colours", 256 * 192, 4, 16, 1},
        {"runs, 16 colours", 256 * 192, 4, 16, 9},
        {"long runs", 256 * 192, 4, 16, 300},
        {"4 colours at size 2", 256 * 192, 2, 4, 1},
        {"2 colours at size 2", 640 * 400, 2, 2, 1},
        {"8 colours at size 3", 300 * 211, 3, 8, 2},
        {"fewer colours than the size", 256 * 192, 4, 5, 1},
        {"32 colours", 256 * 192, 5, 32, 1},
        {"64 colours, runs", 256 * 192, 6, 64, 3},
        {"128 colours", 256 * 192, 7, 128, 1},
        {"256 colours", 256 * 192, 8, 256, 1},
        {"256 colours, runs", 256 * 192, 8, 256, 5},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            // The seed goes up before each use, so no two rounds share one: 12 cases of 3 rounds
            // take 101 to 136.
            std::mt19937 random(++seed);
            Bytes pixels(c.pixels);
            std::uint8_t value = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                if (i % c.runLength == 0) value = static_cast<std::uint8_t>(random() % c.colours);
                pixels[i] = value;
            }
            Bytes bytes;
            MemorySink sink(bytes);
            LzwCoder coder;
            ASSERT_TRUE(coder.code(pixels.data(), pixels.size(), c.minCodeSize, sink));
            ASSERT_EQ(bytes, expectedImageData(pixels, c.minCodeSize)) << c.name << " " << round;
        }
    }
}

TEST(LzwCoder, EveryLengthUpToSeveralSubBlocksEndsItsBlocksAsThePlainCoder) {
    // Each extra pixel moves the end of the data by a few bits, so the last
    // sub-block is in turn empty, partly filled and exactly full.
    std::mt19937 random(3);
    Bytes all(3000);
    for (auto& p : all) p = static_cast<std::uint8_t>(random() & 15);
    LzwCoder coder;  // one coder for all: its table is reused
    // Starts at length 0, where the data is just the clear and end codes.
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const Bytes pixels(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        Bytes bytes;
        MemorySink sink(bytes);
        ASSERT_TRUE(coder.code(pixels.data(), pixels.size(), 4, sink));
        ASSERT_EQ(bytes, expectedImageData(pixels, 4)) << length;
    }
}

TEST(LzwCoder, ACoderServesFramesOfOtherCodeSizesInTurn) {
    LzwCoder coder;
    // The sizes go up, down and back again, so table entries left from a frame of another size
    // would change the output.
    for (const int minCodeSize : {4, 8, 2, 4, 8}) {
        const Bytes pixels = randomPixels(20000, static_cast<unsigned>(minCodeSize));
        Bytes masked(pixels);
        // randomPixels gives at most 15, so the mask matters only at size 2, where it leaves 0 to
        // 3. At size 8 just the lowest 16 of the 256 values occur.
        for (auto& p : masked) p = static_cast<std::uint8_t>(p & ((1u << minCodeSize) - 1));
        Bytes bytes;
        MemorySink sink(bytes);
        ASSERT_TRUE(coder.code(masked.data(), masked.size(), minCodeSize, sink));
        EXPECT_EQ(bytes, expectedImageData(masked, minCodeSize)) << minCodeSize;
    }
}

TEST(SubBlockData, GiflibReadsLongFramesBackUnchanged) {
    struct Case {
        std::uint16_t colours;
        int width, height;
        unsigned seed;
    };
    for (const Case& c : std::vector<Case>{{16, 256, 192, 7}, {2, 300, 200, 8}, {256, 256, 192, 9}, {4, 1, 5000, 10}}) {
        Bytes pixels = randomPixels(static_cast<std::size_t>(c.width * c.height), c.seed);
        for (auto& p : pixels) p = static_cast<std::uint8_t>(p % c.colours);
        if (c.colours == 256) {  // full bytes, runs too: both kinds of strings
            std::mt19937 random(c.seed);
            // Pixels 0 to 96 are 42, the next 194 are random bytes, and so on in turns of 291.
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 97) % 3 ? random() & 255 : 42;
        }
        Bytes bytes;
        MemorySink sink(bytes);
        GifWriter writer(sink);
        // The colours are all the same; the comparison below is of indices, so they play no part.
        const std::vector<GifColour> palette(c.colours);
        GifHeader header;
        header.width = static_cast<std::uint16_t>(c.width);
        header.height = static_cast<std::uint16_t>(c.height);
        header.palette = palette;
        ASSERT_TRUE(writer.writeHead(header));
        ASSERT_TRUE(writer.writeFrame(pixels.data()));
        ASSERT_TRUE(writer.writeTrailer());

        const test::DecodedGif gif = test::decodeGif(bytes);
        ASSERT_TRUE(gif.ok) << gif.error << " colours " << c.colours;
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].pixels, pixels) << "colours " << c.colours;

        // Image data: full 255-byte sub-blocks, one last shorter one, the terminator.
        const std::size_t dataStart = 13 + static_cast<std::size_t>(gif.colourCount) * 3 + 10 + 1;
        // Leaving off the last two bytes, the block terminator and the trailer, means that the
        // final size in the list is the last block with data. The start skips header, table,
        // descriptor and code size: with 2 colours that is 13 + 6 + 10 + 1 = 30.
        const SubBlocks blocks =
            splitSubBlocks(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.end() - 2));
        ASSERT_GT(blocks.sizes.size(), 1u);
        // The last block is left out of this loop because it may be shorter; the two checks after
        // it allow 1 to 255.
        for (std::size_t i = 0; i + 1 < blocks.sizes.size(); ++i) ASSERT_EQ(blocks.sizes[i], 255u) << i;
        EXPECT_GE(blocks.sizes.back(), 1u);
        EXPECT_LE(blocks.sizes.back(), 255u);
        EXPECT_EQ(bytes[bytes.size() - 2], 0x00);
    }
}

TEST(LzwFailure, NoMemoryForTheTableWritesNothing) {
    const Bytes pixels(16, 1);
    Bytes bytes;
    MemorySink sink(bytes);
    LzwCoder coder;
    FailingAllocations noMemory(1);
    const Result<void> coded = coder.code(pixels.data(), pixels.size(), 4, sink);
    ASSERT_FALSE(coded);
    EXPECT_EQ(coded.failure().what, Failed::Memory);
    EXPECT_EQ(coded.failure().error, ENOMEM);
    // The coder gets its table before the first output, so a caller can count on an untouched sink
    // after this failure.
    EXPECT_TRUE(bytes.empty());
}

TEST(LzwFailure, AFailedSubBlockWriteStopsTheFrameAtOnce) {
    const Bytes pixels = randomPixels(256 * 192, 5);
    const Bytes reference = expectedImageData(pixels, 4);
    // Each full sub-block goes out in one write, its count byte in front.
    for (const std::size_t failAt : {1u, 2u, 7u, 40u}) {
        Bytes bytes;
        FailingSink sink(bytes, failAt, EIO);
        LzwCoder coder;
        const Result<void> coded = coder.code(pixels.data(), pixels.size(), 4, sink);
        ASSERT_FALSE(coded) << failAt;
        EXPECT_EQ(coded.failure().what, Failed::Writing);
        EXPECT_EQ(coded.failure().error, EIO);
        EXPECT_EQ(sink.offsets.size(), failAt);
        // A full sub-block is one write of 1 + 255 = 256 bytes. A failure at write 7 leaves the
        // six before it, 1536 bytes, and nothing of the seventh.
        EXPECT_EQ(bytes, Bytes(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>((failAt - 1) * 256)))
            << failAt;
    }
}

}  // namespace
}  // namespace blokaro::test
