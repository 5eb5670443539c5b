// Feeds arbitrary bytes to the picture decoders. The first byte picks the
// decoder by writing its signature in front of the rest, so every decoder is
// reached whatever the fuzzer's corpus holds; each frame is also put through
// the level choice, as import would, and the first one through the colour
// screen conversion in the dither the last byte picks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "colour/screen_converter.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"

namespace {

const std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const std::uint8_t JpegSignature[] = {0xFF, 0xD8, 0xFF};
const std::uint8_t GifSignature[] = {'G', 'I', 'F', '8', '9', 'a'};
const std::uint8_t BmpSignature[] = {'B', 'M'};

struct Signature {
    const std::uint8_t* bytes;
    std::size_t size;
};

const Signature Signatures[] = {
    {nullptr, 0},  // the bytes as they are
    {PngSignature, sizeof PngSignature},
    {JpegSignature, sizeof JpegSignature},
    {GifSignature, sizeof GifSignature},
    {BmpSignature, sizeof BmpSignature},
};

constexpr int MaxConvertedSide = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Signature& signature = Signatures[data[0] % (sizeof Signatures / sizeof Signatures[0])];
    std::vector<std::uint8_t> input(signature.bytes, signature.bytes + signature.size);
    input.insert(input.end(), data + 1, data + size);

    blokaro::PictureToChunk converter({});
    blokaro::ChunkImage chunk{};
    blokaro::PictureToScreen screenConverter({static_cast<blokaro::ScreenDither>(data[size - 1] % 3), false,
                                              static_cast<blokaro::Fit>(data[size - 1] / 3 % 3)});
    blokaro::ScreenImage screen{};
    int frames = 0;
    // A refusal is as good an outcome as a picture here: only crashes, hangs and leaks count.
    static_cast<void>(blokaro::decodeImageBytes(input.data(), input.size(), [&](const blokaro::RgbaImage& frame) {
        // Scaling a picture near the 16384 x 16384 limit takes half a minute
        // under the sanitizers; the scaling paths are all reached well below.
        if (frame.width <= MaxConvertedSide && frame.height <= MaxConvertedSide) {
            converter.convert(frame, chunk);
            if (frames == 0) screenConverter.convert(frame, screen);
        }
        // A few frames show the compositing; all of them would only slow the fuzzer down.
        return ++frames < 64;
    }));
    return 0;
}
