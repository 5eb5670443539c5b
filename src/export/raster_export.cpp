/*
 * Picks an encoder by format and runs it on a stream the caller opened or, through exportPreview,
 * on one that writeFileSafely opens and commits.
 */
#include "export/raster_export.h"

#include <cerrno>

#include "export/raster_writers.h"
#include "export/safe_file.h"
#include "file_system/picture_file_rules.h"

namespace blokaro {

std::optional<RasterFormat> rasterFormatForName(const std::string& path) {
    const std::string extension = lowerCase(extensionOf(path));
    if (extension == "bmp") return RasterFormat::Bmp;
    if (extension == "jpg" || extension == "jpeg") return RasterFormat::Jpeg;
    if (extension == "png") return RasterFormat::Png;
    return std::nullopt;
}

Result<void> writePreview(const PreviewImage& preview, RasterFormat format, std::FILE* stream) {
    switch (format) {
    case RasterFormat::Bmp:
        return writeBmp(preview, stream);
    case RasterFormat::Jpeg:
        return writeJpeg(preview, stream);
    case RasterFormat::Png:
        return writePng(preview, stream);
    }
    // Reached only by a value outside the enumerators, as each case returns.
    return Failure{Failed::Writing, EINVAL, {}};
}

Result<void> exportPreview(const PreviewImage& preview, const std::string& path, RasterFormat format) {
    // The preview is captured by reference, which holds because writeFileSafely runs the writer
    // before it returns.
    return writeFileSafely(path,
                           [&preview, format](std::FILE* stream) { return writePreview(preview, format, stream); });
}

}  // namespace blokaro
