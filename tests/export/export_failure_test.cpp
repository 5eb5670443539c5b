// What every format shares: an untouched preview gives a black image, and a
// failed export leaves no file and keeps an existing one.
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export_test_support.h"

namespace blokaro::test {
namespace {

// Holds no state; the parameter is the format, so each TEST_P below runs once for every value in
// the instantiation at the end.
class EachFormatTest : public ::testing::TestWithParam<RasterFormat> {};

// GoogleTest needs these suffixes to be unique and free of punctuation, so a format added to the
// suite needs its own case here.
std::string formatName(const ::testing::TestParamInfo<RasterFormat>& info) {
    switch (info.param) {
    case RasterFormat::Bmp:
        return "Bmp";
    case RasterFormat::Jpeg:
        return "Jpeg";
    case RasterFormat::Png:
        return "Png";
    }
    return "Unknown";
}

// The pixels of an exported file, rows top to bottom, red-green-blue.
test::Bytes pixelsOf(const test::Bytes& file, RasterFormat format) {
    switch (format) {
    case RasterFormat::Bmp:
        // Drops the 54 header bytes and leaves the rest in stored order, which the size, maximum
        // and uniformity checks do not depend on. Any other file length gives no bytes and so
        // fails the caller's size assertion.
        return file.size() == 147510 ? test::Bytes(file.begin() + 54, file.end()) : test::Bytes{};
    case RasterFormat::Jpeg:
        return test::decodeJpeg(file).image.rgb;
    case RasterFormat::Png:
        return test::decodePng(file).rgb;
    }
    return {};
}

TEST_P(EachFormatTest, UntouchedPreviewExportsAllBlack) {
    test::ScratchFolder folder;
    ASSERT_TRUE(exportPreview(PreviewImage{}, folder / "black", GetParam()));
    const test::Bytes pixels = pixelsOf(test::readBytes(folder / "black"), GetParam());
    // Has to stop the test on an empty result, since max_element would then return the end
    // iterator and front() would have nothing to refer to.
    ASSERT_EQ(pixels.size(), PreviewImage::RowBytes * PreviewImage::Height);
    // Quantising the DC step at quality 70 lifts JPEG's black to level 1.
    const int tolerance = GetParam() == RasterFormat::Jpeg ? 2 : 0;
    EXPECT_LE(*std::max_element(pixels.begin(), pixels.end()), tolerance);
    // The tolerance alone would let JPEG levels 0, 1 and 2 mix; this asks for one value
    // throughout.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](std::uint8_t v) { return v == pixels.front(); }))
        << "black is not uniform";
}

TEST_P(EachFormatTest, FileEqualsTheStreamedBytes) {
    test::ScratchFolder folder;
    const PreviewImage preview = test::gradientPreview();
    ASSERT_TRUE(exportPreview(preview, folder / "pic", GetParam()));
    const test::Bytes streamed = test::encodeInMemory(preview, GetParam());
    ASSERT_FALSE(streamed.empty());
    EXPECT_EQ(test::readBytes(folder / "pic"), streamed);
}

TEST_P(EachFormatTest, FullDiskPartWayKeepsTheOldFileAndLeavesNoOther) {
    const PreviewImage preview = test::gradientPreview();
    const std::size_t fullSize = test::encodeInMemory(preview, GetParam()).size();
    ASSERT_GT(fullSize, 100u);
    // Every cut is below fullSize, so the stream must run out of room: for BMP the cuts are 0, 5,
    // 73755 and 147509, the last refusing a single byte.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{5}, fullSize / 2, fullSize - 1}) {
        test::ScratchFolder folder;
        const std::string target = folder / "pic";
        test::writeText(target, "old picture");
        test::FaultPlan plan;
        plan.acceptBytes = cut;
        EXPECT_FALSE(writeFileSafely(
            target, [&](std::FILE* stream) { return writePreview(preview, GetParam(), stream); },
            test::faultyStreamOpener(plan)))
            << "cut at " << cut;
        // Ties the failure to the planned byte; an export that failed before writing would also
        // satisfy the expectation above.
        EXPECT_EQ(plan.accepted, cut) << "the failure did not come part-way";
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"pic"}) << "cut at " << cut;
        EXPECT_EQ(test::readText(target), "old picture");
    }
}

TEST_P(EachFormatTest, UnwritableTargetsFailSilently) {
    test::ScratchFolder folder;
    test::writeText(folder / "file", "regular");
    // The first path lacks its parent directory, the second has a regular file where a directory
    // is needed. Neither attempt may add an entry to the folder.
    EXPECT_FALSE(exportPreview(PreviewImage{}, folder / "missing/pic", GetParam()));
    EXPECT_FALSE(exportPreview(PreviewImage{}, folder / "file/pic", GetParam()));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"file"});

    struct stat device {};
    // Runs only where /dev/full is a character device, whose writes fail for lack of space. The
    // second stat checks that the failed export neither removed the device nor put a regular file
    // in its place.
    if (::stat("/dev/full", &device) == 0 && S_ISCHR(device.st_mode)) {
        EXPECT_FALSE(exportPreview(test::gradientPreview(), "/dev/full", GetParam()));
        struct stat after {};
        ASSERT_EQ(::stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormatTest,
                         ::testing::Values(RasterFormat::Bmp, RasterFormat::Jpeg, RasterFormat::Png), formatName);

}  // namespace
}  // namespace blokaro::test
