/*
 * Supplies the export tests with known pictures, streams that fail on demand, and independent
 * decoders to check the output. The failing streams wrap a real descriptor in a stdio cookie whose
 * callbacks read and update the caller's FaultPlan. PNG goes through libpng's simplified reader.
 * JPEG goes through libjpeg with an error handler that jumps back, so a bad file becomes a false
 * result instead of ending the test program. Decoded and standard JPEG tables are copied by the
 * same template, so they can be compared directly.
 */
#include "export_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

#include "render/palette.h"

namespace blokaro::test {

std::string readText(const std::string& path) {
    const Bytes bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const std::string& path, const std::string& text) { writeBytes(path, Bytes(text.begin(), text.end())); }

namespace {

// The stdio cookie. It owns the descriptor, which faultyClose closes before deleting the cookie;
// the plan is borrowed.
struct FaultyStream {
    int fd;
    FaultPlan* plan;
};

ssize_t faultyWrite(void* cookie, const char* data, std::size_t size) {
    auto* stream = static_cast<FaultyStream*>(cookie);
    // The subtraction is unsigned and relies on accepted never passing acceptBytes, which the min
    // below ensures. With acceptBytes 5, a first write of 4096 bytes is cut to 5; any later call
    // finds room 0 and fails as a full disk would.
    const std::size_t room = stream->plan->acceptBytes - stream->plan->accepted;
    const std::size_t count = std::min(size, room);
    if (count == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(stream->fd, data, count);
    if (written > 0) {
        // Counts what the descriptor really took, not what was asked for, so a test can compare
        // accepted with its planned cut.
        stream->plan->accepted += static_cast<std::size_t>(written);
    }
    return written;
}

int faultyClose(void* cookie) {
    auto* stream = static_cast<FaultyStream*>(cookie);
    const bool closed = ::close(stream->fd) == 0;
    // Evaluated before the delete because it reads the plan through the cookie. The descriptor is
    // closed even when a failure is planned, so a simulated error leaks nothing.
    const bool fail = stream->plan->failOnClose || !closed;
    delete stream;
    if (fail) {
        errno = EIO;
        return -1;
    }
    return 0;
}

}  // namespace

// The plan is captured by reference and must outlive both the opener and every stream it makes.
StreamOpener faultyStreamOpener(FaultPlan& plan) {
    return [&plan](int fd) -> std::FILE* {
        auto* stream = new FaultyStream{fd, &plan};
        cookie_io_functions_t functions{};
        functions.write = faultyWrite;
        functions.close = faultyClose;
        std::FILE* file = ::fopencookie(stream, "wb", functions);
        // No stream exists to run faultyClose, so the cookie is deleted here; the descriptor stays
        // open and remains the caller's.
        if (file == nullptr) {
            delete stream;
        }
        return file;
    };
}

Bytes encodeInMemory(const PreviewImage& preview, RasterFormat format) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    Bytes bytes;
    if (memory == nullptr) {
        return bytes;
    }
    const bool ok = writePreview(preview, format, memory).ok();
    // The buffer and size are final only after a flush or close, so this comes before the copy.
    // The buffer is malloc memory that the stream leaves to us, hence the free on both outcomes.
    std::fclose(memory);
    if (ok) {
        bytes.assign(buffer, buffer + size);
    }
    std::free(buffer);
    return bytes;
}

// Red is x and green is y, so no two pixels are alike and a shifted or flipped image shows up.
// Blue mixes both: at (100, 50) it is 550 & 0xFF = 38.
PreviewImage gradientPreview() {
    PreviewImage preview;
    for (int y = 0; y < PreviewImage::Height; ++y) {
        for (int x = 0; x < PreviewImage::Width; ++x) {
            preview.set(x, y,
                        {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                         static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF)});
        }
    }
    return preview;
}

PreviewImage tiledPreview() {
    PreviewImage preview;
    for (int y = 0; y < PreviewImage::Height; ++y) {
        for (int x = 0; x < PreviewImage::Width; ++x) {
            // Neighbours differ by 1 across and 3 down, so touching tiles never share a colour
            // number. Pixel (64, 96) is in tile 2 + 9 = 11, which gives colour 3, bright.
            const int tile = (x / 32) + 3 * (y / 32);
            preview.set(x, y, displayPalette(tile % 8, (tile / 8) % 2 == 1));
        }
    }
    return preview;
}

