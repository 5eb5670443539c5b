#pragma once
// Whole-picture edits, each byte on its own.
#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

void invertChunk(ChunkImage& chunk);      // level L becomes 15 - L
void swapChunkHalves(ChunkImage& chunk);  // the two cells of each byte trade places
void invertBitmap(ScreenImage& screen);   // ink and paper pixels flip; attributes stay
void swapInkPaper(ScreenImage& screen);   // ink and paper colours trade; bright and flash stay

}  // namespace blokaro
