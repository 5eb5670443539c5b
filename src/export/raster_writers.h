#pragma once
// One encoder per image format, each writing a whole file onto an open stream.
#include <cstdio>

#include "render/preview_image.h"
#include "result/result.h"

namespace blokaro {

// Each fails as a Writing with the stream's errno.
[[nodiscard]] Result<void> writeBmp(const PreviewImage& preview, std::FILE* stream);
[[nodiscard]] Result<void> writeJpeg(const PreviewImage& preview, std::FILE* stream);
[[nodiscard]] Result<void> writePng(const PreviewImage& preview, std::FILE* stream);

}  // namespace blokaro
