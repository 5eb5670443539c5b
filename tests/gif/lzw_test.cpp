#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gif/gif_writer.h"
#include "gif/lzw_encoder.h"
#include "gif/string_table.h"
#include "gif/sub_block_packer.h"
#include "reference_lzw.h"
#include "test_support.h"

namespace blokaro::test {
namespace {

using test::Bytes;
using test::CountingAllocator;

// Pixels of a width x height rectangle at (0, 0), row-major.
PixelSource sourceOf(const Bytes& pixels, int width) {
    return [&pixels, width](std::int16_t x, std::int16_t y) {
        return static_cast<std::uint16_t>(pixels[static_cast<std::size_t>(y * width + x)]);
    };
}

// An encoder that writes into bytes, and the rectangle of a width x height frame.
struct MemoryCoder {
    Bytes bytes;
    MemoryByteSink sink{bytes};
    GifByteOutput output;
    LzwEncoder encoder{output, heapTableAllocator()};
    FrameRectangle rectangle;

    MemoryCoder(int width, int height) {
        output.attach(&sink);
        rectangle.width = static_cast<std::uint16_t>(width);
        rectangle.height = static_cast<std::uint16_t>(height);
    }
};

// The image data of one frame as the coder writes it from a pixel source, or from rows.
Bytes encodeWith(const Bytes& pixels, int width, int height, int minCodeSize, bool fromRows) {
    MemoryCoder coder(width, height);
    const GifStatus status = fromRows
                                 ? coder.encoder.encodeFrame(minCodeSize, coder.rectangle,
                                                             IndexRows{pixels.data(), static_cast<std::size_t>(width)})
                                 : coder.encoder.encodeFrame(minCodeSize, coder.rectangle, sourceOf(pixels, width));
    EXPECT_EQ(status, GifStatus::Ok);
    EXPECT_FALSE(coder.encoder.holdsTables());
    return coder.bytes;
}

// Both ways in give the image data of the plain coder of the hashed table.
Bytes encodeToMemory(const Bytes& pixels, int width, int height, int minCodeSize = 4) {
    const Bytes expected = test::referenceImageData(pixels, width, height, minCodeSize);
    const Bytes fromSource = encodeWith(pixels, width, height, minCodeSize, false);
    EXPECT_EQ(fromSource, expected) << "pixel source, " << width << " x " << height;
    EXPECT_EQ(encodeWith(pixels, width, height, minCodeSize, true), expected) << "rows, " << width << " x " << height;
    return fromSource;
}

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
        blocks.data.insert(blocks.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                           bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + 1 + count)));
        at += 1 + count;
    }
    return blocks;
}

// Reads the code stream the way a GIF decoder sizes its codes: one table entry
// behind the coder, one bit wider once its next free code reaches 2^width.
struct ReadCode {
    unsigned code;
    int width;
};

std::vector<ReadCode> readCodes(const Bytes& data, int minCodeSize) {
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    std::vector<ReadCode> codes;
    std::size_t bit = 0;
    int width = minCodeSize + 1;
    unsigned next = clear + 2;
    bool firstAfterClear = true;
    while (bit + static_cast<std::size_t>(width) <= data.size() * 8) {
        unsigned code = 0;
        for (int i = 0; i < width; ++i, ++bit) code |= (static_cast<unsigned>(data[bit / 8] >> (bit % 8)) & 1u) << i;
        codes.push_back({code, width});
        if (code == end) break;
        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            firstAfterClear = true;
            continue;
        }
        if (!firstAfterClear && next < 4096) ++next;
        firstAfterClear = false;
        if (next == (1u << width) && width < 12) ++width;
    }
    return codes;
}

TEST(SubBlockData, SmallFramesAtCodeSize4) {
    struct Case {
        const char* name;
        Bytes pixels;
        int width, height;
        Bytes data;
    };
    const std::vector<Case> cases = {
        {"empty rectangle", {}, 4, 0, {0x02, 0x30, 0x02}},
        {"zero width", {}, 0, 3, {0x02, 0x30, 0x02}},
        {"one pixel of 5", {5}, 1, 1, {0x02, 0xB0, 0x44}},
        {"four pixels of 0", {0, 0, 0, 0}, 4, 1, {0x04, 0x10, 0x48, 0x10, 0x01}},
        {"1 2 1 2 1 2", {1, 2, 1, 2, 1, 2}, 6, 1, {0x04, 0x30, 0x08, 0x29, 0x23}},
        {"two rows", {1, 2, 1, 2, 1, 2}, 3, 2, {0x04, 0x30, 0x08, 0x29, 0x23}},
    };
    for (const Case& c : cases) EXPECT_EQ(encodeToMemory(c.pixels, c.width, c.height), c.data) << c.name;
}

