#pragma once
// Small pictures the tests make, and the bytes the window's libraries write
// for them in-process.
#include <vector>

#include "export/raster_export.h"
#include "image/rgba_image.h"
#include "model/chunk.h"
#include "model/screen.h"
#include "render/preview_image.h"
#include "scratch_folder.h"

namespace blokaro::test {

// The shared scratch folder and file helpers, used unqualified in this suite.
using test::Bytes;
using test::readBytes;
using test::ScratchFolder;
using test::writeBytes;

// Whether this build runs under AddressSanitizer, whose shadow memory does
// not fit the address space limits some of these tests set.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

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

// Every frame the decoders make of the bytes, which must decode.
std::vector<RgbaImage> decodedFrames(const Bytes& bytes);

// What exportPreview writes for the image, read back from a scratch file.
Bytes exportedBytes(const PreviewImage& preview, RasterFormat format);

}  // namespace blokaro::test
