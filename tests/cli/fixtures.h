#pragma once
// Small pictures the tests make, a scratch folder, and the bytes the
// window's libraries write for them in-process.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/export/raster_export.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "render/preview_image.h"

namespace blokaro::testing {

using Bytes = std::vector<std::uint8_t>;

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }
    // Names of everything in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

void writeBytes(const std::string& path, const Bytes& bytes);
Bytes readBytes(const std::string& path);
bool exists(const std::string& path);

template <typename Picture>
Bytes bytesOf(const Picture& picture) {
    return Bytes(picture.begin(), picture.end());
}

// A busy bitmap with full 4 x 4 blocks (so the two overflow modes differ)
// and attributes of every colour and brightness; no cell flashes.
ScreenImage patternScreen();
// patternScreen with a few flashing cells.
ScreenImage flashingScreen();
// Every level in both nibbles.
ChunkImage patternChunk();

// What exportPreview writes for the image, read back from a scratch file.
Bytes exportedBytes(const PreviewImage& preview, RasterFormat format);

}  // namespace blokaro::testing
