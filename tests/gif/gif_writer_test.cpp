#include "gif/gif_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "test_support.h"

namespace blokaro::test {
namespace {

using test::Bytes;
using test::CountingAllocator;
using test::FailingSink;

constexpr std::size_t HeaderSize = 13;  // signature and screen descriptor

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::uint16_t zeroPixels(std::int16_t, std::int16_t) { return 0; }

// A writer whose stream lands in memory.
struct MemoryStream {
    Bytes bytes;
    GifWriter writer;
    GifStatus open(std::uint16_t width, std::uint16_t height, std::uint16_t colours, std::uint16_t resolution,
                   bool withExtensions) {
        return writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), width, height, colours, resolution,
                                    withExtensions);
    }
};

TEST(GifWriterHeader, SignatureAndScreenDescriptor) {
    for (const bool withExtensions : {true, false}) {
        MemoryStream stream;
        ASSERT_EQ(stream.open(256, 192, 16, 6, withExtensions), GifStatus::Ok);
        const Bytes expected = {0x47, 0x49, 0x46, 0x38, static_cast<std::uint8_t>(withExtensions ? 0x39 : 0x37),
                                0x61, 0x00, 0x01, 0xC0, 0x00,
                                0xD3, 0x00, 0x00};
        EXPECT_EQ(stream.bytes, expected) << "withExtensions " << withExtensions;
    }
}

TEST(GifWriterHeader, FramePrefixWithControlBlock) {
    MemoryStream stream;
    ASSERT_EQ(stream.open(256, 192, 16, 6, true), GifStatus::Ok);
    ASSERT_EQ(stream.writer.writeColourTable(false), GifStatus::Ok);
    ASSERT_EQ(stream.writer.writeFrame(0, 0, 256, 192, zeroPixels, true, 32), GifStatus::Ok);
    const Bytes expected = {0x21, 0xF9, 0x04, 0x00, 0x20, 0x00, 0x00, 0x00, 0x2C, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x04};
    EXPECT_EQ(slice(stream.bytes, HeaderSize + 48, expected.size()), expected);
}

TEST(GifWriterHeader, BitWidthFor) {
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1},  {2, 1},  {3, 2},   {4, 2},   {5, 3},  {8, 3},
                                                    {9, 4}, {16, 4}, {17, 5}, {128, 7}, {129, 8}, {256, 8}};
    for (const auto& [n, bits] : cases) EXPECT_EQ(bitWidthFor(static_cast<std::uint16_t>(n)), bits) << n;
}

// Colour count as asked for, as written: table entries, size bits, code size of a frame.
struct ColourCountCase {
    std::uint16_t asked;
    std::size_t entries;
    std::uint8_t sizeBits;
    std::uint8_t minCodeSize;
};

TEST(GifWriterColourTable, CountIsRoundedUpToAPowerOfTwo) {
    const std::vector<ColourCountCase> cases = {{5, 8, 2, 3},   {1, 2, 0, 2},     {2, 2, 0, 2},
                                                {16, 16, 3, 4}, {200, 256, 7, 8}, {256, 256, 7, 8}};
    for (const ColourCountCase& c : cases) {
        MemoryStream stream;
        ASSERT_EQ(stream.open(4, 4, c.asked, 8, false), GifStatus::Ok);
        for (unsigned i = 0; i < c.asked; ++i) stream.writer.setPaletteEntry(static_cast<std::uint8_t>(i), 1, 2, 3);
        ASSERT_EQ(stream.writer.writeColourTable(false), GifStatus::Ok);
        ASSERT_EQ(stream.bytes.size(), HeaderSize + c.entries * 3) << c.asked;
        EXPECT_EQ(stream.bytes[10], 0x80 | 0x70 | c.sizeBits) << c.asked;
        // Entries that were never set stay black.
        for (std::size_t i = c.asked; i < c.entries; ++i)
            EXPECT_EQ(slice(stream.bytes, HeaderSize + i * 3, 3), (Bytes{0, 0, 0})) << c.asked << " entry " << i;
        ASSERT_EQ(stream.writer.writeFrame(0, 0, 1, 1, zeroPixels, false, 0), GifStatus::Ok);
        EXPECT_EQ(stream.bytes[HeaderSize + c.entries * 3 + 10], c.minCodeSize) << c.asked;
    }
}

