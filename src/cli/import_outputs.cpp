#include "cli/import_outputs.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "colour/colour_space.h"
#include "export/safe_file.h"
#include "export/safe_gif_file.h"
#include "file_system/picture_file_rules.h"
#include "gif/flash_gif.h"
#include "gif/gif_writer.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

// What the writers know of a kind of frame is its preview: drawn in RGB for
// a picture, and in the indices of a colour table that holds exactly the
// preview's colours for a GIF, so that every decoded pixel equals the
// preview's.

// The chunk preview in the import's colours. Its table is the colours the
// preview can show, in the order the attributes first give them.
class ChunkPreviews {
public:
    using Frame = ChunkImage;

    explicit ChunkPreviews(const ImportColours& colours)
        : colours_(colours), mode_(colours.fromScreen ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome) {
        if (colours.fromScreen) {
            for (std::size_t i = 0; i < ScreenAttributeCount; ++i) {
                const std::uint8_t attribute = colours.screen[ScreenBitmapSize + i];
                addColour(paperColor(attribute));
                addColour(inkColor(attribute));
            }
        } else {
            addColour(paperColor(DefaultAttribute));
            addColour(inkColor(DefaultAttribute));
        }
        // Every attribute the preview shows has its colours in the table.
        for (std::size_t attribute = 0; attribute < inkIndex_.size(); ++attribute) {
            inkIndex_[attribute] = indexOf(inkColor(static_cast<std::uint8_t>(attribute)));
            paperIndex_[attribute] = indexOf(paperColor(static_cast<std::uint8_t>(attribute)));
        }
    }

    void render(const ChunkImage& frame, PreviewImage& preview) const {
        renderChunkPreview(frame, colours_.screen, mode_, preview);
    }

    std::span<const GifColour> palette() const { return gifPalette_; }

    // Ink where a bit of the preview is set.
    void index(const ChunkImage& frame, IndexedFrame& indices) const {
        forEachChunkPreviewCell(frame, colours_.screen, mode_,
                                [&](int row, std::size_t column, std::uint8_t attribute, const auto& bitsOfLine) {
                                    const std::uint8_t ink = inkIndex_[attribute], paper = paperIndex_[attribute];
                                    std::uint8_t* out =
                                        &indices[static_cast<std::size_t>(8 * row) * ScreenWidth + 8 * column];
                                    for (int line = 0; line < 8; ++line, out += ScreenWidth) {
                                        const std::uint8_t bits = bitsOfLine(line);
                                        for (int l = 0; l < 8; ++l) out[l] = (bits >> (7 - l)) & 1 ? ink : paper;
                                    }
                                });
    }

private:
    void addColour(Rgb colour) {
        for (const Rgb& known : colourList_)
            if (known == colour) return;
        colourList_.push_back(colour);
        gifPalette_.push_back({colour.r, colour.g, colour.b});
    }

    std::uint8_t indexOf(Rgb colour) const {
        for (std::size_t i = 0; i < colourList_.size(); ++i)
            if (colourList_[i] == colour) return static_cast<std::uint8_t>(i);
        return 0;  // an attribute the preview never shows
    }

    const ImportColours& colours_;
    ChunkColorMode mode_;
    std::vector<Rgb> colourList_;
    std::vector<GifColour> gifPalette_;  // the same colours, as the GIF writer takes them
    std::array<std::uint8_t, 256> inkIndex_{};
    std::array<std::uint8_t, 256> paperIndex_{};
};

// The screen preview in colour. Its table is the fifteen preview colours.
class ScreenPreviews {
public:
    using Frame = ScreenImage;

    ScreenPreviews() {
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            const Rgb c = previewColour(static_cast<int>(i));
            palette_[i] = {c.r, c.g, c.b};
        }
    }

    void render(const ScreenImage& frame, PreviewImage& preview) const {
        renderScreenPreview(frame, PictureMode::Color, preview);
    }

    std::span<const GifColour> palette() const { return palette_; }

    // Straight from the bitmap and attributes, as stored.
    void index(const ScreenImage& screen, IndexedFrame& indices) const {
        fillIndexedFrame(screen, FlashPhase::AsStored, indices, PreviewIndices);
    }

private:
    static constexpr ColourIndices PreviewIndices = [] {
        ColourIndices indices{};
        for (int i = 0; i < 16; ++i)
            indices[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(previewColourIndex(i % 8, i >= 8));
        return indices;
    }();
    std::array<GifColour, PreviewColourCount> palette_{};
};

// Import gives every file a frame: each of its inputs decodes to at least one or fails.
Failure noFrame() { return {Failed::Input, 0, "no frame to write"}; }

// Each frame's bytes as they are, back to back.
template <typename Frame>
class RawFrames final : public FrameWriter<Frame> {
public:
    explicit RawFrames(std::FILE* stream) : stream_(stream) {}
    Result<void> add(const Frame& frame) override {
        return writeOutcome(writeAll(stream_, frame.data(), frame.size()));
    }
    Result<void> finish() override { return {}; }

private:
    std::FILE* stream_;
};

