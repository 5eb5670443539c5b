// JPEG through libjpeg-turbo: baseline and progressive, grey and colour
// (CMYK too), decoded straight to RGBA and passed on row by row. Any
// corrupt-data warning fails the picture, so a damaged file is never passed
// off as a picture. A progressive picture holds all its coefficients until
// the last scan: their memory is checked before they are allocated, and
// the blocks its scans decode are counted as they start.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "image/decoders.h"

namespace blokaro::decoding {

namespace {

constexpr std::size_t SourceBufferSize = 64 * 1024;

// Each scan of a progressive file is a pass over the blocks of its
// components: a small file of many scans would keep the decoder busy for
// minutes. A scan of few blocks still costs its set-up.
constexpr std::uint64_t ScanCharge = 4096;
// A coefficient block: 64 coefficients of 16 bits.
constexpr std::uint64_t BlockBytes = 128;
// libjpeg's own limit, a backstop: what the decoder allocates beyond the coefficients is small.
constexpr long MostLibraryMemory = static_cast<long>(MaxPictureMemory + (std::uint64_t{16} << 20));

// The standard error manager, with a way back to the decoder and its reason.
struct JpegTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
    bool ranOut;
    bool overBudget;  // reason says which budget
    int lastScan;
    std::uint64_t scanBlocks;
};

[[noreturn]] void stopOnError(j_common_ptr decompressor) {
    auto* trap = reinterpret_cast<JpegTrap*>(decompressor->err);
    trap->manager.format_message(decompressor, trap->reason);
    std::longjmp(trap->jump, 1);
}

void stopOnWarning(j_common_ptr decompressor, int level) {
    if (level < 0) stopOnError(decompressor);  // level -1 is a warning about the data; others are traces
}

// Called as the decoder goes, before each row of blocks and each marker:
// counts the blocks of every scan once its header is read, before its data.
// Nothing here has a destructor for the jump to skip.
void limitScans(j_common_ptr common) {
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(common);
    auto* trap = reinterpret_cast<JpegTrap*>(common->err);
    if (!decompressor->progressive_mode || decompressor->input_scan_number == trap->lastScan) return;
    trap->lastScan = decompressor->input_scan_number;
    std::uint64_t blocks = 0;
    for (int c = 0; c < decompressor->comps_in_scan; ++c) {
        const jpeg_component_info* component = decompressor->cur_comp_info[c];
        blocks += std::uint64_t{component->width_in_blocks} * component->height_in_blocks;
    }
    trap->scanBlocks += std::max(blocks, ScanCharge);
    if (trap->scanBlocks <= MaxScanBlocks) return;
    std::snprintf(trap->reason, sizeof trap->reason,
                  "progressive JPEG picture of %u x %u pixels whose scans decode more than %llu blocks in all",
                  decompressor->image_width, decompressor->image_height,
                  static_cast<unsigned long long>(MaxScanBlocks));
    trap->overBudget = true;
    std::longjmp(trap->jump, 1);
}

// A source manager over a ByteInput; the end of the input is an error here,
// where libjpeg's own sources would invent an end-of-image marker.
struct JpegSource {
    jpeg_source_mgr manager;
    ByteInput* input;
    JOCTET* buffer;
};

void startSource(j_decompress_ptr) {}

boolean fillBuffer(j_decompress_ptr decompressor) {
    auto* source = reinterpret_cast<JpegSource*>(decompressor->src);
    const std::size_t got = source->input->read(source->buffer, SourceBufferSize);
    if (got == 0) {
        reinterpret_cast<JpegTrap*>(decompressor->err)->ranOut = true;
        ERREXIT(decompressor, JERR_INPUT_EOF);
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = got;
    return TRUE;
}

void skipData(j_decompress_ptr decompressor, long count) {
    auto* source = reinterpret_cast<JpegSource*>(decompressor->src);
    while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        fillBuffer(decompressor);
    }
    if (count > 0) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void endSource(j_decompress_ptr) {}

// CMYK as browsers show it: Adobe's files store the inks inverted, so a
// channel is c x k / 255; without Adobe's marker the inks are stored plain.
void cmykToRgba(std::uint8_t* pixel, int width, bool inverted) {
    for (int x = 0; x < width; ++x, pixel += 4) {
        const int k = inverted ? pixel[3] : 255 - pixel[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? pixel[c] : 255 - pixel[c];
            pixel[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
        pixel[3] = 0xFF;
    }
}

// Owns the decompressor; jpeg_destroy_decompress is safe on one never created.
struct Decompressor {
    jpeg_decompress_struct state{};
    JpegTrap trap{};
    JpegSource source{};
    jpeg_progress_mgr progress{};
    bool created = false;
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&state);
    }
};

// These two hold no C++ objects with destructors: an error longjmps back
// here, past libjpeg's own frames only.
[[nodiscard]] bool readHeader(Decompressor& d) {
    if (setjmp(d.trap.jump) != 0) return false;
    jpeg_create_decompress(&d.state);
    d.created = true;
    d.state.src = &d.source.manager;
    d.progress.progress_monitor = limitScans;
    d.state.progress = &d.progress;
    d.state.mem->max_memory_to_use = MostLibraryMemory;
    jpeg_read_header(&d.state, TRUE);
    const bool cmyk = d.state.jpeg_color_space == JCS_CMYK || d.state.jpeg_color_space == JCS_YCCK;
    d.state.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    return true;
}

// A progressive picture reads all its scans here, into the coefficients.
[[nodiscard]] bool start(Decompressor& d) {
    if (setjmp(d.trap.jump) != 0) return false;
    jpeg_start_decompress(&d.state);
    if (d.state.output_components != 4) ERREXIT(&d.state, JERR_CONVERSION_NOTIMPL);
    return true;
}

[[nodiscard]] bool readRow(Decompressor& d, JSAMPROW row) {
    if (setjmp(d.trap.jump) != 0) return false;
    jpeg_read_scanlines(&d.state, &row, 1);
    return true;
}

[[nodiscard]] bool finish(Decompressor& d) {
    if (setjmp(d.trap.jump) != 0) return false;
    jpeg_finish_decompress(&d.state);
    return true;
}

// The coefficients of every component, as libjpeg keeps them for a
// picture of several scans: whole rows of blocks of each component's
// sampling (the header has set the components' sizes in blocks).
std::uint64_t coefficientBytes(const jpeg_decompress_struct& state) {
    std::uint64_t blocks = 0;
    for (int c = 0; c < state.num_components; ++c) {
        const jpeg_component_info& component = state.comp_info[c];
        const auto roundUp = [](std::uint64_t value, int step) {
            const auto unit = static_cast<std::uint64_t>(std::max(step, 1));
            return (value + unit - 1) / unit * unit;
        };
        blocks += roundUp(component.width_in_blocks, component.h_samp_factor) *
                  roundUp(component.height_in_blocks, component.v_samp_factor);
    }
    return blocks * BlockBytes;
}

}  // namespace

Result<void> decodeJpeg(ByteInput& input, PictureSink& sink) {
    Decompressor d;
    std::vector<JOCTET> buffer(SourceBufferSize);
    d.state.err = jpeg_std_error(&d.trap.manager);
    d.trap.manager.error_exit = stopOnError;
    d.trap.manager.emit_message = stopOnWarning;
    d.source.manager.init_source = startSource;
    d.source.manager.fill_input_buffer = fillBuffer;
    d.source.manager.skip_input_data = skipData;
    d.source.manager.resync_to_restart = jpeg_resync_to_restart;
    d.source.manager.term_source = endSource;
    d.source.input = &input;
    d.source.buffer = buffer.data();

    auto failure = [&d] {
        if (d.trap.overBudget) return refused(d.trap.reason);
        return d.trap.ranOut ? truncated(ImageKind::Jpeg) : damaged(ImageKind::Jpeg, d.trap.reason);
    };
    if (!readHeader(d)) return failure();
    const long long width = d.state.image_width;
    const long long height = d.state.image_height;
    if (!sizeAllowed(width, height)) return tooLarge(width, height);
    if (!pixelsAllowed(width, height)) return tooManyPixels(width, height);
    if (jpeg_has_multiple_scans(&d.state)) {
        const std::uint64_t bytes = coefficientBytes(d.state);
        if (bytes > MaxPictureMemory)
            return tooMuchMemory(
                d.state.progressive_mode ? "progressive JPEG picture" : "JPEG picture of several scans", width, height,
                bytes);
    }
    if (!start(d)) return failure();
    if (d.state.output_width != d.state.image_width || d.state.output_height != d.state.image_height)
        return damaged(ImageKind::Jpeg, "unexpected output size");
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    if (Result<void> started = sink.startPicture(static_cast<int>(width), static_cast<int>(height), RowOrder::TopDown);
        !started)
        return started;
    while (d.state.output_scanline < d.state.output_height) {
        if (!readRow(d, row.data())) return failure();
        if (d.state.out_color_space == JCS_CMYK)
            cmykToRgba(row.data(), static_cast<int>(width), d.state.saw_Adobe_marker);
        sink.takeRow(row.data());
    }
    if (!finish(d)) return failure();
    return sink.finishPicture();
}

}  // namespace blokaro::decoding
