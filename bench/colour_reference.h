#pragma once
// The plain reference a colour screen is measured against, as the
// converters users have work: the whole picture dithered by Floyd-Steinberg
// to the fifteen preview colours in sRGB, then per cell the BRIGHT bit of
// the majority of its pixels, the two most frequent colours (at that
// brightness) and each pixel the nearer of them in sRGB.
#include "colour/linear_frame.h"
#include "model/screen.h"

namespace blokaro::bench {

void referenceScreen(const LinearFrame& source, ScreenImage& screen);

}  // namespace blokaro::bench
