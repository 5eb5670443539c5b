#pragma once
// Scratch folders, file reading, a stream that fails like a full disk, and
// decoders for reading the exported images back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/export/raster_export.h"
#include "app/export/safe_file.h"
#include "render/preview_image.h"

namespace blokaro::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the temporary directory, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& text);
std::string readText(const std::string& path);
// Sorted names in a folder, hidden ones included.
std::vector<std::string> entriesIn(const std::string& folder);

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
