// import --as=screen: the colour error of photographs against the plain
// reference (colour_reference.h), the time a frame takes against the
// reference's in the same run, and a 1,000-frame animation through the
// blokaro-cli program. The photographs are the nature pictures of Debian's
// mate-backgrounds package, read where the package installs them
// (BLOKARO_BENCH_PHOTOS names another folder of JPEG or PNG files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "colour/colour_error.h"
#include "colour/screen_converter.h"
#include "colour_reference.h"
#include "image/image_decoder.h"
#include "picture_encoders.h"
#include "process_watch.h"
#include "ratio.h"
#include "render/renderers.h"
#include "scratch_folder.h"

namespace blokaro::bench {
namespace {

// A variable that is set wins even when it is empty. The package's folder is the fallback for an
// unset one.
std::string photoFolder() {
    if (const char* given = std::getenv("BLOKARO_BENCH_PHOTOS")) return given;
    return "/usr/share/backgrounds/mate/nature";
}

struct Photo {
    std::string name;
    LinearFrame source;  // scaled to cover the screen
};

// The list is loaded once, at the first call, and does not change afterwards, so an index into it
// stays valid for the whole run. A folder that cannot be opened sets the error code instead of
// throwing and leaves the list empty, which is why callers test for that before they take
// photos()[0] or a remainder by the size.
const std::vector<Photo>& photos() {
    static const std::vector<Photo> list = [] {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(photoFolder(), error))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        // Directory order is unspecified. Sorting keeps the benchmark order, and the picture that
        // photos()[0] stands for, the same from run to run.
        std::sort(files.begin(), files.end());
        std::vector<Photo> loaded;
        LinearScaler scaler;
        for (const std::string& file : files) {
            Photo photo{std::filesystem::path(file).stem().string(), {}};
            // The callback ends the decoding by returning a failure, so the decoder's result
            // cannot tell a good file from a bad one. This flag does.
            bool scaled = false;
            // Stopped after the first frame, which is enough.
            static_cast<void>(decodeImageFile(file, [&](const RgbaImage& frame) -> Result<void> {
                scaler.scale(frame, Fit::Cover, photo.source);
                scaled = true;
                return Failure{};
            }));
            // A file that gave no frame is left out without a message, so the folder may hold
            // other kinds of file.
            if (scaled) loaded.push_back(std::move(photo));
        }
        return loaded;
    }();
    return list;
}

// The screen is rendered back to preview pixels first, so that the error is taken between two
// pictures and includes what the cell format itself loses.
ColourError errorOf(const LinearFrame& source, const ScreenImage& screen) {
    auto preview = std::make_unique<PreviewImage>();
    renderScreenPreview(screen, PictureMode::Color, *preview);
    return meanColourError(source, *preview);
}

// The errors of one photograph converted four ways: by referenceScreen, and by ScreenConverter
// with the dither method of the same name.
struct PhotoErrors {
    ColourError reference, diffuse, none, ordered;
};

// All four conversions write to the same screen, so each error must be taken before the next
// conversion overwrites it.
PhotoErrors errorsOf(const LinearFrame& source) {
    PhotoErrors e;
    ScreenImage screen{};
    referenceScreen(source, screen);
    e.reference = errorOf(source, screen);
    ScreenConverter(ScreenDither::Diffuse).convert(source, screen);
    e.diffuse = errorOf(source, screen);
    ScreenConverter(ScreenDither::None).convert(source, screen);
    e.none = errorOf(source, screen);
    ScreenConverter(ScreenDither::Ordered).convert(source, screen);
    e.ordered = errorOf(source, screen);
    return e;
}

// Goals: diffuse's blurred error at most 0.70 of the reference's, none's
// plain error at most 0.80 of it.
void setErrorCounters(benchmark::State& state, const PhotoErrors& e) {
    // Methods that dither are compared by the blurred error, since dithering gives up accuracy in
    // single pixels to get the average of an area right. Without dithering, the plain error is the
    // one compared. A ratio below 1 beats the reference: a blurred error of 2.1 against 3.0 gives
    // 0.7.
    state.counters["refBlurred"] = e.reference.blurred;
    state.counters["refPlain"] = e.reference.plain;
    state.counters["diffuseBlurred"] = e.diffuse.blurred;
    state.counters["diffuseRatio"] = e.diffuse.blurred / e.reference.blurred;
    state.counters["nonePlain"] = e.none.plain;
    state.counters["noneRatio"] = e.none.plain / e.reference.plain;
    state.counters["orderedBlurred"] = e.ordered.blurred;
    state.counters["orderedRatio"] = e.ordered.blurred / e.reference.blurred;
}

// The index was fixed at registration and must be below photos().size().
void photoError(benchmark::State& state, std::size_t index) {
    PhotoErrors e;
    for (auto _ : state) e = errorsOf(photos()[index].source);
    setErrorCounters(state, e);
}

// The mean of every photograph's errors.
void allPhotosError(benchmark::State& state) {
    if (photos().size() < 8) {
        state.SkipWithError(
            ("fewer than 8 photographs in " + photoFolder() + " (scripts/install-deps installs mate-backgrounds)")
                .c_str());
        return;
    }
    PhotoErrors sum;
    for (auto _ : state) {
        // Cleared in each iteration, so that a higher iteration count would not add the same
        // photographs twice.
        sum = {};
        for (const Photo& photo : photos()) {
            const PhotoErrors e = errorsOf(photo.source);
            // The pairs hold pointers, so copying a pair into the structured binding still lets
            // the additions reach the fields of sum.
            for (auto [to, from] : {std::pair{&sum.reference, &e.reference}, std::pair{&sum.diffuse, &e.diffuse},
                                    std::pair{&sum.none, &e.none}, std::pair{&sum.ordered, &e.ordered}}) {
                to->blurred += from->blurred;
                to->plain += from->plain;
            }
        }
    }
    setErrorCounters(state, sum);  // the ratios of the sums are those of the means
    state.counters["photos"] = static_cast<double>(photos().size());
}

// The names depend on the photographs found, so these benchmarks are registered by code that runs
// while the program's globals are initialised. As a result the photographs are loaded at program
// start, even when a filter selects none of these benchmarks. The lambda captures i by value
// because it runs long after the loop has ended.
const bool registered = [] {
    for (std::size_t i = 0; i < photos().size(); ++i)
        benchmark::RegisterBenchmark(("colourError/" + photos()[i].name).c_str(),
                                     [i](benchmark::State& state) { photoError(state, i); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("colourError/allPhotos", allPhotosError)->Iterations(1)->Unit(benchmark::kMillisecond);
    return true;
}();

// One frame's conversion against the reference converter's. Goals: 50 ms
// with diffusion, 10 ms with none or ordered.
void colourScreenPerFrame(benchmark::State& state) {
    // Without this test an empty list would make the remainder below a division by zero.
    if (photos().empty()) {
        state.SkipWithError(("no photographs in " + photoFolder()).c_str());
        return;
    }
    const auto dither = static_cast<ScreenDither>(state.range(0));
    // Built once outside the loop, so its construction is not part of the time per frame.
    ScreenConverter converter(dither);
    ScreenImage screen{}, reference{};
    RatioTimer timer;
    std::size_t n = 0;
    for (auto _ : state) {
        // The photographs are taken in turn, and both converters get the same one within an
        // iteration. With 10 photographs, the eleventh iteration has n = 10 and starts again at
        // index 0.
        const LinearFrame& source = photos()[n++ % photos().size()].source;
        timer.timeCandidate([&] {
            converter.convert(source, screen);
            // Keeps the compiler from dropping a conversion whose result is not otherwise read.
            benchmark::DoNotOptimize(screen.data());
        });
        timer.timeBaseline([&] {
            referenceScreen(source, reference);
            benchmark::DoNotOptimize(reference.data());
        });
    }
    timer.report(state, "screen", "reference");
}
BENCHMARK(colourScreenPerFrame)
    ->ArgName("dither")
    ->Apply([](benchmark::internal::Benchmark* run) {
        // Benchmark arguments are integers, so the enum travels as its number and is cast back
        // from state.range(0). A method added to screenDitherMethods() gets its own run without a
        // change here.
        for (const ScreenDitherMethod& method : screenDitherMethods()) run->Arg(static_cast<int>(method.dither));
    })
    ->Unit(benchmark::kMillisecond);

constexpr int AnimationFrames = 1000;

// One folder for the whole run, created at first use. It holds both the generated animation and
// the program's output.
test::ScratchFolder& animationFolder() {
    static test::ScratchFolder folder;
    return folder;
}

// The 6 x 7 x 6 colour cube of 252 entries (padded to 256).
std::vector<std::uint8_t> cubePalette() {
    // Blue changes fastest, then green, then red, so entry r, g, b lies at (r * 7 + g) * 6 + b.
    // cubeIndex relies on this order, and the two must change together.
    std::vector<std::uint8_t> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                palette.insert(palette.end(),
                               {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 255 / 6),
                                static_cast<std::uint8_t>(b * 51)});
    // The four added entries are black and unused, since cubeIndex gives 251 at most.
    palette.resize(256 * 3, 0);
    return palette;
}

// Finds the nearest palette entry by rounding each channel separately in sRGB. A linear grey of
// 0.5 is about 0.735 in sRGB: times 5 it rounds to 4, times 6 also to 4, so the index is (4 * 7 +
// 4) * 6 + 4 = 196, the entry 204, 170, 204.
std::uint8_t cubeIndex(const Linear& c) {
    auto level = [](float linear, int steps) {
        // A value above 1 would otherwise round to a level past the end of its channel and spill
        // into the next one.
        const double s = std::clamp(static_cast<double>(linear), 0.0, 1.0);
        const double srgb = s <= 0.0031308 ? 12.92 * s : 1.055 * std::pow(s, 1 / 2.4) - 0.055;
        return static_cast<int>(std::lround(srgb * steps));
    };
    return static_cast<std::uint8_t>((level(c.r, 5) * 7 + level(c.g, 6)) * 6 + level(c.b, 5));
}

// A photograph in the cube's colours with a 24 x 24 square crossing it, one
// pixel a frame: every cell the square neither covers nor left is unchanged.
const std::string& animationFile() {
    // Needs at least one photograph, so callers must test photos() first. The file is encoded at
    // the first call and reused after that.
    static const std::string path = [] {
        test::GifPicture gif{256, 192, cubePalette(), {}};
        std::vector<std::uint8_t> background(static_cast<std::size_t>(256) * 192);
        for (std::size_t i = 0; i < background.size(); ++i) background[i] = cubeIndex(photos()[0].source.pixels[i]);
        for (int n = 0; n < AnimationFrames; ++n) {
            test::GifFrame frame{0, 0, 256, 192, background, 0, -1, 4, false, {}};
            // 232 is 256 - 24 and 168 is 192 - 24, so the square stays inside the picture. It
            // moves right one pixel a frame and down one pixel every four frames: frame 232 is
            // back at left 0, with top 58.
            const int left = n % 232, top = (n / 4) % 168;
            // Index 251 is the last entry of the cube, white.
            for (int y = top; y < top + 24; ++y)
                for (int x = left; x < left + 24; ++x) frame.indices[static_cast<std::size_t>(y * 256 + x)] = 251;
            gif.frames.push_back(std::move(frame));
        }
        const std::string file = animationFolder() / "animation.gif";
        test::writeBytes(file, test::encodeGif(gif));
        return file;
    }();
    return path;
}

// Goals: under 30 s and below 64 MiB for the 1,000 frames.
void colourAnimationProgram(benchmark::State& state, const char* dither) {
    if (photos().empty()) {
        state.SkipWithError(("no photographs in " + photoFolder()).c_str());
        return;
    }
    // --force: the GIF of the run before is a picture that import would refuse to replace.
    const std::vector<std::string> command = {blokaroCli(),
                                              "import",
                                              "--as=screen",
                                              "--force",
                                              std::string("--dither=") + dither,
                                              animationFile(),
                                              animationFolder() / "screens.gif"};
    double seconds = 0, peakMiB = 0;
    // The file was already made when the command was put together, so encoding it is not measured.
    // The time is that of the child process, averaged over the runs, while for memory the highest
    // peak counts.
    for (auto _ : state) {
        const ProcessRun run = runProcess(command);
        if (!run.ok) {
            state.SkipWithError(("could not run " + command.front() + " (set BLOKARO_CLI)").c_str());
            return;
        }
        seconds += run.seconds;
        peakMiB = std::max(peakMiB, run.peakMiB);
    }
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["peakMiB"] = peakMiB;
    state.counters["frames"] = AnimationFrames;
}
// Each wrapper fixes the dither option, which gives the two methods benchmarks of their own.
void colourAnimationDiffuse(benchmark::State& state) { colourAnimationProgram(state, "diffuse"); }
BENCHMARK(colourAnimationDiffuse)->Unit(benchmark::kMillisecond)->Iterations(1);
void colourAnimationOrdered(benchmark::State& state) { colourAnimationProgram(state, "ordered"); }
BENCHMARK(colourAnimationOrdered)->Unit(benchmark::kMillisecond)->Iterations(1);

// With the ordered pattern, the share of cells whose 8 x 8 block did not
// change from the frame before but whose bytes did. Goal: 0.
void orderedAnimationChangedCells(benchmark::State& state) {
    if (photos().empty()) {
        state.SkipWithError(("no photographs in " + photoFolder()).c_str());
        return;
    }
    ScreenConverter converter(ScreenDither::Ordered);
    LinearFrame frame = photos()[0].source, before = frame;
    ScreenImage screen{}, previous{};
    std::size_t unchanged = 0, changed = 0;
    for (auto _ : state) {
        for (int n = 0; n < 200; ++n) {
            // Starting from the photograph again removes the previous square, so only pixels it
            // covered or covers now can differ from the frame before.
            frame = photos()[0].source;
            for (int y = (n / 4) % 168; y < (n / 4) % 168 + 24; ++y)
                for (int x = n % 232; x < n % 232 + 24; ++x) frame.at(x, y) = {1, 1, 0};
            converter.convert(frame, screen);
            // The first frame has no predecessor. At n = 1 the square has moved from column 0 to
            // 1, so only pixel columns 0 and 24 can differ: at most 6 of the 768 cells are passed
            // over.
            if (n > 0)
                for (int row = 0; row < 24; ++row)
                    for (int column = 0; column < 32; ++column) {
                        bool same = true;
                        for (int y = 0; y < 8; ++y)
                            for (int x = 0; x < 8; ++x) {
                                const Linear& a = frame.at(column * 8 + x, row * 8 + y);
                                const Linear& b = before.at(column * 8 + x, row * 8 + y);
                                // Exact comparison of floats works here, because unchanged pixels
                                // are copies of the same photograph or the same constant.
                                same = same && a.r == b.r && a.g == b.g && a.b == b.b;
                            }
                        if (!same) continue;
                        ++unchanged;
                        // A cell is nine bytes, its attribute and one bitmap byte on each of eight
                        // lines. A difference in one of them counts the cell as changed.
                        bool bytesSame = screen[attributeOffset(row, column)] == previous[attributeOffset(row, column)];
                        for (int y = 0; y < 8; ++y)
                            bytesSame =
                                bytesSame && screen[lineOffset(row * 8 + y) + static_cast<std::size_t>(column)] ==
                                                 previous[lineOffset(row * 8 + y) + static_cast<std::size_t>(column)];
                        if (!bytesSame) ++changed;
                    }
            // Must follow the comparison, which still needs the frame and screen before this one.
            previous = screen;
            before = frame;
        }
    }
    state.counters["unchangedCells"] = static_cast<double>(unchanged);
    state.counters["changedPercent"] =
        unchanged ? 100.0 * static_cast<double>(changed) / static_cast<double>(unchanged) : 0;
}
BENCHMARK(orderedAnimationChangedCells)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace blokaro::bench
