// File recognition and loading: a file of any name and content is recognised
// by the drop rules, read by its first bytes, converted and drawn, and looked
// up by the GIF export and, when it holds a whole screen, encoded as its
// GIF, all without a fault.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_system/file_prefix.h"
#include "file_system/picture_file_rules.h"
#include "fuzz_support.h"
#include "gif/flash_gif.h"
#include "memory_sink.h"
#include "model/chunk.h"
#include "model/conversion.h"
#include "render/renderers.h"

using namespace blokaro;

namespace {

constexpr std::uint8_t Filler = 0xA5;

// The last path element made from the fuzzed name: no slash, no NUL.
std::string fileNameFrom(const std::string& name) {
    std::string file = "f" + name;
    std::replace(file.begin(), file.end(), '/', '_');
    std::replace(file.begin(), file.end(), '\0', '_');
    return file;
}

template <typename Picture>
void checkPrefixRead(const std::string& path, const std::uint8_t* content, std::size_t size) {
    Picture picture;
    picture.fill(Filler);
    const auto count = readFilePrefixCount(path, picture.data(), picture.size());
    fuzz::check(count.ok(), "a written file does not open");
    const std::size_t expected = std::min(size, picture.size());
    fuzz::check(count.value() == expected, "prefix read gave the wrong count");
    fuzz::check(std::equal(content, content + expected, picture.begin()), "prefix read changed the bytes");
    fuzz::check(std::all_of(picture.begin() + static_cast<long>(expected), picture.end(),
                            [](std::uint8_t b) { return b == Filler; }),
                "prefix read wrote past the file's bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const fuzz::Bytes nameBytes = input.takeBytesFromEnd(input.takeByteFromEnd() % 48);
    const std::string name(nameBytes.begin(), nameBytes.end());
    const std::uint8_t* content = input.rest();
    const std::size_t contentSize = input.restSize();

    const std::string extension = extensionOf(name);
    fuzz::check(extension.find_first_of(". /\\\"") == std::string::npos, "extension holds a stop character");
    fuzz::check(extension.empty() || name.find("." + extension) != std::string::npos, "extension not in the name");

    const std::string path = fuzz::scratchPath(fileNameFrom(name));
    fuzz::writeFile(path, content, contentSize);

    const std::string lowered = lowerCase(extensionOf(path));
    PictureKind expected = PictureKind::Neither;
    if (lowered == "chk" || contentSize == ChunkImageSize) {
        expected = PictureKind::Chunk;
    } else if (lowered == "scr" || contentSize == ScreenImageSize) {
        expected = PictureKind::Screen;
    }
    fuzz::check(recogniseDroppedFile(path) == expected, "recognition differs from the drop rules");
    fuzz::check(regularFileSize(path) == contentSize, "wrong file size");
    checkPrefixRead<ScreenImage>(path, content, contentSize);
    checkPrefixRead<ChunkImage>(path, content, contentSize);

    // What the window does with a loaded screen and chunk picture.
    auto screen = std::make_unique<ScreenImage>(newScreenImage());
    readFilePrefix(path, screen->data(), screen->size());
    ChunkImage chunk{};
    readFilePrefix(path, chunk.data(), chunk.size());
    const bool andMode = contentSize % 2 == 1;
    convertScreenToChunk(*screen, chunk, true, andMode ? OverflowMode::Subtract15 : OverflowMode::ClampTo15);
    auto preview = std::make_unique<PreviewImage>();
    renderScreenPreview(*screen, andMode ? PictureMode::BlackWhite : PictureMode::Color, *preview);
    renderChunkPreview(chunk, *screen, andMode ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome, *preview);

    // The GIF export's lookup finds the file; a whole screen becomes a GIF.
    fuzz::check(lookUpScreenFile(path, fileOpens) == path, "the GIF lookup misses an existing file");
    if (contentSize >= ScreenImageSize) {
        std::copy_n(content, ScreenImageSize, screen->begin());
        fuzz::Bytes bytes;
        test::MemorySink sink(bytes);
        fuzz::check(encodeFlashGif(*screen, sink).ok(), "the GIF of a whole screen failed");
        fuzz::check(bytes.size() > 13 && bytes.back() == 0x3B, "the GIF is not a whole stream");
    }

    fuzz::clearScratch();
    return 0;
}