TEST(SubBlockData, UniformFrameWidensItsCodesOnTime) {
    const Bytes pixels(256 * 192, 0);
    const SubBlocks blocks = splitSubBlocks(encodeToMemory(pixels, 256, 192));
    const std::vector<ReadCode> codes = readCodes(blocks.data, 4);
    // 16, 0, then each code one pixel longer than the one before: 18, 19, 20, ...
    ASSERT_GT(codes.size(), 300u);
    EXPECT_EQ(codes[0].code, 16u);
    EXPECT_EQ(codes[1].code, 0u);
    std::size_t pixelsCovered = 1;
    std::size_t i = 2;
    for (; codes[i].code == 16 + i; ++i) pixelsCovered += i;
    // The rest of the frame, then the end code.
    ASSERT_EQ(i + 2, codes.size());
    EXPECT_LT(codes[i].code, 16 + i);
    pixelsCovered += codes[i].code == 0 ? 1 : codes[i].code - 16;
    EXPECT_EQ(pixelsCovered, pixels.size());
    EXPECT_EQ(codes.back().code, 17u);
    for (const auto& [firstCode, firstWidth] :
         std::vector<std::pair<unsigned, int>>{{32, 6}, {64, 7}, {128, 8}, {256, 9}}) {
        const std::size_t at = firstCode - 16;
        EXPECT_EQ(codes[at].width, firstWidth) << firstCode;
        EXPECT_EQ(codes[at - 1].width, firstWidth - 1) << firstCode;
    }
}

Bytes randomPixels(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes pixels(count);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(random() & 15);
    return pixels;
}

TEST(SubBlockData, FullTableIsClearedAtTwelveBits) {
    const Bytes pixels = randomPixels(256 * 192, 1234);
    const SubBlocks blocks = splitSubBlocks(encodeToMemory(pixels, 256, 192));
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
        EXPECT_EQ(codes[clears[k]].width, 12) << "clear " << k;
        EXPECT_EQ(codes[clears[k] + 1].width, 5) << "clear " << k;
        EXPECT_LT(codes[clears[k] + 1].code, 16u) << "clear " << k;
    }
}

TEST(DirectCoder, RandomFramesCodeAsTheHashedTableDoes) {
    // Noise fills the table several times over; runs and ramps make long strings;
    // a few colours fill it on strings of another length.
    struct Case {
        const char* name;
        int width, height, minCodeSize;
        unsigned colours;
        unsigned runLength;
    };
    const std::vector<Case> cases = {
        {"noise, 16 colours", 256, 192, 4, 16, 1},
        {"runs, 16 colours", 256, 192, 4, 16, 9},
        {"long runs", 256, 192, 4, 16, 300},
        {"4 colours at size 2", 256, 192, 2, 4, 1},
        {"8 colours at size 3", 300, 211, 3, 8, 2},
        {"2 colours at size 2", 640, 400, 2, 2, 1},
        {"one column", 1, 9000, 4, 16, 1},
        {"one row", 5000, 1, 4, 3, 4},
        {"fewer colours than the size", 256, 192, 4, 5, 1},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) {
            std::mt19937 random(++seed);
            Bytes pixels(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
            std::uint8_t value = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                if (i % c.runLength == 0) value = static_cast<std::uint8_t>(random() % c.colours);
                pixels[i] = value;
            }
            const Bytes expected = test::referenceImageData(pixels, c.width, c.height, c.minCodeSize);
            ASSERT_EQ(encodeWith(pixels, c.width, c.height, c.minCodeSize, true), expected) << c.name << " " << round;
        }
    }
}

TEST(DirectCoder, RowsAreReadWithTheirStride) {
    // A frame cut out of a wider picture: the bytes beside it must not be coded.
    const Bytes picture = randomPixels(300 * 200, 77);
    Bytes frame;
    for (int y = 0; y < 192; ++y)
        frame.insert(frame.end(), picture.begin() + y * 300 + 10, picture.begin() + y * 300 + 10 + 256);
    MemoryCoder coder(256, 192);
    ASSERT_EQ(coder.encoder.encodeFrame(4, coder.rectangle, IndexRows{picture.data() + 10, 300}), GifStatus::Ok);
    EXPECT_EQ(coder.bytes, test::referenceImageData(frame, 256, 192, 4));
}

