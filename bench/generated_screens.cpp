/*
 * Supplies the input screens of the benchmarks, either made up from a fixed random seed or read
 * from a folder named in the environment, and writes them out as numbered files. Both sources give
 * the same screens on each run, so figures can be compared between runs. Trouble with the named
 * folder ends the program, while a file that cannot be written throws.
 */
#include "generated_screens.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "export/safe_file.h"
#include "file_system/file_prefix.h"

namespace blokaro::bench {

namespace {

// Every .scr file of the folder (any case of the extension), in name order,
// round and round up to count. A folder without any ends the run: figures of
// made-up screens under the folder's name would mislead.
std::vector<ScreenImage> screensFrom(const std::filesystem::path& folder, std::size_t count, bool flashing) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error code form of increment is used so that a failure part way ends the loop instead of
    // throwing. Files found up to then are kept.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string extension = entry->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry->is_regular_file() && extension == ".scr") files.push_back(entry->path());
    }
    if (files.empty()) {
        std::fprintf(stderr, "BLOKARO_BENCH_SCREENS: no .scr files in %s%s%s\n", folder.c_str(), error ? ": " : "",
                     error ? error.message().c_str() : "");
        std::exit(2);
    }
    // Directory order is unspecified, and the position in this list decides which screen a
    // benchmark uses when.
    std::sort(files.begin(), files.end());
    std::vector<ScreenImage> screens;
    // With 3 files and a count of 16, the files repeat as 0, 1, 2, 0 and so on. With 20 files, all
    // 20 are returned.
    for (std::size_t n = 0; n < std::max(count, files.size()); ++n) {
        ScreenImage screen = newScreenImage();
        if (!readFilePrefix(files[n % files.size()].string(), screen.data(), screen.size())) {
            std::fprintf(stderr, "BLOKARO_BENCH_SCREENS: cannot read %s\n", files[n % files.size()].c_str());
            std::exit(2);
        }
        // The remainder is taken before the addition, so the index stays within the attributes.
        // The step of 37 puts the flashing cell somewhere else on successive screens: 0, 37, 74.
        if (flashing) screen[ScreenBitmapSize + n * 37 % ScreenAttributeCount] |= 0x80;
        screens.push_back(screen);
    }
    return screens;
}

}  // namespace

std::vector<ScreenImage> generatedScreens(std::size_t count, bool flashing) {
    // An empty variable counts as unset.
    if (const char* folder = std::getenv("BLOKARO_BENCH_SCREENS"); folder != nullptr && *folder != '\0')
        return screensFrom(folder, count, flashing);
    // The standard fixes this generator's sequence, so the order of the draws below is part of the
    // result. With flashing, the extra draws after the first screen also change the noise and
    // colours of the later ones.
    std::mt19937 random(20240601);
    std::vector<ScreenImage> screens(count, newScreenImage());
    for (std::size_t n = 0; n < count; ++n) {
        ScreenImage& screen = screens[n];
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int c = 0; c < 32; ++c) {
                // A diagonal gradient, thresholded against an ordered pattern, with some noise on top.
                const unsigned level = (static_cast<unsigned>(c * 8 + y + static_cast<int>(n) * 13) & 0xFF);
                std::uint8_t byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const unsigned threshold = ((bit * 5 + y * 3) & 15) * 16;
                    if (level > threshold) byte |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                if (random() % 8 == 0) byte ^= static_cast<std::uint8_t>(random());
                screen[lineOffset(y) + static_cast<std::size_t>(c)] = byte;
            }
        }
        // The mask leaves the flash bit clear, so no cell flashes unless the step below sets it.
        for (std::size_t i = 0; i < ScreenAttributeCount; ++i)
            screen[ScreenBitmapSize + i] = static_cast<std::uint8_t>(random() & 0x7F);
        // The same cell may be drawn twice, so 24 is the most that flash.
        if (flashing)
            for (int k = 0; k < 24; ++k) screen[ScreenBitmapSize + random() % ScreenAttributeCount] |= 0x80;
    }
    return screens;
}

// screenFileFor goes round the first ScreenCount files, so callers that use it must pass at least
// that many screens.
void writeScreenFiles(const std::vector<ScreenImage>& screens, const test::ScratchFolder& folder) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const std::string path = folder / (std::to_string(i) + ".scr");
        // A missing input would make every later figure meaningless.
        if (!writeWholeFile(path, screens[i].data(), screens[i].size()))
            throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace blokaro::bench
