/*
 * Writes converted screens to an already open stream in one of three forms: raw screen bytes, a
 * picture of the first frame, or a GIF of them all. The caller gets a writer from the factory at
 * the end, passes the frames to add in order, then calls finish once. Raw bytes go out during add,
 * the picture waits for finish, and the GIF holds its first frame back until it knows whether
 * another follows.
 */
#include "cli/screen_import.h"

#include <array>
#include <optional>

#include "colour/colour_space.h"
#include "export/raster_export.h"
#include "export/safe_file.h"
#include "export/safe_gif_file.h"
#include "gif/flash_gif.h"
#include "gif/gif_writer.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

// Keeps nothing between frames, so zero frames still finish successfully, where the two other
// writers return a failed write.
class Screens final : public ScreenFrameWriter {
public:
    explicit Screens(std::FILE* stream) : stream_(stream) {}
    Result<void> add(const ScreenImage& frame) override {
        return writeOutcome(writeAll(stream_, frame.data(), frame.size()));
    }
    Result<void> finish() override { return {}; }

private:
    std::FILE* stream_;
};

// The first frame's screen preview in colour, as "Save picture as" writes it.
class PreviewOfFirstScreen final : public ScreenFrameWriter {
public:
    PreviewOfFirstScreen(std::FILE* stream, RasterFormat format) : stream_(stream), format_(format) {}
    Result<void> add(const ScreenImage& frame) override {
        if (!first_) first_ = frame;
        return {};
    }
    Result<void> finish() override {
        if (!first_) return failedWrite();
        auto preview = std::make_unique<PreviewImage>();
        renderScreenPreview(*first_, PictureMode::Color, *preview);
        return writePreview(*preview, format_, stream_);
    }

private:
    std::FILE* stream_;
    RasterFormat format_;
    std::optional<ScreenImage> first_;
};

// The screen previews as GIF frames, in a colour table of the fifteen preview
// colours, so every decoded pixel equals the preview's. One frame makes a
// still image, more a looping animation: the first waits for the second.
class ScreenGif final : public ScreenFrameWriter {
public:
    // The bytes go straight onto the stream the save rule opened.
    ScreenGif(std::FILE* stream, std::uint16_t delay) : sink_(stream), writer_(sink_), delay_(delay) {
        // Entry i is preview colour i, the same numbering fillIndices puts into the pixels; the
        // two must stay in step.
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const Rgb c = previewColour(static_cast<int>(i));
            palette_[i] = {c.r, c.g, c.b};
        }
    }

    Result<void> add(const ScreenImage& frame) override {
        // Frame 1 is only stored. Frame 2 finds started_ still false and sends out the head, frame
        // 1 and then itself. From frame 3 on, both tests fail and the frame is written directly.
        if (!pending_ && !started_) {
            pending_ = frame;
            return {};
        }
        if (!started_) {
            if (Result<void> first = startWithPending(true); !first) return first;
        }
        return writeFrame(frame);
    }

    Result<void> finish() override {
        if (pending_) {
            if (Result<void> only = startWithPending(false); !only) return only;
        }
        if (!started_) return failedWrite();
        return writer_.writeTrailer();
    }

private:
    // The head, then the frame that waited for the second.
    Result<void> startWithPending(bool animated) {
        started_ = true;
        GifHeader header;
        header.width = ScreenWidth;
        header.height = ScreenHeight;
        header.palette = palette_;
        header.colourResolution = 8;
        if (animated) header.frameDelay = delay_;
        if (Result<void> head = writer_.writeHead(header); !head) return head;
        Result<void> written = writeFrame(*pending_);
        // Emptied so that finish does not take an animation's first frame for a lone one and write
        // it again.
        pending_.reset();
        return written;
    }

    // Each pixel's preview colour index, straight from the bitmap and attributes.
    void fillIndices(const ScreenImage& screen) {
        for (int y = 0; y < ScreenHeight; ++y) {
            // The source line is found through lineOffset because the bitmap is interleaved; the
            // output rows simply follow y.
            const std::uint8_t* line = screen.data() + lineOffset(y);
            std::uint8_t* out = &indices_[static_cast<std::size_t>(y) * ScreenWidth];
            for (int column = 0; column < 32; ++column) {
                const std::uint8_t a = screen[attributeOffset(y / 8, column)];
                const auto ink = static_cast<std::uint8_t>(previewColourIndex(inkOf(a), brightOf(a)));
                const auto paper = static_cast<std::uint8_t>(previewColourIndex(paperOf(a), brightOf(a)));
                const std::uint8_t bits = line[column];
                // The highest bit is the leftmost pixel: in column 5, bits of 0x81 give ink at x
                // 40 and 47 and paper between them.
                for (int l = 0; l < 8; ++l) out[8 * column + l] = (bits >> (7 - l)) & 1 ? ink : paper;
            }
        }
    }

    Result<void> writeFrame(const ScreenImage& frame) {
        fillIndices(frame);
        return writer_.writeFrame(indices_.data());
    }

    // Members are built in declaration order, so sink_ has to stand before writer_, which is
    // constructed from it.
    StreamByteSink sink_;
    GifWriter writer_;
    std::uint16_t delay_;
    std::array<GifColour, PreviewColourCount> palette_{};
    bool started_ = false;
    std::optional<ScreenImage> pending_;
    IndexedFrame indices_{};
};

}  // namespace

std::unique_ptr<ScreenFrameWriter> makeScreenFrameWriter(const ImportOutput& output, std::FILE* stream,
                                                         std::uint16_t delay) {
    switch (output.kind) {
    case ImportOutputKind::Screen:
        return std::make_unique<Screens>(stream);
    case ImportOutputKind::Raster:
        return std::make_unique<PreviewOfFirstScreen>(stream, output.format);
    case ImportOutputKind::Gif:
        return std::make_unique<ScreenGif>(stream, delay);
    case ImportOutputKind::Chunk:
        break;
    }
    // Reached for Chunk, so a caller that may pass that kind has to check for null.
    return nullptr;
}

}  // namespace blokaro::cli
