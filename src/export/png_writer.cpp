// PNG through libpng: RGB, no row filter, zlib level 9, IHDR, IDAT and IEND only.
#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "export/raster_writers.h"
#include "export/safe_file.h"

namespace blokaro {

namespace {

constexpr int PngCompressionLevel = 9;

// libpng would print the message before jumping; exports are silent.
[[noreturn]] void returnToExporter(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: an error longjmps back into
// this frame, past libpng's own frames only.
bool writeRows(std::FILE* stream, const std::uint8_t* pixels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, returnToExporter, ignoreWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, stream);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, PngCompressionLevel);
    png_set_IHDR(png, info, PreviewImage::Width, PreviewImage::Height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < PreviewImage::Height; ++y) {
        png_write_row(png, pixels + static_cast<std::size_t>(y) * PreviewImage::RowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Result<void> writePng(const PreviewImage& preview, std::FILE* stream) {
    return writeOutcome(writeRows(stream, preview.pixels.data()));
}

}  // namespace blokaro
