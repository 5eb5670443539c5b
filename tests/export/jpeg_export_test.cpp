/*
 * Checks the JPEG export from two sides: the marker structure of the raw bytes, and what a decoder
 * reads from them. The fixture exports a tiled image before each test and leaves the bytes in
 * file. The structure test parses those bytes itself, so it sees extra scans or markers that a
 * decoder may pass over. The other two go through decodeJpeg and compare tables, sampling factors
 * and pixels with expected values.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "export/raster_export.h"
#include "export_test_support.h"

namespace blokaro {
namespace {

constexpr std::uint8_t StartOfScan = 0xDA;
constexpr std::uint8_t EndOfImage = 0xD9;

struct Segment {
    std::uint8_t marker = 0;
    test::Bytes data;
};

// The marker segments from after SOI through the first SOS, and the markers
// found in the rest of the file (a second scan would show up there).
struct JpegLayout {
    bool startsWithSoi = false;
    std::vector<Segment> header;
    std::vector<std::uint8_t> trailingMarkers;
};

// Walks the length-prefixed segments up to and including the first SOS, then scans the remaining
// bytes for markers. A bad length ends the walk early, so the caller gets a shorter header list
// instead of a read past the end.
JpegLayout layoutOf(const test::Bytes& file) {
    JpegLayout layout;
    layout.startsWithSoi = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    std::size_t at = 2;
    while (layout.startsWithSoi && at + 4 <= file.size() && file[at] == 0xFF) {
        // The big-endian length counts its own two bytes but not the marker: 0x00 0x10 means 16,
        // so 14 bytes of data follow and the next marker is 18 bytes on.
        const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (length < 2 || at + 2 + length > file.size()) {
            break;
        }
        Segment segment;
        segment.marker = file[at + 1];
        segment.data.assign(file.begin() + static_cast<long>(at + 4),
                            file.begin() + static_cast<long>(at + 2 + length));
        layout.header.push_back(std::move(segment));
        at += 2 + length;
        if (layout.header.back().marker == StartOfScan) {
            break;
        }
    }
    // In entropy-coded data 0xFF is followed by a stuffed 0 or a restart marker.
    for (; at + 1 < file.size(); ++at) {
        const std::uint8_t next = file[at + 1];
        // A 0xFF followed by another 0xFF is a fill byte; passing over it lets the next step judge
        // the second 0xFF with the byte after it.
        if (file[at] == 0xFF && next != 0 && next != 0xFF && (next < 0xD0 || next > 0xD7)) {
            layout.trailingMarkers.push_back(next);
        }
    }
    return layout;
}

// C4, C8 and CC lie inside the frame marker range but stand for Huffman tables, a reserved code
// and arithmetic conditioning.
bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

class JpegExportTest : public test::ExportedFileTest {
protected:
    JpegExportTest() : ExportedFileTest(test::tiledPreview(), RasterFormat::Jpeg, "pic.jpg") {}
};

TEST_F(JpegExportTest, IsABaselineJfifFileWithOneScan) {
    const JpegLayout layout = layoutOf(file);
    ASSERT_TRUE(layout.startsWithSoi);
    ASSERT_FALSE(layout.header.empty());
    const Segment& app0 = layout.header.front();
    EXPECT_EQ(app0.marker, 0xE0);
    ASSERT_GE(app0.data.size(), 5u);
    // The explicit length 5 keeps the terminating zero, which is part of the JFIF identifier.
    EXPECT_EQ(std::string(app0.data.begin(), app0.data.begin() + 5), std::string("JFIF\0", 5));

    std::vector<const Segment*> frames;
    for (const Segment& segment : layout.header) {
        if (isStartOfFrame(segment.marker)) {
            frames.push_back(&segment);
        }
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->marker, 0xC0) << "not baseline sequential";
    ASSERT_GE(frames[0]->data.size(), 6u);
    // Precision 8, height 192, width 256, three components.
    EXPECT_EQ(test::Bytes(frames[0]->data.begin(), frames[0]->data.begin() + 6), (test::Bytes{8, 0, 192, 1, 0, 3}));

    EXPECT_EQ(layout.header.back().marker, StartOfScan);
    EXPECT_EQ(layout.trailingMarkers, std::vector<std::uint8_t>{EndOfImage});
    ASSERT_GE(file.size(), 2u);
    EXPECT_EQ(file[file.size() - 2], 0xFF);
    EXPECT_EQ(file.back(), EndOfImage);
}

TEST_F(JpegExportTest, UsesTheLibraryDefaultsAtQualitySeventy) {
    const test::DecodedJpeg decoded = test::decodeJpeg(file);
    ASSERT_TRUE(decoded.image.ok);
    EXPECT_TRUE(decoded.sawJfif);
    const test::JpegTables expected = test::standardJpegTables(70);
    // JpegTables starts zero-filled, so without this check two tables that were never filled in
    // would compare equal.
    ASSERT_GT(expected.quant[0][0], 0u);
    EXPECT_NE(expected.quant, test::standardJpegTables(75).quant);  // the comparison can tell qualities apart
    EXPECT_EQ(decoded.tables.quant[0], expected.quant[0]) << "luminance table";
    EXPECT_EQ(decoded.tables.quant[1], expected.quant[1]) << "chrominance table";
    EXPECT_FALSE(decoded.tables.extraQuantTable);
    EXPECT_EQ(decoded.tables.huffman, expected.huffman) << "Huffman tables are not the standard ones";
    EXPECT_EQ(decoded.lumaSampling[0], 2);
    EXPECT_EQ(decoded.lumaSampling[1], 2);
    EXPECT_EQ(decoded.chromaSampling[0], 1);
    EXPECT_EQ(decoded.chromaSampling[1], 1);
}

TEST_F(JpegExportTest, FlatAreasReadBackUprightWithinASmallTolerance) {
    const test::DecodedJpeg decoded = test::decodeJpeg(file);
    ASSERT_TRUE(decoded.image.ok);
    ASSERT_EQ(decoded.image.width, 256);
    ASSERT_EQ(decoded.image.height, 192);
    constexpr int Tolerance = 6;
    constexpr int Inset = 4;  // chroma upsampling blends across tile edges
    int worst = 0;
    for (int y = 0; y < PreviewImage::Height; ++y) {
        for (int x = 0; x < PreviewImage::Width; ++x) {
            // An inset of 4 keeps offsets 4 to 27 in both directions, the inner 24 x 24 pixels of
            // each tile.
            if (x % 32 < Inset || x % 32 >= 32 - Inset || y % 32 < Inset || y % 32 >= 32 - Inset) {
                continue;
            }
            const Rgb expected = preview.at(x, y);
            // Rows are packed without padding, so pixel (2, 1) starts at byte (256 + 2) * 3 = 774;
            // the size assertions above make the fixed 256 valid.
            const std::uint8_t* got =
                &decoded.image.rgb[(static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)) * 3];
            worst = std::max(
                {worst, std::abs(got[0] - expected.r), std::abs(got[1] - expected.g), std::abs(got[2] - expected.b)});
        }
    }
    EXPECT_LE(worst, Tolerance);
}

}  // namespace
}  // namespace blokaro