TEST(GifWriterColourTable, NoColoursWritesOnlyTheLoopingBlock) {
    MemoryStream stream;
    ASSERT_EQ(stream.open(256, 192, 0, 6, true), GifStatus::Ok);
    EXPECT_EQ(stream.bytes[10] & 0x87, 0);
    EXPECT_FALSE(stream.writer.holdsColourTable());
    ASSERT_EQ(stream.writer.writeColourTable(true), GifStatus::Ok);
    EXPECT_EQ(slice(stream.bytes, HeaderSize, stream.bytes.size() - HeaderSize),
              Bytes(LoopingBlock.begin(), LoopingBlock.end()));
    // A frame still comes out decodable, coded at the smallest GIF code size.
    ASSERT_EQ(stream.writer.writeFrame(0, 0, 2, 1, zeroPixels, false, 0), GifStatus::Ok);
    EXPECT_EQ(stream.bytes[HeaderSize + 19 + 10], 2);
}

TEST(GifWriterColourTable, LoopingBlockFollowsTheTable) {
    MemoryStream stream;
    ASSERT_EQ(stream.open(256, 192, 16, 6, true), GifStatus::Ok);
    ASSERT_EQ(stream.writer.writeColourTable(true), GifStatus::Ok);
    const Bytes expected = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                            'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(slice(stream.bytes, HeaderSize + 48, 19), expected);
    EXPECT_EQ(stream.bytes.size(), HeaderSize + 48 + 19);
}

TEST(GifWriterColourTable, PaletteValuesAreScaledFromTheResolution) {
    struct Case {
        std::uint16_t resolution;
        Bytes given;
        Bytes stored;
    };
    const std::vector<Case> cases = {
        {6, {0, 42, 47}, {0, 170, 190}},
        {6, {63, 63, 1}, {255, 255, 4}},
        {8, {0, 128, 255}, {0, 128, 255}},
        {1, {1, 0, 1}, {255, 0, 255}},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        ASSERT_EQ(stream.open(1, 1, 2, c.resolution, false), GifStatus::Ok);
        stream.writer.setPaletteEntry(1, c.given[0], c.given[1], c.given[2]);
        stream.writer.setPaletteEntry(7, 9, 9, 9);  // beyond the table: ignored
        ASSERT_EQ(stream.writer.writeColourTable(false), GifStatus::Ok);
        EXPECT_EQ(slice(stream.bytes, HeaderSize, 6), (Bytes{0, 0, 0, c.stored[0], c.stored[1], c.stored[2]}))
            << "resolution " << c.resolution;
    }
}

TEST(GifWriterFrame, NegativeSizesCoverTheWholeScreen) {
    struct Case {
        std::int16_t left, top;
        int width, height;
        Bytes descriptor;  // left, top, width, height, little-endian
    };
    const std::vector<Case> cases = {
        {10, 3, -1, 5, {0, 0, 3, 0, 0, 1, 5, 0}},
        {10, 3, 4, -1, {10, 0, 0, 0, 4, 0, 0xC0, 0}},
        {-7, -2, 1, 1, {0, 0, 0, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        ASSERT_EQ(stream.open(256, 192, 2, 1, false), GifStatus::Ok);
        ASSERT_EQ(stream.writer.writeColourTable(false), GifStatus::Ok);
        std::vector<std::pair<int, int>> asked;
        const PixelSource source = [&asked](std::int16_t x, std::int16_t y) {
            asked.emplace_back(x, y);
            return std::uint16_t{0};
        };
        ASSERT_EQ(stream.writer.writeFrame(c.left, c.top, c.width, c.height, source, false, 0), GifStatus::Ok);
        EXPECT_EQ(stream.bytes[HeaderSize + 6], 0x2C);
        EXPECT_EQ(slice(stream.bytes, HeaderSize + 7, 8), c.descriptor) << c.left << "," << c.width;
        // The pixel source is asked for the rectangle, row by row.
        const int left = c.descriptor[0] | c.descriptor[1] << 8, top = c.descriptor[2] | c.descriptor[3] << 8;
        const int width = c.descriptor[4] | c.descriptor[5] << 8, height = c.descriptor[6] | c.descriptor[7] << 8;
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(width * height));
        EXPECT_EQ(asked.front(), std::make_pair(left, top));
        EXPECT_EQ(asked.back(), std::make_pair(left + width - 1, top + height - 1));
    }
}

TEST(GifWriterStatus, Texts) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "(Call succesfull)"},    {1, "Error creating file"},  {2, "Error writing to file"},
        {3, "Out of memory"},        {4, "Out of memory!"},       {5, "Undefined error 05"},
        {200, "Undefined error C8"}, {255, "Undefined error FF"}, {0x104, "Out of memory!"},
        {-1, "Undefined error FF"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(gifStatusText(static_cast<GifStatus>(value)), text) << value;
}

