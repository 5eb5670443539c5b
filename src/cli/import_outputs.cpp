#include "cli/import_outputs.h"

#include <vector>

#include "files/picture_file_rules.h"
#include "gif/gif_writer.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

bool writeAll(std::FILE* stream, const std::uint8_t* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, stream) == count;
}

class ChunkFrames final : public FrameWriter {
public:
    explicit ChunkFrames(std::FILE* stream) : stream_(stream) {}
    bool add(const ChunkImage& frame) override { return writeAll(stream_, frame.data(), frame.size()); }
    bool finish() override { return true; }

private:
    std::FILE* stream_;
};

// Each frame as "Save chunk as" > "ZX Screen(*.scr)" builds it.
class ScreenFrames final : public FrameWriter {
public:
    ScreenFrames(std::FILE* stream, const ImportColours& colours) : stream_(stream), colours_(colours) {}
    bool add(const ChunkImage& frame) override {
        chunkToScreenImage(frame, colours_.screen, colours_.fromScreen, screen_, lines_);
        return writeAll(stream_, screen_.data(), screen_.size());
    }
    bool finish() override { return true; }

private:
    std::FILE* stream_;
    const ImportColours& colours_;
    const LineOffsetTable lines_ = buildLineOffsetTable();
    ScreenImage screen_{};
};

void renderPreview(const ChunkImage& frame, const ImportColours& colours, PreviewImage& preview) {
    renderChunkPreview(frame, colours.screen,
                       colours.fromScreen ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome, preview);
}

// The first frame's preview, as the save commands write it.
class PreviewOfFirstFrame final : public FrameWriter {
public:
    PreviewOfFirstFrame(std::FILE* stream, RasterFormat format, const ImportColours& colours)
        : stream_(stream), format_(format), colours_(colours) {}
    bool add(const ChunkImage& frame) override {
        if (!first_) first_ = frame;
        return true;
    }
    bool finish() override {
        if (!first_) return false;
        auto preview = std::make_unique<PreviewImage>();
        renderPreview(*first_, colours_, *preview);
        return writePreview(*preview, format_, stream_);
    }

private:
    std::FILE* stream_;
    RasterFormat format_;
    const ImportColours& colours_;
    std::optional<ChunkImage> first_;
};

// Bytes of the GIF go straight onto the stream the save rule opened.
class StreamSink final : public ByteSink {
public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}
    bool write(const std::uint8_t* data, std::size_t count) override { return writeAll(stream_, data, count); }
    bool close() override { return std::fflush(stream_) == 0; }

private:
    std::FILE* stream_;
};

// The previews as GIF frames. Its colour table is exactly the preview's
// colours, so every decoded pixel equals the preview's. The first frame
// waits for the second: one frame alone makes a still image, more make a
// looping animation.
class GifFrames final : public FrameWriter {
public:
    GifFrames(std::FILE* stream, const ImportColours& colours, std::uint16_t delay)
        : stream_(stream), colours_(colours), delay_(delay) {
        collectColours();
    }
    ~GifFrames() override {
        if (writer_.isOpen()) writer_.releaseStream();
    }

