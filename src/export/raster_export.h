#pragma once
// The BMP, JPEG and PNG images of a preview, upright: the preview's top row is
// the image's top row.
#include <cstdio>
#include <optional>
#include <string>

#include "export/safe_file.h"
#include "render/preview_image.h"

namespace blokaro {

enum class RasterFormat { Bmp, Jpeg, Png };

// The format a file name asks for by its extension, in any case: bmp, jpg or
// jpeg, png; none for any other.
std::optional<RasterFormat> rasterFormatForName(const std::string& path);

// Writes the whole image onto an open stream; false on any failure detected.
[[nodiscard]] Result<void> writePreview(const PreviewImage& preview, RasterFormat format, std::FILE* stream);

// Saves the image through writeFileSafely: on failure no new or partial file is
// left and an existing file keeps its content. Silent: the result says why it failed.
Result<void> exportPreview(const PreviewImage& preview, const std::string& path, RasterFormat format);

}  // namespace blokaro