TEST(GifWriterClose, TrailerFollowsTheLastTerminatorAndEverythingIsReleased) {
    CountingAllocator memory;
    Bytes bytes;
    GifWriter writer(openFileSink, memory);
    ASSERT_EQ(writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), 8, 8, 4, 8, false), GifStatus::Ok);
    ASSERT_EQ(writer.writeColourTable(false), GifStatus::Ok);
    ASSERT_EQ(writer.writeFrame(0, 0, -1, -1, zeroPixels, false, 0), GifStatus::Ok);
    EXPECT_EQ(bytes.back(), 0x00);
    const std::size_t beforeClose = bytes.size();
    EXPECT_EQ(memory.heldBlocks(), 1u);  // the colour table; the LZW tables live for one frame
    ASSERT_EQ(writer.closeGifStream(), GifStatus::Ok);
    ASSERT_EQ(bytes.size(), beforeClose + 1);
    EXPECT_EQ(bytes.back(), 0x3B);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(memory.heldBlocks(), 0u);
}

TEST(GifWriterClose, ASecondStreamDoesNotCarryStateOfTheFirst) {
    const auto writeStream = [](GifWriter& writer, Bytes& bytes, std::uint16_t colours, bool close) {
        ASSERT_EQ(writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), 16, 4, colours, 8, true),
                  GifStatus::Ok);
        writer.setPaletteEntry(1, 200, 100, 50);
        ASSERT_EQ(writer.writeColourTable(true), GifStatus::Ok);
        const PixelSource stripes = [](std::int16_t x, std::int16_t) { return static_cast<std::uint16_t>(x & 1); };
        ASSERT_EQ(writer.writeFrame(0, 0, -1, -1, stripes, true, 7), GifStatus::Ok);
        if (close) {
            ASSERT_EQ(writer.closeGifStream(), GifStatus::Ok);
        }
    };
    Bytes fresh;
    GifWriter freshWriter;
    writeStream(freshWriter, fresh, 2, true);

    CountingAllocator memory;
    GifWriter reused(openFileSink, memory);
    Bytes first, abandoned, second;
    writeStream(reused, first, 256, true);
    writeStream(reused, abandoned, 16, false);  // left open: the next open drops it
    writeStream(reused, second, 2, true);
    EXPECT_EQ(second, fresh);
    EXPECT_EQ(memory.heldBlocks(), 0u);
}

TEST(GifWriterFailure, FileCannotBeCreated) {
    test::ScratchFolder dir;
    GifWriter writer;
    const std::string path = dir / "missing-folder/out.gif";
    EXPECT_EQ(writer.openGifStream(path, 256, 192, 16, 6, true), GifStatus::CreateFailed);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(writer.openGifStream(std::unique_ptr<ByteSink>(), 256, 192, 16, 6, true), GifStatus::CreateFailed);
}

TEST(GifWriterFailure, WritesToAFile) {
    test::ScratchFolder dir;
    GifWriter writer;
    const std::string path = dir / "out.gif";
    test::writeBytes(path, Bytes(5000, 0xAA));  // replaced, not appended to
    ASSERT_EQ(writer.openGifStream(path, 2, 2, 2, 1, false), GifStatus::Ok);
    ASSERT_EQ(writer.writeColourTable(false), GifStatus::Ok);
    ASSERT_EQ(writer.writeFrame(0, 0, -1, -1, zeroPixels, false, 0), GifStatus::Ok);
    ASSERT_EQ(writer.closeGifStream(), GifStatus::Ok);
    const test::DecodedGif gif = test::decodeGif(test::readBytes(path));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].pixels, (Bytes{0, 0, 0, 0}));
}

TEST(GifWriterFailure, ColourTableCannotBeAllocated) {
    CountingAllocator memory(1);
    Bytes bytes;
    GifWriter writer(openFileSink, memory);
    EXPECT_EQ(writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), 256, 192, 16, 6, true),
              GifStatus::OutOfMemory);
    EXPECT_EQ(bytes.size(), HeaderSize);  // the header is already out
    EXPECT_EQ(memory.sizes().front(), 48u);
    writer.releaseStream();
    EXPECT_EQ(memory.heldBlocks(), 0u);
}

TEST(GifWriterFailure, LzwTablesCannotBeAllocated) {
    // Allocation 1 is the colour table; 2-4 are the prefix, suffix and hash tables.
    for (std::size_t failing = 2; failing <= 4; ++failing) {
        CountingAllocator memory(failing);
        Bytes bytes;
        GifWriter writer(openFileSink, memory);
        ASSERT_EQ(writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), 256, 192, 16, 6, true), GifStatus::Ok);
        ASSERT_EQ(writer.writeColourTable(false), GifStatus::Ok);
        EXPECT_EQ(writer.writeFrame(0, 0, 256, 192, zeroPixels, true, 32), GifStatus::TablesOutOfMemory);
        // Control block, descriptor and code size are out; no image data.
        EXPECT_EQ(bytes.size(), HeaderSize + 48 + 8 + 10 + 1) << failing;
        EXPECT_EQ(memory.heldBlocks(), 1u) << failing;
        EXPECT_FALSE(writer.holdsLzwTables());
        ASSERT_EQ(writer.closeGifStream(), GifStatus::Ok);
        EXPECT_EQ(memory.heldBlocks(), 0u);
    }
    CountingAllocator memory;
    GifWriter writer(openFileSink, memory);
    Bytes bytes;
    ASSERT_EQ(writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), 4, 4, 16, 6, true), GifStatus::Ok);
    ASSERT_EQ(writer.writeFrame(0, 0, -1, -1, zeroPixels, false, 0), GifStatus::Ok);
    EXPECT_EQ(memory.sizes(), (std::vector<std::size_t>{48, 8192, 4096, 19946}));
}

