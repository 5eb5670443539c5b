// JPEG through libjpeg-turbo: baseline and progressive, grey and colour
// (CMYK too), decoded straight to RGBA. Any corrupt-data warning fails the picture, so
// a damaged file is never passed off as a picture.
#include <csetjmp>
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

// Each scan of a progressive file is a pass over the whole picture: a small
// file of thousands of scans would keep the decoder busy for minutes.
constexpr int MostScans = 500;
constexpr char TooManyScans[] = "more than 500 scans";

// The standard error manager, with a way back to the decoder and its reason.
struct JpegTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX];
    bool ranOut;
};

[[noreturn]] void stopOnError(j_common_ptr decompressor) {
    auto* trap = reinterpret_cast<JpegTrap*>(decompressor->err);
    trap->manager.format_message(decompressor, trap->reason);
    std::longjmp(trap->jump, 1);
}

void stopOnWarning(j_common_ptr decompressor, int level) {
    if (level < 0) stopOnError(decompressor);  // level -1 is a warning about the data; others are traces
}

// Called as the decoder goes; stops a file of too many scans. Nothing here
// has a destructor for the jump to skip.
void limitScans(j_common_ptr decompressor) {
    if (reinterpret_cast<j_decompress_ptr>(decompressor)->input_scan_number <= MostScans) return;
    auto* trap = reinterpret_cast<JpegTrap*>(decompressor->err);
    static_assert(sizeof TooManyScans <= sizeof trap->reason);
    std::memcpy(trap->reason, TooManyScans, sizeof TooManyScans);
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
    jpeg_read_header(&d.state, TRUE);
    const bool cmyk = d.state.jpeg_color_space == JCS_CMYK || d.state.jpeg_color_space == JCS_YCCK;
    d.state.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    return true;
}

[[nodiscard]] bool readRows(Decompressor& d, RgbaImage& image) {
    if (setjmp(d.trap.jump) != 0) return false;
    jpeg_start_decompress(&d.state);
    if (d.state.output_width != static_cast<JDIMENSION>(image.width) ||
        d.state.output_height != static_cast<JDIMENSION>(image.height) || d.state.output_components != 4)
        ERREXIT(&d.state, JERR_CONVERSION_NOTIMPL);
    while (d.state.output_scanline < d.state.output_height) {
        const int y = static_cast<int>(d.state.output_scanline);
        JSAMPROW row = image.row(y);
        jpeg_read_scanlines(&d.state, &row, 1);
        if (d.state.out_color_space == JCS_CMYK) cmykToRgba(image.row(y), image.width, d.state.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&d.state);
    return true;
}

}  // namespace

DecodeOutcome decodeJpeg(ByteInput& input, const FrameConsumer& consumer) {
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
        return DecodeOutcome{d.trap.ranOut ? truncated(ImageKind::Jpeg) : damaged(ImageKind::Jpeg, d.trap.reason)};
    };
    if (!readHeader(d)) return failure();
    if (!sizeAllowed(d.state.image_width, d.state.image_height))
        return {tooLarge(d.state.image_width, d.state.image_height)};
    RgbaImage image;
    if (!allocate(image, static_cast<int>(d.state.image_width), static_cast<int>(d.state.image_height)))
        return {"out of memory"};
    if (!readRows(d, image)) return failure();
    if (!consumer(image)) return {"", true};
    return {};
}

}  // namespace blokaro::decoding
