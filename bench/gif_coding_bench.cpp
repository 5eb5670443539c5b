// GIF frame coding in memory against giflib's EGifPutLine on the same
// 256 x 192 indices of 16 colours.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <memory>
#include <vector>

#include "generated_screens.h"
#include "gif/byte_sink.h"
#include "gif/gif_palette.h"
#include "gif/gif_writer.h"
#include "gif/indexed_frame.h"
#include "ratio.h"

namespace blokaro::bench {
namespace {

// The bytes of the whole GIF, or none when the writer fails.
std::size_t codeWithWriter(const IndexedFrame& frame, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    GifWriter writer;
    if (writer.openGifStream(std::make_unique<MemoryByteSink>(bytes), ScreenWidth, ScreenHeight, 16,
                             GifPaletteResolution, false) != GifStatus::Ok)
        return 0;
    for (std::size_t i = 0; i < GifPalette.size(); ++i)
        writer.setPaletteEntry(static_cast<std::uint8_t>(i), GifPalette[i].red, GifPalette[i].green,
                               GifPalette[i].blue);
    const bool written = writer.writeColourTable(false) == GifStatus::Ok &&
                         writer.writeFrame(0, 0, ScreenWidth, ScreenHeight, IndexRows{frame.data(), ScreenWidth}, false,
                                           0) == GifStatus::Ok &&
                         writer.closeGifStream() == GifStatus::Ok;
    return written ? bytes.size() : 0;
}

int appendToVector(GifFileType* gif, const GifByteType* data, int count) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + count);
    return count;
}

std::size_t codeWithGiflib(IndexedFrame& frame, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendToVector, &error);
    GifColorType colours[16];
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = {static_cast<GifByteType>(GifPalette[i].red * 255 / 63),
                      static_cast<GifByteType>(GifPalette[i].green * 255 / 63),
                      static_cast<GifByteType>(GifPalette[i].blue * 255 / 63)};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    EGifPutScreenDesc(gif, ScreenWidth, ScreenHeight, 6, 0, map);
    EGifPutImageDesc(gif, 0, 0, ScreenWidth, ScreenHeight, false, nullptr);
    EGifPutLine(gif, frame.data(), ScreenWidth * ScreenHeight);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes.size();
}

void gifFrameCodingAgainstGiflib(benchmark::State& state) {
    const auto screens = generatedScreens(ScreenCount, false);
    const LineOffsetTable lines = buildLineOffsetTable();
    std::vector<IndexedFrame> frames(screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i)
        fillIndexedFrame(screens[i], lines, FlashPhase::AsStored, frames[i]);
    std::vector<std::uint8_t> ours, theirs;
    ours.reserve(1 << 17);
    theirs.reserve(1 << 17);
    RatioTimer timer;
    std::size_t n = 0;
    for (auto _ : state) {
        IndexedFrame& frame = frames[n++ % frames.size()];
        std::size_t written = 0;
        timer.timeCandidate([&] { written = codeWithWriter(frame, ours); });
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
