#include "fixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace blokaro::testing {

TempFolder::TempFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("blokaro-cli-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

ScreenImage patternScreen() {
    ScreenImage screen{};
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) {
        // Every fourth byte column is solid: full blocks on both nibbles.
        screen[i] = (i % 4 == 0) ? 0xFF : static_cast<std::uint8_t>(i * 37 + (i >> 5));
    }
    for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
        screen[ScreenBitmapSize + i] = static_cast<std::uint8_t>((i * 13 + 5) & 0x7F);
    return screen;
}

ScreenImage flashingScreen() {
    ScreenImage screen = patternScreen();
    for (std::size_t cell : {0u, 33u, 767u}) screen[ScreenBitmapSize + cell] |= 0x80;
    return screen;
}

ChunkImage patternChunk() {
    ChunkImage chunk{};
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 7 + (i >> 4));
    return chunk;
}

Bytes exportedBytes(const PreviewImage& preview, RasterFormat format) {
    TempFolder folder;
    const std::string path = folder / "expected";
    exportPreview(preview, path, format);
    return readBytes(path);
}

}  // namespace blokaro::testing
