#pragma once
// One encoder per image format, each writing a whole file onto an open stream.
#include <cstdio>

#include "render/preview_image.h"

namespace blokaro {

bool writeBmp(const PreviewImage& preview, std::FILE* stream);
bool writeJpeg(const PreviewImage& preview, std::FILE* stream);
bool writePng(const PreviewImage& preview, std::FILE* stream);

}  // namespace blokaro
