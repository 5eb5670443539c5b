#pragma once
// The two previews as pure functions of the pictures and their mode.
#include "model/chunk.h"
#include "model/screen.h"
#include "render/preview_image.h"

namespace blokaro {

enum class PictureMode { Color, BlackWhite };
enum class ChunkColorMode { Monochrome, FromAttributes };

// Rewrites all pixels. BlackWhite treats every attribute as 7: grey ink, black paper.
void renderScreenPreview(const ScreenImage& screen, PictureMode mode, PreviewImage& out);

// Rewrites all pixels with each chunk byte's 8 x 4 dither block, white on
// black or in the colours of the screen's attribute over it.
void renderChunkPreview(const ChunkImage& chunk, const ScreenImage& screen, ChunkColorMode mode, PreviewImage& out);

}  // namespace blokaro