// Each chunk frame's screen as "Save chunk as" > "ZX Screen(*.scr)" builds it.
class ChunksAsScreens final : public FrameWriter<ChunkImage> {
public:
    ChunksAsScreens(std::FILE* stream, const ImportColours& colours) : screens_(stream), colours_(colours) {}
    Result<void> add(const ChunkImage& frame) override {
        chunkToScreenImage(frame, colours_.screen, colours_.fromScreen, screen_);
        return screens_.add(screen_);
    }
    Result<void> finish() override { return screens_.finish(); }

private:
    RawFrames<ScreenImage> screens_;
    const ImportColours& colours_;
    ScreenImage screen_{};
};

// The first frame's preview, as the save commands write it.
template <typename Previews>
class PreviewOfFirstFrame final : public FrameWriter<typename Previews::Frame> {
public:
    using Frame = typename Previews::Frame;
    PreviewOfFirstFrame(std::FILE* stream, RasterFormat format, Previews previews)
        : stream_(stream), format_(format), previews_(std::move(previews)) {}
    Result<void> add(const Frame& frame) override {
        if (!first_) first_ = frame;
        return {};
    }
    Result<void> finish() override {
        if (!first_) return noFrame();
        auto preview = std::make_unique<PreviewImage>();
        previews_.render(*first_, *preview);
        return writePreview(*preview, format_, stream_);
    }

private:
    std::FILE* stream_;
    RasterFormat format_;
    Previews previews_;
    std::optional<Frame> first_;
};

// The previews as GIF frames. One frame makes a still image, more make a
// looping animation: the first waits for the second.
template <typename Previews>
class GifFrames final : public FrameWriter<typename Previews::Frame> {
public:
    using Frame = typename Previews::Frame;
    // The bytes go straight onto the stream the save rule opened.
    GifFrames(std::FILE* stream, Previews previews, std::uint16_t delay)
        : sink_(stream), writer_(sink_), previews_(std::move(previews)), delay_(delay) {}

    Result<void> add(const Frame& frame) override {
        if (!started_) {
            if (!pending_) {
                pending_ = frame;
                pendingDelay_ = delay_;
                return {};
            }
            if (Result<void> first = startWithPending(true); !first) return first;
        }
        writer_.setFrameDelay(delay_);
        return writeFrame(frame);
    }

    void setDelay(std::uint16_t delay) override { delay_ = delay; }

    Result<void> finish() override {
        if (pending_) {
            if (Result<void> only = startWithPending(false); !only) return only;
        }
        if (!started_) return noFrame();
        return writer_.writeTrailer();
    }

private:
    Result<void> startWithPending(bool animated) {
        started_ = true;
        GifHeader header;
        header.width = ScreenWidth;
        header.height = ScreenHeight;
        header.palette = previews_.palette();
        header.colourResolution = 8;
        if (animated) header.frameDelay = pendingDelay_;
        if (Result<void> head = writer_.writeHead(header); !head) return head;
        const Result<void> first = writeFrame(*pending_);
        pending_.reset();
        return first;
    }

    Result<void> writeFrame(const Frame& frame) {
        previews_.index(frame, indices_);
        return writer_.writeFrame(indices_.data());
    }

    StreamByteSink sink_;
    GifWriter writer_;
    Previews previews_;
    std::uint16_t delay_, pendingDelay_ = 0;
    bool started_ = false;
    std::optional<Frame> pending_;
    IndexedFrame indices_{};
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

std::unique_ptr<FrameWriter<ChunkImage>> makeFrameWriter(const ImportOutput& output, std::FILE* stream,
                                                         const ImportColours& colours, std::uint16_t delay) {
    switch (output.kind) {
    case ImportOutputKind::Chunk:
        return std::make_unique<RawFrames<ChunkImage>>(stream);
    case ImportOutputKind::Screen:
        return std::make_unique<ChunksAsScreens>(stream, colours);
    case ImportOutputKind::Raster:
        return std::make_unique<PreviewOfFirstFrame<ChunkPreviews>>(stream, output.format, ChunkPreviews(colours));
    case ImportOutputKind::Gif:
        return std::make_unique<GifFrames<ChunkPreviews>>(stream, ChunkPreviews(colours), delay);
    }
    return nullptr;
}

std::unique_ptr<FrameWriter<ScreenImage>> makeScreenFrameWriter(const ImportOutput& output, std::FILE* stream,
                                                                std::uint16_t delay) {
    switch (output.kind) {
    case ImportOutputKind::Screen:
        return std::make_unique<RawFrames<ScreenImage>>(stream);
    case ImportOutputKind::Raster:
        return std::make_unique<PreviewOfFirstFrame<ScreenPreviews>>(stream, output.format, ScreenPreviews());
    case ImportOutputKind::Gif:
        return std::make_unique<GifFrames<ScreenPreviews>>(stream, ScreenPreviews(), delay);
    case ImportOutputKind::Chunk:
        break;
    }
    return nullptr;
}

}  // namespace blokaro::cli
