#pragma once
// Whole-picture edits, each byte on its own.
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

void invertChunk(ChunkImage& chunk);      // level L becomes 15 - L
void swapChunkHalves(ChunkImage& chunk);  // the two cells of each byte trade places
void invertBitmap(ScreenImage& screen);   // ink and paper pixels flip; attributes stay
void swapInkPaper(ScreenImage& screen);   // ink and paper colours trade; bright and flash stay

// "Invert data and attributes": the bitmap, then ink and paper, so every
// pixel keeps its colour while the conversion sees the inverted bitmap.
void invertDataAndAttributes(ScreenImage& screen);

// Re-orients every cell so that its ink is the brighter colour (colour
// numbers run from black 0 to white 7) without changing what it looks like:
// a cell whose paper is brighter trades ink and paper and inverts its pixels,
// a cell of one colour loses its pixels. The conversion counts ink pixels, so
// afterwards the chunk picture follows brightness.
void optimizeScreen(ScreenImage& screen);

}  // namespace blokaro
