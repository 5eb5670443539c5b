// import: a 256 x 192 PNG decoded and turned into a chunk picture in process
// against libpng's own simple reader of the same file; the level choice alone
// against a memcpy of the frame; and a 1,000-frame 256 x 192 animation through
// the whole command, in process and as the blokaro-cli program, whose time
// and peak memory are reported, beside giflib decoding the same file.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "picture_encoders.h"
#include "process_watch.h"
#include "ratio.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

// A photo-like frame: smooth colour waves that move with phase.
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

// libpng's simplified API reading the same bytes into RGBA: the least any PNG import costs.
void libpngRead(const test::Bytes& png, std::vector<std::uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    png_image_free(&image);
}

// Goal: 1 ms at most, decoding included.
void importPngInProcess(benchmark::State& state) {
    const test::Bytes png = test::encodeRgbaPng(wavesFrame(256, 192, 0.3));
    PictureToChunk converter({});
    ChunkImage chunk{};
    std::vector<std::uint8_t> pixels;
    RatioTimer timer;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            const Result<void> outcome =
                decodeImageBytes(png.data(), png.size(), [&](const RgbaImage& frame) -> Result<void> {
                    converter.convert(frame, chunk);
                    return {};
                });
            benchmark::DoNotOptimize(outcome);
            benchmark::DoNotOptimize(chunk.data());
        });
        timer.timeBaseline([&] {
            libpngRead(png, pixels);
            benchmark::DoNotOptimize(pixels.data());
        });
    }
    timer.report(state, "import", "libpngRead");
    state.counters["pngBytes"] = static_cast<double>(png.size());
}
BENCHMARK(importPngInProcess)->Unit(benchmark::kMicrosecond);

// Tone, cell brightness, levels and diffusion of one decoded frame. Goal: 20 us at most.
void levelChoicePerFrame(benchmark::State& state) {
    const RgbaImage frame = wavesFrame(256, 192, 0.3);
    const auto dither = state.range(0) != 0 ? Dither::Diffuse : Dither::None;
    PictureToChunk converter({dither, false, Fit::Contain});
    ChunkImage chunk{};
    std::vector<std::uint8_t> copyArea(frame.pixels.size() + 4096);
    std::uint8_t* copy = samePageOffset(copyArea, frame.pixels.data());
    RatioTimer timer;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            converter.convert(frame, chunk);
            benchmark::DoNotOptimize(chunk.data());
        });
        timer.timeBaseline([&] {
            std::memcpy(copy, frame.pixels.data(), frame.pixels.size());
            benchmark::DoNotOptimize(copy);
        });
    }
    timer.report(state, "levels", "memcpyOfFrame");
}
BENCHMARK(levelChoicePerFrame)->ArgName("diffuse")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The levels and the diffusion alone, from the cells' brightness: the part of
// the level choice that comes after the tone.
void levelsFromBrightness(benchmark::State& state) {
    const RgbaImage frame = wavesFrame(256, 192, 0.3);
    CellBrightness cells{};
    BrightnessMeter().measure(frame, Fit::Contain, cells);
    const auto dither = state.range(0) != 0 ? Dither::Diffuse : Dither::None;
    ChunkImage chunk{};
    for (auto _ : state) {
        chooseLevels(cells, dither, false, chunk);
        benchmark::DoNotOptimize(chunk.data());
    }
}
BENCHMARK(levelsFromBrightness)->ArgName("diffuse")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The level choice with the options for animations and dark pictures, against
// the default's in the same run: the ordered pattern in place of the
// diffusion, and the gamma (one pow a cell). Goals: the ordered pattern no
// slower than the diffusion (ratio 1 at most), a gamma within 2 times the default.
void levelChoiceWithOptions(benchmark::State& state) {
    const RgbaImage frame = wavesFrame(256, 192, 0.3);
    ChunkingOptions options;
    if (state.range(0) != 0) options.dither = Dither::Ordered;
    if (state.range(1) != 0) options.tone.gamma = 2.2;
    PictureToChunk converter(options), defaults({});
    ChunkImage chunk{};
    RatioTimer timer;
    for (auto _ : state) {
        timer.timeCandidate([&] {
            converter.convert(frame, chunk);
            benchmark::DoNotOptimize(chunk.data());
        });
        timer.timeBaseline([&] {
            defaults.convert(frame, chunk);
            benchmark::DoNotOptimize(chunk.data());
        });
    }
    timer.report(state, "options", "defaults");
}
BENCHMARK(levelChoiceWithOptions)
    ->ArgNames({"ordered", "gamma"})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// An animation of a white square moving over a still 256 x 192 background:
// the share of the cells the square never touches whose level changes from
// one frame to the next, with the diffusion (the default) and with the
// ordered pattern, whose goal is 0 %. Reported as counters; the time is that
// of converting the frames both ways.
void stillBackgroundChanges(benchmark::State& state) {
    constexpr int Frames = 10;
    std::vector<RgbaImage> frames;
    for (int n = 0; n < Frames; ++n) {
        frames.push_back(wavesFrame(256, 192, 0.3));
        for (int y = 40; y < 72; ++y)
            for (int x = 20 + 16 * n; x < 52 + 16 * n; ++x) std::memset(frames.back().row(y) + 4 * x, 255, 4);
    }
    const auto touched = [](int cx, int cy) { return cy >= 10 && cy < 18 && cx >= 5 && cx < 13 + 4 * (Frames - 1); };
    const auto changedPercent = [&](Dither dither) {
        PictureToChunk converter({dither, false, Fit::Contain});
        ChunkImage before{}, now{};
        int changed = 0, compared = 0;
        for (int n = 0; n < Frames; ++n) {
            converter.convert(frames[static_cast<std::size_t>(n)], now);
            for (int cy = 0; cy < CellRows && n > 0; ++cy)
                for (int cx = 0; cx < CellColumns; ++cx) {
                    if (touched(cx, cy)) continue;
                    const std::size_t i = static_cast<std::size_t>(cy * 32 + cx / 2);
                    changed += ((now[i] ^ before[i]) >> (cx % 2 * 4) & 15) != 0 ? 1 : 0;
                    ++compared;
                }
            before = now;
        }
        return 100.0 * changed / compared;
    };
    double diffused = 0, ordered = 0;
    for (auto _ : state) {
        diffused = changedPercent(Dither::Diffuse);
        ordered = changedPercent(Dither::Ordered);
    }
    state.counters["diffuse_changed_percent"] = diffused;
    state.counters["ordered_changed_percent"] = ordered;
}
BENCHMARK(stillBackgroundChanges)->Unit(benchmark::kMillisecond);

