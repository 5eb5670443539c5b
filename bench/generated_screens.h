#pragma once
// Screens made up for the benchmarks.
#include <cstddef>
#include <vector>

#include "model/screen.h"

namespace blokaro::bench {

// count different screens: dithered gradients under noise, every colour and
// brightness; with flashing, a few cells of each have the flash bit set.
std::vector<ScreenImage> generatedScreens(std::size_t count, bool flashing);

inline constexpr std::size_t ScreenCount = 16;

}  // namespace blokaro::bench