TEST(DirectCoder, IndicesOutsideTheCodeSizeGoThroughTheHashedTable) {
    // 256 colours, and an index of 16 among size-4 pixels: both beyond 16 children.
    for (const auto& [minCodeSize, top] : std::vector<std::pair<int, unsigned>>{{8, 256}, {4, 17}, {2, 9}}) {
        std::mt19937 random(static_cast<unsigned>(minCodeSize));
        Bytes pixels(256 * 192);
        for (auto& p : pixels) p = static_cast<std::uint8_t>(random() % top);
        EXPECT_EQ(encodeWith(pixels, 256, 192, minCodeSize, true),
                  test::referenceImageData(pixels, 256, 192, minCodeSize))
            << minCodeSize;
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
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i / 97) % 3 ? random() & 255 : 42;
        }
        Bytes bytes;
        GifWriter writer;
        ASSERT_EQ(writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), static_cast<std::uint16_t>(c.width),
                                       static_cast<std::uint16_t>(c.height), c.colours, 8, false),
                  GifStatus::Ok);
        ASSERT_EQ(writer.writeColourTable(false), GifStatus::Ok);
        ASSERT_EQ(writer.writeFrame(0, 0, -1, -1, sourceOf(pixels, c.width), false, 0), GifStatus::Ok);
        ASSERT_EQ(writer.closeGifStream(), GifStatus::Ok);

        const test::DecodedGif gif = test::decodeGif(bytes);
        ASSERT_TRUE(gif.ok) << gif.error << " colours " << c.colours;
        ASSERT_EQ(gif.frames.size(), 1u);
        EXPECT_EQ(gif.frames[0].pixels, pixels) << "colours " << c.colours;

        // Image data: full 255-byte sub-blocks, one last shorter one, the terminator.
        const std::size_t dataStart = 13 + static_cast<std::size_t>(gif.colourCount) * 3 + 10 + 1;
        const SubBlocks blocks =
            splitSubBlocks(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.end() - 2));
        ASSERT_GT(blocks.sizes.size(), 1u);
        for (std::size_t i = 0; i + 1 < blocks.sizes.size(); ++i) ASSERT_EQ(blocks.sizes[i], 255u) << i;
        EXPECT_GE(blocks.sizes.back(), 1u);
        EXPECT_LE(blocks.sizes.back(), 255u);
        EXPECT_EQ(bytes[bytes.size() - 2], 0x00);
    }
}

// A packer started on an empty in-memory stream.
class SubBlockPacking : public ::testing::Test {
protected:
    SubBlockPacking() {
        output.attach(&sink);
        packer.startPacking();
    }

    Bytes bytes;
    MemoryByteSink sink{bytes};
    GifByteOutput output;
    SubBlockPacker packer{output};
};

TEST_F(SubBlockPacking, AFullBlockWaitsForTheNextCode) {
    // 170 codes of 12 bits fill the 255 bytes exactly.
    for (int i = 0; i < 170; ++i) ASSERT_EQ(packer.packCode(static_cast<std::uint16_t>(0xA00 + i), 12), GifStatus::Ok);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(packer.packCode(0x3, 2), GifStatus::Ok);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0x00);  // code 0xA00: low byte first
    EXPECT_EQ(bytes[2], 0x1A);  // its top nibble, then the low nibble of 0xA01
    ASSERT_EQ(packer.finishPacking(), GifStatus::Ok);
    EXPECT_EQ(Bytes(bytes.begin() + 256, bytes.end()), (Bytes{1, 0x03}));
    // Nothing is left to finish a second time.
    ASSERT_EQ(packer.finishPacking(), GifStatus::Ok);
    EXPECT_EQ(bytes.size(), 258u);
}

TEST_F(SubBlockPacking, ACodeSplitAcrossTheBlockEnd) {
    // 2036 bits, then a 12-bit code: 4 bits close byte 254, 8 open the next block.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(packer.packCode(0, 1), GifStatus::Ok);
    for (int i = 0; i < 169; ++i) ASSERT_EQ(packer.packCode(0, 12), GifStatus::Ok);
    ASSERT_EQ(packer.packCode(0xABC, 12), GifStatus::Ok);
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[255], 0xC0);
    ASSERT_EQ(packer.finishPacking(), GifStatus::Ok);
    EXPECT_EQ(Bytes(bytes.begin() + 256, bytes.end()), (Bytes{1, 0xAB}));
}