// The same for a picture that must be scaled first (640 x 480 to 256 x 192).
void levelChoiceScaledFrame(benchmark::State& state) {
    const RgbaImage frame = wavesFrame(640, 480, 0.3);
    PictureToChunk converter({});
    ChunkImage chunk{};
    for (auto _ : state) {
        converter.convert(frame, chunk);
        benchmark::DoNotOptimize(chunk.data());
    }
}
BENCHMARK(levelChoiceScaledFrame)->Unit(benchmark::kMicrosecond);

constexpr int AnimationFrames = 1000;

test::ScratchFolder& animationFolder() {
    static test::ScratchFolder folder;
    return folder;
}

// A 1,000-frame 256 x 192 animation of 256 greys, written once per run.
const std::string& animationFile() {
    static const std::string path = [] {
        test::GifPicture gif{256, 192, {}, {}};
        for (int i = 0; i < 256; ++i)
            gif.palette.insert(gif.palette.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
        for (int n = 0; n < AnimationFrames; ++n) {
            const RgbaImage frame = wavesFrame(256, 192, n * 0.05);
            test::GifFrame gifFrame{0, 0, 256, 192, {}, 0, -1, 4, false, {}};
            for (std::size_t i = 0; i < frame.pixels.size(); i += 4) gifFrame.indices.push_back(frame.pixels[i]);
            gif.frames.push_back(std::move(gifFrame));
        }
        const std::string file = animationFolder() / "animation.gif";
        test::writeBytes(file, test::encodeGif(gif));
        return file;
    }();
    return path;
}

// giflib reading every line of every frame: the least any import of the animation costs.
double giflibDecodeSeconds(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return 0;
    std::vector<GifPixelType> line(static_cast<std::size_t>(gif->SWidth));
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(gif, &record) != GIF_ERROR && record != TERMINATE_RECORD_TYPE) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) break;
            for (int y = 0; y < gif->Image.Height; ++y)
                if (DGifGetLine(gif, line.data(), gif->Image.Width) == GIF_ERROR) break;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) break;
        }
    }
    DGifCloseFile(gif, &error);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Goal: under 2 s for the whole animation.
void importAnimationInProcess(benchmark::State& state, const char* outputName) {
    const std::string& input = animationFile();
    std::ostringstream messages;
    cli::Diagnostics diagnostics(messages);
    cli::Arguments arguments;
    arguments.operands = {input, animationFolder() / outputName};
    RatioTimer timer;
    for (auto _ : state) {
        timer.timeCandidate([&] { cli::runImport(arguments, diagnostics); });
        timer.timeBaseline([&] { benchmark::DoNotOptimize(giflibDecodeSeconds(input)); });
    }
    if (diagnostics.anyFailed()) state.SkipWithError(messages.str().c_str());
    timer.report(state, "import", "giflibDecode");
    state.counters["frames"] = AnimationFrames;
}

void importAnimationToChunks(benchmark::State& state) { importAnimationInProcess(state, "animation.chk"); }
BENCHMARK(importAnimationToChunks)->Unit(benchmark::kMillisecond)->Iterations(3);

void importAnimationToGif(benchmark::State& state) { importAnimationInProcess(state, "previews.gif"); }
BENCHMARK(importAnimationToGif)->Unit(benchmark::kMillisecond)->Iterations(3);

// Goals: under 2 s, and below 32 MiB of memory whatever the number of frames.
void importAnimationProgram(benchmark::State& state, const char* outputName) {
    const std::string& input = animationFile();
    const std::vector<std::string> command = {blokaroCli(), "import", input, animationFolder() / outputName};
    double seconds = 0, peakMiB = 0, baseline = 0;
    for (auto _ : state) {
        const ProcessRun run = runProcess(command);
        if (!run.ok) {
            state.SkipWithError(("could not run " + command.front() + " (set BLOKARO_CLI)").c_str());
            return;
        }
        seconds += run.seconds;
        peakMiB = std::max(peakMiB, run.peakMiB);
        baseline += giflibDecodeSeconds(input);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["seconds"] = seconds / runs;
    state.counters["peakMiB"] = peakMiB;
    state.counters["ratio"] = seconds / baseline;
    state.counters["frames"] = AnimationFrames;
}

void importAnimationProgramToChunks(benchmark::State& state) { importAnimationProgram(state, "program.chk"); }
BENCHMARK(importAnimationProgramToChunks)->Unit(benchmark::kMillisecond)->Iterations(3);

void importAnimationProgramToGif(benchmark::State& state) { importAnimationProgram(state, "program.gif"); }
BENCHMARK(importAnimationProgramToGif)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace blokaro::bench