DecodedImage decodePng(const Bytes& file) {
    DecodedImage decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        return decoded;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it. RGB gives three bytes a pixel, and
    // the row stride of 0 below packs the rows tightly.
    image.format = PNG_FORMAT_RGB;
    decoded.rgb.resize(PNG_IMAGE_SIZE(image));
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
    decoded.width = static_cast<int>(image.width);
    decoded.height = static_cast<int>(image.height);
    png_image_free(&image);
    return decoded;
}

namespace {

// The manager must stay the first member: libjpeg hands back only a pointer to it, and jumpBack
// casts that to the whole trap.
struct JpegTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegTrap*>(info->err)->jump, 1); }
void stayQuiet(j_common_ptr) {}

// Errors jump back to the trap's setjmp instead of exiting; messages are dropped.
jpeg_error_mgr* quietTrap(JpegTrap& trap) {
    // Fills in every default handler, so the two replacements have to follow it.
    jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
    manager->error_exit = jumpBack;
    manager->output_message = stayQuiet;
    return manager;
}

// The first 17 bytes are the counts by code length, with index 0 unused; the symbols start at 17.
// A missing table leaves out as it was.
void copyHuffman(const JHUFF_TBL* table, std::array<std::uint8_t, 17 + 256>& out) {
    if (table != nullptr) {
        std::copy(std::begin(table->bits), std::end(table->bits), out.begin());
        std::copy(std::begin(table->huffval), std::end(table->huffval), out.begin() + 17);
    }
}

// A template because the compress and decompress structs are unrelated types that share these
// member names. In huffman, slots 0 and 1 are DC and 2 and 3 are AC.
template <typename Info>
void copyTables(const Info& info, JpegTables& tables) {
    for (std::size_t t = 0; t < 2; ++t) {
        if (info.quant_tbl_ptrs[t] != nullptr) {
            std::copy(std::begin(info.quant_tbl_ptrs[t]->quantval), std::end(info.quant_tbl_ptrs[t]->quantval),
                      tables.quant[t].begin());
        }
        copyHuffman(info.dc_huff_tbl_ptrs[t], tables.huffman[t]);
        copyHuffman(info.ac_huff_tbl_ptrs[t], tables.huffman[2 + t]);
    }
    tables.extraQuantTable = info.quant_tbl_ptrs[2] != nullptr || info.quant_tbl_ptrs[3] != nullptr;
}

// No C++ object with a destructor lives in this frame across the jump.
bool decompressInto(const Bytes& file, DecodedJpeg& out) {
    // Zeroed so that the destroy call is valid even if creation itself jumps back before anything
    // is allocated.
    jpeg_decompress_struct info{};
    JpegTrap trap{};
    info.err = quietTrap(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    out.sawJfif = info.saw_JFIF_marker != 0;
    out.lumaSampling[0] = info.comp_info[0].h_samp_factor;
    out.lumaSampling[1] = info.comp_info[0].v_samp_factor;
    // A greyscale file has one component, so its chroma factors are reported as 0.
    out.chromaSampling[0] = info.num_components > 1 ? info.comp_info[1].h_samp_factor : 0;
    out.chromaSampling[1] = info.num_components > 1 ? info.comp_info[1].v_samp_factor : 0;
    copyTables(info, out.tables);
    // Reading the header picks a default output colour space, and starting decompression fixes it
    // along with the output size, so the override belongs between the two.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.image.width = static_cast<int>(info.output_width);
    out.image.height = static_cast<int>(info.output_height);
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 3;
    out.image.rgb.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        // The library advances output_scanline after each read, which both moves this pointer and
        // ends the loop.
        JSAMPROW row = out.image.rgb.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool computeStandardTables(int quality, JpegTables& out) {
    jpeg_compress_struct info{};
    JpegTrap trap{};
    info.err = quietTrap(trap);
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Chooses defaults from the input colour space, so that is set first. It also installs
    // quantisation tables of its own, so the requested quality has to come after. FALSE lets
    // entries exceed 255 at low qualities.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    copyTables(info, out);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

DecodedJpeg decodeJpeg(const Bytes& file) {
    DecodedJpeg decoded;
    // After a failure midway, decoded keeps whatever was filled in before the jump, so ok has to
    // be checked before the pixels are used.
    decoded.image.ok = decompressInto(file, decoded);
    return decoded;
}

JpegTables standardJpegTables(int quality) {
    JpegTables tables;
    computeStandardTables(quality, tables);
    return tables;
}

}  // namespace blokaro::test
