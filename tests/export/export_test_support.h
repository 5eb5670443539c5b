#pragma once
// Text files, a stream that fails like a full disk, a fixture holding an
// exported file, and decoders for reading the exported images back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "export/raster_export.h"
#include "export/safe_file.h"
#include "render/preview_image.h"
#include "scratch_folder.h"

namespace blokaro::test {

// Whole files as text.
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

// How the injected stream behaves: it passes acceptBytes bytes to the file,
// then fails every write with ENOSPC; failOnClose makes fclose report EIO.
struct FaultPlan {
    std::size_t acceptBytes = SIZE_MAX;
    bool failOnClose = false;
    std::size_t accepted = 0;  // bytes that reached the file
};
StreamOpener faultyStreamOpener(FaultPlan& plan);

// The image bytes writePreview produces, captured in memory.
Bytes encodeInMemory(const PreviewImage& preview, RasterFormat format);

// Exports preview under fileName in a scratch folder before each test and
// keeps the file's bytes.
class ExportedFileTest : public ::testing::Test {
protected:
    ExportedFileTest(const PreviewImage& image, RasterFormat fileFormat, std::string fileName)
        : preview(image), format_(fileFormat), fileName_(std::move(fileName)) {}
    void SetUp() override {
        ASSERT_TRUE(exportPreview(preview, folder / fileName_, format_));
        file = readBytes(folder / fileName_);
    }

    ScratchFolder folder;
    PreviewImage preview;
    Bytes file;

private:
    RasterFormat format_;
    std::string fileName_;
};

// Every pixel distinct in its three channels, so flips and channel swaps show.
PreviewImage gradientPreview();
// 32 x 32 tiles of flat palette colours, no two neighbours alike.
PreviewImage tiledPreview();

struct DecodedImage {
    bool ok = false;
    int width = 0;
    int height = 0;
    Bytes rgb;  // rows top to bottom
};
DecodedImage decodePng(const Bytes& file);

struct JpegTables {
    std::array<std::array<unsigned, 64>, 2> quant{};  // luma, chroma, natural order
    bool extraQuantTable = false;
    std::array<std::array<std::uint8_t, 17 + 256>, 4> huffman{};  // DC0, DC1, AC0, AC1: counts then values
};
struct DecodedJpeg {
    DecodedImage image;
    bool sawJfif = false;
    int lumaSampling[2] = {0, 0};
    int chromaSampling[2] = {0, 0};
    JpegTables tables;
};
DecodedJpeg decodeJpeg(const Bytes& file);
// The tables libjpeg's defaults give at the given quality.
JpegTables standardJpegTables(int quality);

}  // namespace blokaro::test
