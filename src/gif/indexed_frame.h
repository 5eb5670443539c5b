#pragma once
// One frame of an exported screen as palette indices, and how it is written.
#include <array>
#include <cstddef>
#include <cstdint>

#include "gif/gif_status.h"
#include "gif/gif_writer.h"
#include "model/screen.h"

namespace blokaro {

// 256 x 192 palette indices 0-15, pixel (x, y) at y x 256 + x.
using IndexedFrame = std::array<std::uint8_t, static_cast<std::size_t>(ScreenWidth) * ScreenHeight>;

// Phase 1 shows the flashing cells with ink and paper exchanged.
enum class FlashPhase : int { AsStored = 0, Exchanged = 1 };

inline constexpr std::uint16_t FlashDelay = 32;  // hundredths of a second per frame

// True when some attribute has its flash bit set.
bool hasFlashingCell(const ScreenImage& screen);

void fillIndexedFrame(const ScreenImage& screen, const LineOffsetTable& lines, FlashPhase phase, IndexedFrame& frame);

// The frame's pixel source; coordinates outside the screen read as index 0.
std::uint16_t indexedPixelAt(const IndexedFrame& frame, std::int16_t x, std::int16_t y);

// Fills the frame for the phase and writes it as one 256 x 192 frame at (0, 0);
// an animation's frames carry a control block with FlashDelay.
GifStatus buildIndexedFrame(GifWriter& writer, const ScreenImage& screen, const LineOffsetTable& lines,
                            FlashPhase phase, bool animated, IndexedFrame& frame);

}  // namespace blokaro
