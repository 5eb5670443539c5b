/*
 * Exports the gradient preview as BMP and checks the file at byte level. One test walks the 54
 * header bytes, the other compares the pixel data with the preview that went in. Both assert the
 * exact file size first, because the reads after it index the bytes with no bounds check of their
 * own.
 */
#include <gtest/gtest.h>

#include "export/raster_export.h"
#include "export_test_support.h"

namespace blokaro::test {
namespace {

// Works from the last byte down so that the first ends lowest: 36 40 02 00 in hex builds 0x02,
// 0x0240, then 0x024036, which is 147510.
std::uint32_t littleEndian(const test::Bytes& bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes[offset + static_cast<std::size_t>(i)];
    }
    return value;
}

TEST(BmpExportTest, HeaderMatchesTheFieldTable) {
    test::ScratchFolder folder;
    const std::string path = folder / "pic.bmp";
    ASSERT_TRUE(exportPreview(test::gradientPreview(), path, RasterFormat::Bmp));
    const test::Bytes file = test::readBytes(path);
    ASSERT_EQ(file.size(), 147510u);
    EXPECT_EQ(file[0], 0x42);
    EXPECT_EQ(file[1], 0x4D);
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    // The rows cover bytes 2 to 53 without a gap. 147456 is 256 x 192 x 3, and the 54 header bytes
    // bring it to the file size.
    const Field fields[] = {
        {2, 4, 147510}, {6, 2, 0},  {8, 2, 0},       {10, 4, 54}, {14, 4, 40}, {18, 4, 256}, {22, 4, 192}, {26, 2, 1},
        {28, 2, 24},    {30, 4, 0}, {34, 4, 147456}, {38, 4, 0},  {42, 4, 0},  {46, 4, 0},   {50, 4, 0},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(littleEndian(file, field.offset, field.size), field.value) << "offset " << field.offset;
    }
}

TEST(BmpExportTest, PixelsAreBottomUpInBlueGreenRedOrder) {
    test::ScratchFolder folder;
    const std::string path = folder / "pic.bmp";
    const PreviewImage preview = test::gradientPreview();
    ASSERT_TRUE(exportPreview(preview, path, RasterFormat::Bmp));
    const test::Bytes file = test::readBytes(path);
    ASSERT_EQ(file.size(), 147510u);
    int mismatches = 0;
    for (int y = 0; y < PreviewImage::Height; ++y) {
        // Row 0 is stored last, at 54 + 191 x 768 = 146742. A row of 256 x 3 = 768 bytes is
        // already a multiple of 4, so it needs no padding.
        const std::size_t stored = 54 + static_cast<std::size_t>(PreviewImage::Height - 1 - y) * 768;
        for (int x = 0; x < PreviewImage::Width; ++x) {
            const Rgb expected = preview.at(x, y);
            const std::uint8_t* p = &file[stored + static_cast<std::size_t>(x) * 3];
            if (p[0] != expected.b || p[1] != expected.g || p[2] != expected.r) {
                ADD_FAILURE_AT(__FILE__, __LINE__) << "pixel " << x << "," << y;
                if (++mismatches > 5) {
                    return;
                }
            }
        }
    }
}

}  // namespace
}  // namespace blokaro::test
