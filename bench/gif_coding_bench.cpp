// GIF frame coding in memory against giflib's EGifPutLine on the same
// 256 x 192 indices of 16 colours.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <memory>
#include <vector>

#include "generated_screens.h"
#include "gif/flash_gif.h"
#include "gif/gif_writer.h"
#include "memory_sink.h"
#include "ratio.h"

namespace blokaro::bench {
namespace {

// The flash GIF's 16 colours, 6-bit levels scaled to 8 bits.
constexpr GifColour Palette[16] = {
    {0, 0, 0}, {0, 0, 190}, {190, 0, 0}, {190, 0, 190}, {0, 190, 0}, {0, 190, 190}, {190, 190, 0}, {170, 170, 170},
    {0, 0, 0}, {0, 0, 255}, {255, 0, 0}, {255, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};

using test::MemorySink;

// The bytes of the whole GIF, or none when the writer fails.
std::size_t codeWithWriter(const IndexedFrame& frame, std::vector<std::uint8_t>& bytes) {
    // Clearing keeps the capacity, so the memory reserved by the benchmark serves every frame.
    bytes.clear();
    MemorySink sink(bytes);
    GifWriter writer(sink);
    GifHeader header;
    header.width = ScreenWidth;
    header.height = ScreenHeight;
    header.palette = Palette;
    header.colourResolution = 6;
    // The calls must run in this order, and the first failure stops the rest.
    const bool written = writer.writeHead(header) && writer.writeFrame(frame.data()) && writer.writeTrailer();
    return written ? bytes.size() : 0;
}

// giflib's output callback. UserData is the vector passed to EGifOpen, and returning less than
// count would be taken as a write error.
int appendToVector(GifFileType* gif, const GifByteType* data, int count) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + count);
    return count;
}

// The frame is not const because EGifPutLine takes a pointer to mutable pixels.
std::size_t codeWithGiflib(IndexedFrame& frame, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendToVector, &error);
    GifColorType colours[16];
    for (std::size_t i = 0; i < 16; ++i) colours[i] = {Palette[i].red, Palette[i].green, Palette[i].blue};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    EGifPutScreenDesc(gif, ScreenWidth, ScreenHeight, 6, 0, map);
    // The null colour map makes the image use the screen's palette.
    EGifPutImageDesc(gif, 0, 0, ScreenWidth, ScreenHeight, false, nullptr);
    // Despite its name, the call accepts a run of pixels longer than one line, so the whole frame
    // goes in at once.
    EGifPutLine(gif, frame.data(), ScreenWidth * ScreenHeight);
    // Closing writes the end of the file, so the size must be read after it.
    EGifCloseFile(gif, &error);
    // giflib keeps its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return bytes.size();
}

void gifFrameCodingAgainstGiflib(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    std::vector<IndexedFrame> frames(screens.size());
    // Done before the loop, so turning screens into indices is not timed.
    for (std::size_t i = 0; i < screens.size(); ++i) fillIndexedFrame(screens[i], FlashPhase::AsStored, frames[i]);
    std::vector<std::uint8_t> ours, theirs;
    // Room for a whole GIF up front keeps reallocation out of the times: 49,152 pixels at 12 bits
    // each come to 72 KiB, against 128 KiB here.
    ours.reserve(1 << 17);
    theirs.reserve(1 << 17);
    RatioTimer timer;
    std::size_t n = 0;
    for (auto _ : state) {
        IndexedFrame& frame = frames[n++ % frames.size()];
        std::size_t written = 0;
        timer.timeCandidate([&] { written = codeWithWriter(frame, ours); });
        // A finished GIF has at least its header, so 0 can stand for failure.
        if (written == 0) {
            state.SkipWithError("the GIF writer failed");
            break;
        }
        timer.timeBaseline([&] { benchmark::DoNotOptimize(codeWithGiflib(frame, theirs)); });
    }
    timer.report(state, "blokaro", "giflib");
}
BENCHMARK(gifFrameCodingAgainstGiflib)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace blokaro::bench