// One call of a stream, as the failure test replays it.
using StreamStep = std::function<GifStatus(GifWriter&)>;

TEST(GifWriterFailure, EachWriteFailingStopsItsCallWithWriteFailed) {
    const PixelSource gradient = [](std::int16_t x, std::int16_t y) {
        return static_cast<std::uint16_t>((x * 7 + y * 3 + x * y) & 15);
    };
    const std::vector<StreamStep> steps = {
        [](GifWriter& w) { return w.writeColourTable(true); },
        [&](GifWriter& w) { return w.writeFrame(0, 0, -1, -1, gradient, true, 32); },
        [&](GifWriter& w) { return w.writeFrame(0, 0, -1, -1, gradient, false, 0); },
        [](GifWriter& w) { return w.closeGifStream(); },
    };
    const auto run = [&](std::size_t failAt, Bytes& bytes, FailingSink::Record& record, std::size_t& failedStep,
                         std::vector<std::size_t>& writesAfterStep) {
        CountingAllocator memory;
        GifWriter writer(openFileSink, memory);
        auto sink = std::make_unique<FailingSink>(std::make_unique<MemoryByteSink>(bytes), failAt, false, record);
        failedStep = 0;  // 0: the open itself
        GifStatus status = writer.openGifStream(std::move(sink), 256, 192, 16, 6, true);
        writesAfterStep.push_back(record.writes);
        for (std::size_t i = 0; status == GifStatus::Ok && i < steps.size(); ++i) {
            failedStep = i + 1;
            for (int entry = 0; entry < 16; ++entry) writer.setPaletteEntry(static_cast<std::uint8_t>(entry), 9, 9, 9);
            status = steps[i](writer);
            writesAfterStep.push_back(record.writes);
        }
        if (status == GifStatus::Ok) failedStep = steps.size() + 1;
        const bool stillOpen = writer.isOpen();
        writer.releaseStream();
        EXPECT_EQ(memory.heldBlocks(), 0u);
        return std::make_pair(status, stillOpen);
    };

    Bytes reference;
    FailingSink::Record referenceRecord;
    std::size_t step = 0;
    std::vector<std::size_t> writesAfterStep;
    ASSERT_EQ(run(0, reference, referenceRecord, step, writesAfterStep).first, GifStatus::Ok);
    ASSERT_TRUE(test::decodeGif(reference).ok);
    // Signature, 7 descriptor fields, table, looping block, 2 x (... sub-blocks ...), trailer.
    ASSERT_GT(referenceRecord.writes, 100u);

    for (std::size_t failAt = 1; failAt <= referenceRecord.writes; ++failAt) {
        Bytes bytes;
        FailingSink::Record record;
        std::size_t failedStep = 0;
        std::vector<std::size_t> ignored;
        const auto [status, stillOpen] = run(failAt, bytes, record, failedStep, ignored);
        EXPECT_EQ(status, GifStatus::WriteFailed) << "write " << failAt;
        // The write belongs to the call that reported it ...
        std::size_t expectedStep = 0;
        while (writesAfterStep[expectedStep] < failAt) ++expectedStep;
        EXPECT_EQ(failedStep, expectedStep) << "write " << failAt;
        // ... which stopped at once, leaving what came before in the stream.
        EXPECT_EQ(record.writes, failAt) << "write " << failAt;
        EXPECT_EQ(bytes, slice(reference, 0, referenceRecord.offsets[failAt - 1])) << "write " << failAt;
        EXPECT_TRUE(stillOpen) << "write " << failAt;
    }
}

TEST(GifWriterFailure, AFailedCloseOfTheOutputIsAWriteFailure) {
    Bytes bytes;
    FailingSink::Record record;
    GifWriter writer;
    ASSERT_EQ(
        writer.openGifStream(std::make_unique<FailingSink>(std::make_unique<MemoryByteSink>(bytes), 0, true, record), 4,
                             4, 2, 1, false),
        GifStatus::Ok);
    EXPECT_EQ(writer.closeGifStream(), GifStatus::WriteFailed);
    EXPECT_TRUE(record.closed);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(record.liveSinks, 0);
}

}  // namespace
}  // namespace blokaro::test
