#pragma once
// One encoder per image format, each writing a whole file onto an open stream.
#include <cstdio>

#include "render/preview_image.h"

namespace blokaro {

[[nodiscard]] bool writeBmp(const PreviewImage& preview, std::FILE* stream);
[[nodiscard]] bool writeJpeg(const PreviewImage& preview, std::FILE* stream);
[[nodiscard]] bool writePng(const PreviewImage& preview, std::FILE* stream);

}  // namespace blokaro
