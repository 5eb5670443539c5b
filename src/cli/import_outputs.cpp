#include "cli/import_outputs.h"

#include <array>
#include <vector>

#include "export/safe_file.h"
#include "export/safe_gif_file.h"
#include "files/picture_file_rules.h"
#include "gif/flash_gif.h"
#include "gif/gif_writer.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

class ChunkFrames final : public FrameWriter {
public:
    explicit ChunkFrames(std::FILE* stream) : stream_(stream) {}
    Result<void> add(const ChunkImage& frame) override {
        return writeOutcome(writeAll(stream_, frame.data(), frame.size()));
    }
    Result<void> finish() override { return {}; }

private:
    std::FILE* stream_;
};

// Each frame as "Save chunk as" > "ZX Screen(*.scr)" builds it.
class ScreenFrames final : public FrameWriter {
public:
    ScreenFrames(std::FILE* stream, const ImportColours& colours) : stream_(stream), colours_(colours) {}
    Result<void> add(const ChunkImage& frame) override {
        chunkToScreenImage(frame, colours_.screen, colours_.fromScreen, screen_);
        return writeOutcome(writeAll(stream_, screen_.data(), screen_.size()));
    }
    Result<void> finish() override { return {}; }

private:
    std::FILE* stream_;
    const ImportColours& colours_;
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
    Result<void> add(const ChunkImage& frame) override {
        if (!first_) first_ = frame;
        return {};
    }
    Result<void> finish() override {
        if (!first_) return failedWrite();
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

// The previews as GIF frames. Its colour table is exactly the preview's
// colours, so every decoded pixel equals the preview's. The first frame
// waits for the second: one frame alone makes a still image, more make a
// looping animation.
class GifFrames final : public FrameWriter {
public:
    // The bytes go straight onto the stream the save rule opened.
    GifFrames(std::FILE* stream, const ImportColours& colours, std::uint16_t delay)
        : sink_(stream), writer_(sink_), colours_(colours), delay_(delay) {
        collectPreviewColours();
        indexAttributeColours();
    }

    Result<void> add(const ChunkImage& frame) override {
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
    void collectPreviewColours() {
        auto addColour = [this](Rgb colour) {
            for (const Rgb& known : palette_)
                if (known == colour) return;
            palette_.push_back(colour);
            gifPalette_.push_back({colour.r, colour.g, colour.b});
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

    // The head, then the frame that waited for the second.
    Result<void> startWithPending(bool animated) {
        started_ = true;
        GifHeader header;
        header.width = ScreenWidth;
        header.height = ScreenHeight;
        header.palette = gifPalette_;
        header.colourResolution = 8;
        if (animated) header.frameDelay = delay_;
        if (Result<void> head = writer_.writeHead(header); !head) return head;
        Result<void> written = writeFrame(*pending_);
        pending_.reset();
        return written;
    }

    std::uint8_t indexOf(Rgb colour) const {
        for (std::size_t i = 0; i < palette_.size(); ++i)
            if (palette_[i] == colour) return static_cast<std::uint8_t>(i);
        return 0;  // unreachable: every colour of the preview was collected
    }

    // The colour indices of every attribute's ink and paper; those of the
    // preview's attributes are all in the table.
    void indexAttributeColours() {
        for (std::size_t attribute = 0; attribute < inkIndex_.size(); ++attribute) {
            inkIndex_[attribute] = indexOf(inkColor(static_cast<std::uint8_t>(attribute)));
            paperIndex_[attribute] = indexOf(paperColor(static_cast<std::uint8_t>(attribute)));
        }
    }

    // The chunk preview drawn straight in colour indices, ink where a bit is set.
    void fillIndices(const ChunkImage& frame) {
        const ChunkColorMode mode = colours_.fromScreen ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome;
        forEachChunkPreviewCell(frame, colours_.screen, mode,
                                [this](int row, std::size_t column, std::uint8_t attribute, const auto& bitsOfLine) {
                                    const std::uint8_t ink = inkIndex_[attribute], paper = paperIndex_[attribute];
                                    std::uint8_t* out =
                                        &indices_[static_cast<std::size_t>(8 * row) * ScreenWidth + 8 * column];
                                    for (int line = 0; line < 8; ++line, out += ScreenWidth) {
                                        const std::uint8_t bits = bitsOfLine(line);
                                        for (int l = 0; l < 8; ++l) out[l] = (bits >> (7 - l)) & 1 ? ink : paper;
                                    }
                                });
    }

    Result<void> writeFrame(const ChunkImage& frame) {
        fillIndices(frame);
        return writer_.writeFrame(indices_.data());
    }

    StreamByteSink sink_;
    GifWriter writer_;
    const ImportColours& colours_;
    std::uint16_t delay_;
    std::vector<Rgb> palette_;
    std::vector<GifColour> gifPalette_;  // the same colours, as the writer takes them
    bool started_ = false;
    std::optional<ChunkImage> pending_;
    IndexedFrame indices_{};
    std::array<std::uint8_t, 256> inkIndex_{};
    std::array<std::uint8_t, 256> paperIndex_{};
};

}  // namespace

std::optional<ImportOutput> importOutputFor(const std::string& path) {
    const std::string extension = lowerCase(extensionOf(path));
    if (extension == "chk") return ImportOutput{ImportOutputKind::Chunk};
    if (extension == "scr") return ImportOutput{ImportOutputKind::Screen};
    if (const auto format = rasterFormatForName(path)) return ImportOutput{ImportOutputKind::Raster, *format};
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
