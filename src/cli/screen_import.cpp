#include "cli/screen_import.h"

#include <optional>

#include "colour/colour_space.h"
#include "export/raster_export.h"
#include "export/safe_file.h"
#include "gif/gif_writer.h"
#include "gif/indexed_frame.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

class Screens final : public ScreenFrameWriter {
public:
    explicit Screens(std::FILE* stream) : stream_(stream) {}
    bool add(const ScreenImage& frame) override { return writeAll(stream_, frame.data(), frame.size()); }
    bool finish() override { return true; }

private:
    std::FILE* stream_;
};

// The first frame's screen preview in colour, as "Save picture as" writes it.
class PreviewOfFirstScreen final : public ScreenFrameWriter {
public:
    PreviewOfFirstScreen(std::FILE* stream, RasterFormat format) : stream_(stream), format_(format) {}
    bool add(const ScreenImage& frame) override {
        if (!first_) first_ = frame;
        return true;
    }
    bool finish() override {
        if (!first_) return false;
        auto preview = std::make_unique<PreviewImage>();
        renderScreenPreview(*first_, PictureMode::Color, *preview);
        return writePreview(*preview, format_, stream_);
    }

private:
    std::FILE* stream_;
    RasterFormat format_;
    std::optional<ScreenImage> first_;
};

class StreamSink final : public ByteSink {
public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    bool write(const std::uint8_t* data, std::size_t count) override { return writeAll(stream_, data, count); }
    bool close() override { return std::fflush(stream_) == 0; }

private:
    std::FILE* stream_;
};

// The screen previews as GIF frames, in a colour table of the fifteen preview
// colours, so every decoded pixel equals the preview's. One frame makes a
// still image, more a looping animation: the first waits for the second.
class ScreenGif final : public ScreenFrameWriter {
public:
    ScreenGif(std::FILE* stream, std::uint16_t delay) : stream_(stream), delay_(delay) {}

    bool add(const ScreenImage& frame) override {
        if (!pending_ && !started_) {
            pending_ = frame;
            return true;
        }
        if (!started_ && !(start(true) && writeFrame(*pending_))) return false;
        pending_.reset();
        return writeFrame(frame);
    }

    bool finish() override {
        if (pending_ && !(start(false) && writeFrame(*pending_))) return false;
        return started_ && writer_.closeGifStream() == GifStatus::Ok;
    }

private:
    bool start(bool animated) {
        started_ = true;
        animated_ = animated;
        constexpr std::uint16_t EightBitColours = 8;
        if (writer_.openGifStream(std::make_unique<StreamSink>(stream_), ScreenWidth, ScreenHeight, PreviewColourCount,
                                  EightBitColours, animated) != GifStatus::Ok)
            return false;
        for (int i = 0; i < PreviewColourCount; ++i) {
            const Rgb c = previewColour(i);
            writer_.setPaletteEntry(static_cast<std::uint8_t>(i), c.r, c.g, c.b);
        }
        return writer_.writeColourTable(animated) == GifStatus::Ok;
    }

    // Each pixel's preview colour index, straight from the bitmap and attributes.
    void fillIndices(const ScreenImage& screen) {
        for (int y = 0; y < ScreenHeight; ++y) {
            const std::uint8_t* line = screen.data() + lineOffset(y);
            std::uint8_t* out = &indices_[static_cast<std::size_t>(y) * ScreenWidth];
            for (int column = 0; column < 32; ++column) {
                const std::uint8_t a = screen[attributeOffset(y / 8, column)];
                const auto ink = static_cast<std::uint8_t>(previewColourIndex(inkOf(a), brightOf(a)));
                const auto paper = static_cast<std::uint8_t>(previewColourIndex(paperOf(a), brightOf(a)));
                const std::uint8_t bits = line[column];
                for (int l = 0; l < 8; ++l) out[8 * column + l] = (bits >> (7 - l)) & 1 ? ink : paper;
            }
        }
    }

    bool writeFrame(const ScreenImage& frame) {
        fillIndices(frame);
        return writer_.writeFrame(0, 0, ScreenWidth, ScreenHeight, IndexRows{indices_.data(), ScreenWidth}, animated_,
                                  delay_) == GifStatus::Ok;
    }

    std::FILE* stream_;
    std::uint16_t delay_;
    GifWriter writer_;
    bool started_ = false;
    bool animated_ = false;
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
    return nullptr;
}

}  // namespace blokaro::cli
