/*
 * Checks the PNG export down to its bytes, then once more through a decoder. chunksOf splits the
 * exported file and records whether each CRC matches; the tests then look at chunk order, the
 * header fields and the joined image data. inflateAll unpacks that data so that each stored row
 * can be compared with the preview, filter byte included, which a decoded image alone would not
 * show.
 */
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "export/raster_export.h"
#include "export_test_support.h"

namespace blokaro::test {
namespace {

struct Chunk {
    std::string type;
    test::Bytes data;
    bool crcMatches = false;
};

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Splits a PNG file into its chunks; an empty list for a damaged file.
std::vector<Chunk> chunksOf(const test::Bytes& file) {
    static const std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    if (file.size() < 8 || !std::equal(Signature, Signature + 8, file.begin())) {
        return chunks;
    }
    std::size_t at = 8;
    // Twelve bytes is the smallest chunk: length, type and CRC of 4 bytes each around no data, as
    // in IEND.
    while (at + 12 <= file.size()) {
        const std::size_t length = bigEndian(&file[at]);
        if (at + 12 + length > file.size()) {
            return {};
        }
        Chunk chunk;
        chunk.type.assign(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8);
        chunk.data.assign(file.begin() + static_cast<long>(at) + 8, file.begin() + static_cast<long>(at + 8 + length));
        // The CRC covers type and data but not the length field, so a 13-byte IHDR is summed over
        // 17 bytes.
        const uLong crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
        chunk.crcMatches = crc == bigEndian(&file[at + 8 + length]);
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    // Fewer than 12 leftover bytes end the loop with at short of the file size, which counts as
    // damage too.
    return at == file.size() ? chunks : std::vector<Chunk>{};
}

// Returns an empty buffer when the stream is damaged, cut short or too long for the buffer, so a
// caller can detect failure by comparing sizes.
test::Bytes inflateAll(const test::Bytes& compressed, std::size_t expectedSize) {
    test::Bytes out(expectedSize + 1);  // one spare byte shows any excess
    uLongf outSize = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &outSize, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) {
        return {};
    }
    out.resize(outSize);
    return out;
}

class PngExportTest : public test::ExportedFileTest {
protected:
    PngExportTest() : ExportedFileTest(test::gradientPreview(), RasterFormat::Png, "pic.png") {}
};

TEST_F(PngExportTest, HoldsOnlyHeaderImageDataAndEnd) {
    const std::vector<Chunk> chunks = chunksOf(file);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
    }
    for (const Chunk& chunk : chunks) {
        EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    }
    // 256 x 192, depth 8, RGB, deflate, adaptive filtering method, no interlace.
    const test::Bytes header = {0, 0, 1, 0, 0, 0, 0, 192, 8, 2, 0, 0, 0};
    EXPECT_EQ(chunks.front().data, header);
}

TEST_F(PngExportTest, EveryRowIsUnfilteredAndCompressedAtLevelNine) {
    test::Bytes imageData;
    // The IDAT chunks carry one zlib stream cut at arbitrary points, so they are joined in file
    // order before inflating.
    for (const Chunk& chunk : chunksOf(file)) {
        if (chunk.type == "IDAT") {
            imageData.insert(imageData.end(), chunk.data.begin(), chunk.data.end());
        }
    }
    ASSERT_GE(imageData.size(), 2u);
    // The top two bits of the second zlib byte record the level class: 0xDA gives 3, while 0x9C
    // from the default level gives 2.
    EXPECT_EQ(imageData[1] >> 6, 3) << "zlib header does not record the maximum compression level";
    constexpr std::size_t StoredRow = 1 + PreviewImage::RowBytes;
    const test::Bytes raw = inflateAll(imageData, StoredRow * PreviewImage::Height);
    ASSERT_EQ(raw.size(), StoredRow * PreviewImage::Height);
    for (int y = 0; y < PreviewImage::Height; ++y) {
        const std::uint8_t* stored = &raw[static_cast<std::size_t>(y) * StoredRow];
        ASSERT_EQ(stored[0], 0) << "filter byte of row " << y;
        ASSERT_TRUE(std::equal(stored + 1, stored + StoredRow, preview.row(y))) << "row " << y;
    }
}

TEST_F(PngExportTest, ReadsBackAsThePreview) {
    const test::DecodedImage decoded = test::decodePng(file);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 256);
    EXPECT_EQ(decoded.height, 192);
    // The four-iterator form also fails when the two lengths differ.
    EXPECT_TRUE(std::equal(decoded.rgb.begin(), decoded.rgb.end(), preview.pixels.begin(), preview.pixels.end()));
}

}  // namespace
}  // namespace blokaro::test
