// import: decoding and level choice in process, each beside a baseline run in
// the same process (libpng's own simple reader of the same file, a memcpy of
// the frame), and a 1000-frame animation through the whole command.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

#include "cli/commands.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

// A photo-like 256 x 192 frame: smooth colour waves that move with phase.
RgbaImage wavesFrame(int width, int height, double phase) {
    RgbaImage image = test::solidImage(width, height, 0, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            const double wave = std::sin(x * 0.05 + phase) + std::cos(y * 0.07 - phase * 0.7);
            p[0] = static_cast<std::uint8_t>(127.5 + 63 * wave);
            p[1] = static_cast<std::uint8_t>((x + y + static_cast<int>(phase * 10)) & 0xFF);
            p[2] = static_cast<std::uint8_t>(127.5 - 63 * wave);
        }
    return image;
}

// Seconds a call of fn takes, from a short timed run of its own.
template <typename Fn>
double secondsPerCall(Fn fn) {
    using Clock = std::chrono::steady_clock;
    int calls = 0;
    const auto start = Clock::now();
    do {
        fn();
        ++calls;
    } while (Clock::now() - start < std::chrono::milliseconds(200));
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(calls);
}

void reportRatio(benchmark::State& state, double seconds, double baselineSeconds, const char* name) {
    state.counters[name] = seconds / baselineSeconds;
}

// libpng's simplified API reading the same bytes into RGBA: the least any PNG import costs.
void libpngRead(const test::Bytes& png, std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, png.data(), png.size());
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    png_image_free(&image);
}

void importPngInProcess(benchmark::State& state) {
    const test::Bytes png = test::encodeRgbaPng(wavesFrame(256, 192, 0.3));
    PictureToChunk converter({});
    ChunkImage chunk{};
    auto import = [&] {
        const DecodeOutcome outcome = decodeImageBytes(png.data(), png.size(), [&](const RgbaImage& frame) {
            converter.convert(frame, chunk);
            return true;
        });
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(chunk);
    };
    std::vector<std::uint8_t> pixels;
    const double baseline = secondsPerCall([&] {
        libpngRead(png, pixels);
        benchmark::DoNotOptimize(pixels.data());
    });
    const auto start = std::chrono::steady_clock::now();
    std::int64_t calls = 0;
    for (auto _ : state) {
        import();
        ++calls;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(calls);
    reportRatio(state, seconds, baseline, "xLibpngRead");
    state.counters["pngBytes"] = static_cast<double>(png.size());
}
BENCHMARK(importPngInProcess)->Unit(benchmark::kMicrosecond);

// Tone, cell brightness, levels and diffusion of one decoded frame.
void levelChoicePerFrame(benchmark::State& state) {
    const RgbaImage frame = wavesFrame(256, 192, 0.3);
    const auto dither = state.range(0) != 0 ? Dither::Diffuse : Dither::None;
    PictureToChunk converter({dither, false, Fit::Contain});
    ChunkImage chunk{};
    std::vector<std::uint8_t> copy(frame.pixels.size());
    const double baseline = secondsPerCall([&] {
        std::memcpy(copy.data(), frame.pixels.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    });
    const auto start = std::chrono::steady_clock::now();
    std::int64_t calls = 0;
    for (auto _ : state) {
        converter.convert(frame, chunk);
        benchmark::DoNotOptimize(chunk);
        ++calls;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(calls);
    reportRatio(state, seconds, baseline, "xMemcpyOfFrame");
}
BENCHMARK(levelChoicePerFrame)->ArgName("diffuse")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same for a picture that must be scaled first (640 x 480 to 256 x 192).
void levelChoiceScaledFrame(benchmark::State& state) {
    const RgbaImage frame = wavesFrame(640, 480, 0.3);
    PictureToChunk converter({});
    ChunkImage chunk{};
    for (auto _ : state) {
        converter.convert(frame, chunk);
        benchmark::DoNotOptimize(chunk);
    }
}
BENCHMARK(levelChoiceScaledFrame)->Unit(benchmark::kMicrosecond);

constexpr int AnimationFrames = 1000;

// A 1000-frame 256 x 192 animation of 256 greys, written once per run.
const std::string& animationFile(const test::ScratchFolder& folder) {
    static const std::string path = [&folder] {
        test::GifPicture gif{256, 192, {}, {}};
        for (int i = 0; i < 256; ++i)
            gif.palette.insert(gif.palette.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
        for (int n = 0; n < AnimationFrames; ++n) {
            const RgbaImage frame = wavesFrame(256, 192, n * 0.05);
            test::GifFrame gifFrame{0, 0, 256, 192, {}, 0, -1, 4, false, {}};
            for (std::size_t i = 0; i < frame.pixels.size(); i += 4) gifFrame.indices.push_back(frame.pixels[i]);
            gif.frames.push_back(std::move(gifFrame));
        }
        const std::string file = folder / "animation.gif";
        test::writeBytes(file, test::encodeGif(gif));
        return file;
    }();
    return path;
}

void importAnimation(benchmark::State& state, const char* outputName) {
    static test::ScratchFolder folder;
    const std::string& input = animationFile(folder);
    std::ostringstream messages;
    cli::Diagnostics diagnostics(messages);
    cli::Arguments arguments;
    arguments.operands = {input, folder / outputName};
    for (auto _ : state) cli::runImport(arguments, diagnostics);
    if (diagnostics.anyFailed()) state.SkipWithError(messages.str().c_str());
    state.counters["frames"] = AnimationFrames;
}

void importAnimationToChunks(benchmark::State& state) { importAnimation(state, "animation.chk"); }
BENCHMARK(importAnimationToChunks)->Unit(benchmark::kMillisecond)->Iterations(3);

void importAnimationToGif(benchmark::State& state) { importAnimation(state, "previews.gif"); }
BENCHMARK(importAnimationToGif)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace blokaro::bench
