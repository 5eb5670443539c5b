#pragma once
// Screen to chunk picture: each cell's level is the ink count of its 4 x 4 block.
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

// How a full block (count 16) is stored in a 4-bit level.
enum class OverflowMode { ClampTo15, Subtract15 };

// Does nothing unless enabled ("Autoconvert from picture"); otherwise
// rewrites all 1536 chunk bytes from the screen's bitmap.
void convertScreenToChunk(const ScreenImage& screen, ChunkImage& chunk, bool enabled, OverflowMode mode);

}  // namespace blokaro
