// JPEG through libjpeg: its defaults at quality 70, baseline not forced.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "export/raster_writers.h"
#include "export/safe_file.h"

namespace blokaro {

namespace {

constexpr int JpegQuality = 70;

// libjpeg's standard error manager, with a way back to the exporter.
struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void returnToExporter(j_common_ptr compressor) {
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(compressor->err)->jump, 1);
}

// Warnings would go to stderr; exports are silent.
void ignoreMessage(j_common_ptr) {}

// Kept free of C++ objects with destructors: an error longjmps back into
// this frame, past libjpeg's own frames only. The compressor and the trap
// live in the caller's frame, so their state is well defined after the jump.
bool compressRows(jpeg_compress_struct& compressor, JpegErrorTrap& trap, std::FILE* stream,
                  const std::uint8_t* pixels) {
    compressor.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = returnToExporter;
    trap.manager.output_message = ignoreMessage;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&compressor);
        return false;
    }
    jpeg_create_compress(&compressor);
    jpeg_stdio_dest(&compressor, stream);
    compressor.image_width = PreviewImage::Width;
    compressor.image_height = PreviewImage::Height;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, JpegQuality, FALSE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels + compressor.next_scanline * PreviewImage::RowBytes);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    // Flushes the destination and fails if the stream reports an error.
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    return true;
}

}  // namespace

Result<void> writeJpeg(const PreviewImage& preview, std::FILE* stream) {
    jpeg_compress_struct compressor{};
    JpegErrorTrap trap{};
    return writeOutcome(compressRows(compressor, trap, stream, preview.pixels.data()));
}

}  // namespace blokaro
