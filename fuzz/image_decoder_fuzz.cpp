// Feeds arbitrary bytes to the picture decoders. The first byte picks the
// decoder by writing its signature in front of the rest, so every decoder is
// reached whatever the fuzzer's corpus holds; each picture is also put
// through the level choice row by row, as import does, and its first frame
// through the colour screen conversion row by row in the dither and fit the
// last byte picks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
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

// What the sinks below give to stop a decoding early.
const blokaro::Failure Enough{};

// Passes every picture on to a converter as import does, row by row, but
// stops a large one: near the budgets a picture takes seconds under the
// sanitizers, and the scaling paths are all reached well below.
class FuzzSink final : public blokaro::PictureSink {
public:
    explicit FuzzSink(blokaro::PictureSink& converting) : converting_(converting) {}

    blokaro::Result<void> startPicture(int width, int height, blokaro::RowOrder order) override {
        if (width > MaxConvertedSide || height > MaxConvertedSide) return Enough;
        return converting_.startPicture(width, height, order);
    }
    void takeRow(const std::uint8_t* rgba) override { converting_.takeRow(rgba); }
    blokaro::Result<void> finishPicture() override { return converting_.finishPicture(); }
    // A few frames show the compositing; all of them would only slow the fuzzer down.
    blokaro::Result<void> takeFrame(const blokaro::RgbaImage& canvas,
                                    std::span<const blokaro::PixelRect> changed) override {
        if (canvas.width > MaxConvertedSide || canvas.height > MaxConvertedSide) return Enough;
        return converting_.takeFrame(canvas, changed);
    }

private:
    blokaro::PictureSink& converting_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Signature& signature = Signatures[data[0] % (sizeof Signatures / sizeof Signatures[0])];
    std::vector<std::uint8_t> input(signature.bytes, signature.bytes + signature.size);
    input.insert(input.end(), data + 1, data + size);

    blokaro::PictureToChunk converter({});
    int frames = 0;
    blokaro::ChunkingSink chunking(converter, [&frames](const blokaro::ChunkImage&) -> blokaro::Result<void> {
        if (++frames < 64) return {};
        return Enough;
    });
    FuzzSink chunkSink(chunking);
    // A refusal is as good an outcome as a picture here: only crashes, hangs and leaks count.
    static_cast<void>(blokaro::decodeImageBytes(input.data(), input.size(), chunkSink));

    const std::size_t dithers = blokaro::screenDitherMethods().size();
    blokaro::PictureToScreen screenConverter({static_cast<blokaro::ScreenDither>(data[size - 1] % dithers), false,
                                              static_cast<blokaro::Fit>(data[size - 1] / dithers % 3)});
    blokaro::ScreenSink screening(screenConverter, [](const blokaro::ScreenImage&) -> blokaro::Result<void> {
        return Enough;  // the first frame is enough
    });
    FuzzSink screenSink(screening);
    static_cast<void>(blokaro::decodeImageBytes(input.data(), input.size(), screenSink));
    return 0;
}
