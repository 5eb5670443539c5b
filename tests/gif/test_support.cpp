/*
 * Feeds a stream from memory to giflib, lets it read everything, then copies what it found into a
 * DecodedGif. A failure leaves ok false and puts giflib's reason in error. The colours, pixels and
 * extension blocks belong to giflib, so the copying has to be done before the file is closed.
 */
#include "test_support.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace blokaro::test {

namespace {

struct MemoryReader {
    const Bytes* bytes;
    std::size_t at = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* into, int count) {
    // UserData is the pointer given to DGifOpen, so the reader has to outlive the GifFileType.
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t available = reader->bytes->size() - reader->at;
    const std::size_t taken = std::min<std::size_t>(available, static_cast<std::size_t>(count));
    std::memcpy(into, reader->bytes->data() + reader->at, taken);
    reader->at += taken;
    // Less than count at the end of the stream, which giflib takes for a failed read.
    return static_cast<int>(taken);
}

// The 11 bytes are an 8-byte application name and a 3-byte code. The repeat count sits in a later
// sub-block and is not looked at.
bool isLoopingBlock(const ExtensionBlock& block) {
    return block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
           std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0;
}

}  // namespace

DecodedGif decodeGif(const Bytes& stream) {
    DecodedGif result;
    // Taken from the bytes themselves, so it is there even when giflib refuses the stream.
    if (stream.size() >= 6) result.version.assign(stream.begin(), stream.begin() + 6);
    MemoryReader reader{&stream};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
    if (gif == nullptr) {
        result.error = GifErrorString(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        // Read before the close, which frees gif.
        result.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    if (gif->SColorMap != nullptr) {
        result.colourCount = gif->SColorMap->ColorCount;
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            result.palette.insert(result.palette.end(), {c.Red, c.Green, c.Blue});
        }
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        DecodedGif::Frame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.pixels.assign(image.RasterBits, image.RasterBits + static_cast<std::size_t>(frame.width * frame.height));
        frame.hasControlBlock =
            std::any_of(image.ExtensionBlocks, image.ExtensionBlocks + image.ExtensionBlockCount,
                        [](const ExtensionBlock& b) { return b.Function == GRAPHICS_EXT_FUNC_CODE; });
        GraphicsControlBlock control;
        // Without a control block delay stays -1, which tells it from a delay of 0.
        if (frame.hasControlBlock && DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK)
            frame.delay = control.DelayTime;
        frame.hasLoopingBlock =
            std::any_of(image.ExtensionBlocks, image.ExtensionBlocks + image.ExtensionBlockCount, isLoopingBlock);
        result.frames.push_back(std::move(frame));
    }
    result.ok = true;
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace blokaro::test
