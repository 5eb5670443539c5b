#pragma once
// Screens made up for the benchmarks.
#include <cstddef>
#include <string>
#include <vector>

#include "model/screen.h"
#include "scratch_folder.h"

namespace blokaro::bench {

// count different screens: dithered gradients under noise, every colour and
// brightness; with flashing, a few cells of each have the flash bit set.
// With BLOKARO_BENCH_SCREENS naming a folder, every .scr file in it instead,
// at least count of them (one cell of each made to flash with flashing).
std::vector<ScreenImage> generatedScreens(std::size_t count, bool flashing);

inline constexpr std::size_t ScreenCount = 16;

// Writes screen i as "i.scr" in the folder, for the steps that start from a file.
void writeScreenFiles(const std::vector<ScreenImage>& screens, const test::ScratchFolder& folder);

// The file writeScreenFiles made for the n-th use, round the screens.
inline std::string screenFileFor(const test::ScratchFolder& folder, std::size_t n) {
    return folder / (std::to_string(n % ScreenCount) + ".scr");
}

}  // namespace blokaro::bench