TEST(LzwStringTable, FindsEveryStringItEntered) {
    StringTable table(heapTableAllocator());
    ASSERT_EQ(table.allocateTables(), GifStatus::Ok);
    table.resetStringTable(8);
    EXPECT_EQ(table.nextCode(), 258);
    EXPECT_EQ(table.findString(NoCode, 200), 200);
    // Strings of the same suffix share a home slot modulo 9973 often enough to probe.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> strings;
    for (unsigned i = 0; table.nextCode() < LzwCodeCount; ++i) {
        const auto prefix = static_cast<std::uint16_t>((i * 37) % 4000);
        const auto byte = static_cast<std::uint8_t>(i % 251);
        if (table.findString(prefix, byte) != NoCode) continue;
        const std::uint16_t code = table.addString(prefix, byte);
        ASSERT_EQ(code, 258 + strings.size());
        strings.emplace_back(prefix, byte);
    }
    EXPECT_EQ(table.addString(1, 1), NoCode);
    for (std::size_t i = 0; i < strings.size(); ++i)
        ASSERT_EQ(table.findString(strings[i].first, strings[i].second), 258 + i) << i;
    EXPECT_EQ(table.findString(4001, 3), NoCode);
    table.resetStringTable(4);
    EXPECT_EQ(table.nextCode(), 18);
    EXPECT_EQ(table.findString(strings[0].first, strings[0].second), NoCode);
}

TEST(LzwFailure, TablesOutOfMemoryWritesNothingAndHoldsNothing) {
    for (const bool fromRows : {false, true}) {
        for (std::size_t failing = 1; failing <= 3; ++failing) {
            CountingAllocator memory(failing);
            Bytes bytes;
            MemoryByteSink sink(bytes);
            GifByteOutput output;
            output.attach(&sink);
            LzwEncoder encoder(output, memory);
            const Bytes pixels(16, 1);
            FrameRectangle rectangle;
            rectangle.width = 4;
            rectangle.height = 4;
            const GifStatus status = fromRows ? encoder.encodeFrame(4, rectangle, IndexRows{pixels.data(), 4})
                                              : encoder.encodeFrame(4, rectangle, sourceOf(pixels, 4));
            EXPECT_EQ(status, GifStatus::TablesOutOfMemory);
            EXPECT_TRUE(bytes.empty());
            EXPECT_EQ(memory.heldBlocks(), 0u) << failing;
            EXPECT_EQ(memory.allocations(), failing);
        }
    }
}

TEST(LzwFailure, AFailedSubBlockWriteReleasesTheTables) {
    const Bytes pixels = randomPixels(256 * 192, 5);
    // Sub-block writes come in pairs: count byte, then the bytes.
    for (const std::size_t failAt : {1u, 2u, 7u, 40u}) {
        CountingAllocator memory;
        Bytes bytes;
        test::FailingSink::Record record;
        test::FailingSink sink(std::make_unique<MemoryByteSink>(bytes), failAt, false, record);
        GifByteOutput output;
        output.attach(&sink);
        LzwEncoder encoder(output, memory);
        FrameRectangle rectangle;
        rectangle.width = 256;
        rectangle.height = 192;
        EXPECT_EQ(encoder.encodeFrame(4, rectangle, sourceOf(pixels, 256)), GifStatus::WriteFailed);
        EXPECT_EQ(record.writes, failAt);
        EXPECT_EQ(bytes.size(), (failAt - 1) / 2 * 256 + ((failAt - 1) % 2));
        EXPECT_EQ(memory.heldBlocks(), 0u);

        // The rows take the same writes, so they fail at the same point.
        Bytes rowBytes;
        test::FailingSink::Record rowRecord;
        test::FailingSink rowSink(std::make_unique<MemoryByteSink>(rowBytes), failAt, false, rowRecord);
        output.attach(&rowSink);
        EXPECT_EQ(encoder.encodeFrame(4, rectangle, IndexRows{pixels.data(), 256}), GifStatus::WriteFailed);
        EXPECT_EQ(rowRecord.offsets, record.offsets) << failAt;
        EXPECT_EQ(rowBytes, bytes) << failAt;
        EXPECT_EQ(memory.heldBlocks(), 0u);
        EXPECT_FALSE(encoder.holdsTables());
    }
}

}  // namespace
}  // namespace blokaro::test