    bool add(const ChunkImage& frame) override {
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
    void collectColours() {
        collectPreviewColours();
        lastColour_ = palette_.front();
        lastIndex_ = 0;
    }

    void collectPreviewColours() {
        auto addColour = [this](Rgb colour) {
            for (const Rgb& known : palette_)
                if (known == colour) return;
            palette_.push_back(colour);
        };
        if (!colours_.fromScreen) {
            addColour(paperColor(DefaultAttribute));
            addColour(inkColor(DefaultAttribute));
            return;
        }
        for (std::size_t i = 0; i < ScreenAttributeCount; ++i) {
            const std::uint8_t attribute = colours_.screen[ScreenBitmapSize + i];
            addColour(paperColor(attribute));
            addColour(inkColor(attribute));
        }
    }

    bool start(bool animated) {
        started_ = true;
        animated_ = animated;
        constexpr std::uint16_t EightBitColours = 8;
        if (writer_.openGifStream(std::make_unique<StreamSink>(stream_), ScreenWidth, ScreenHeight,
                                  static_cast<std::uint16_t>(palette_.size()), EightBitColours,
                                  animated) != GifStatus::Ok)
            return false;
        for (std::size_t i = 0; i < palette_.size(); ++i)
            writer_.setPaletteEntry(static_cast<std::uint8_t>(i), palette_[i].r, palette_[i].g, palette_[i].b);
        return writer_.writeColourTable(animated) == GifStatus::Ok;
    }

    std::uint8_t indexOf(Rgb colour) {
        if (colour == lastColour_) return lastIndex_;
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            if (palette_[i] == colour) {
                lastColour_ = colour;
                lastIndex_ = static_cast<std::uint8_t>(i);
                return lastIndex_;
            }
        }
        return 0;  // unreachable: the preview draws only the colours collected
    }

    bool writeFrame(const ChunkImage& frame) {
        renderPreview(frame, colours_, *preview_);
        const std::uint8_t* rgb = preview_->pixels.data();
        for (std::size_t i = 0; i < indices_.size(); ++i, rgb += 3) indices_[i] = indexOf({rgb[0], rgb[1], rgb[2]});
        const auto source = [this](std::int16_t x, std::int16_t y) -> std::uint16_t {
            if (x < 0 || y < 0 || x >= ScreenWidth || y >= ScreenHeight) return 0;
            return indices_[static_cast<std::size_t>(y) * ScreenWidth + static_cast<std::size_t>(x)];
        };
        return writer_.writeFrame(0, 0, -1, -1, source, animated_, delay_) == GifStatus::Ok;
    }

    std::FILE* stream_;
    const ImportColours& colours_;
    std::uint16_t delay_;
    std::vector<Rgb> palette_;
    GifWriter writer_;
    bool started_ = false;
    bool animated_ = false;
    std::optional<ChunkImage> pending_;
    std::unique_ptr<PreviewImage> preview_ = std::make_unique<PreviewImage>();
    std::vector<std::uint8_t> indices_ =
        std::vector<std::uint8_t>(static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
    Rgb lastColour_;  // the last colour looked up, and its index
    std::uint8_t lastIndex_ = 0;
};

}  // namespace

std::optional<ImportOutput> importOutputFor(const std::string& path) {
    const std::string extension = lowerCase(extensionOf(path));
    if (extension == "chk") return ImportOutput{ImportOutputKind::Chunk};
    if (extension == "scr") return ImportOutput{ImportOutputKind::Screen};
    if (extension == "png") return ImportOutput{ImportOutputKind::Raster, RasterFormat::Png};
    if (extension == "bmp") return ImportOutput{ImportOutputKind::Raster, RasterFormat::Bmp};
    if (extension == "jpg" || extension == "jpeg") return ImportOutput{ImportOutputKind::Raster, RasterFormat::Jpeg};
    if (extension == "gif") return ImportOutput{ImportOutputKind::Gif};
    return std::nullopt;
}

std::unique_ptr<FrameWriter> makeFrameWriter(const ImportOutput& output, std::FILE* stream,
                                             const ImportColours& colours, std::uint16_t delay) {
    switch (output.kind) {
    case ImportOutputKind::Chunk:
        return std::make_unique<ChunkFrames>(stream);
    case ImportOutputKind::Screen:
        return std::make_unique<ScreenFrames>(stream, colours);
    case ImportOutputKind::Raster:
        return std::make_unique<PreviewOfFirstFrame>(stream, output.format, colours);
    case ImportOutputKind::Gif:
        return std::make_unique<GifFrames>(stream, colours, delay);
    }
    return nullptr;
}

}  // namespace blokaro::cli
