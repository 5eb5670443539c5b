// GIF through giflib, one frame at a time, composited the way web browsers
// show an animation: the canvas starts transparent, each frame is drawn
// into it within the logical screen (transparent pixels leave what is
// there), and the frame's disposal method says what the next one starts
// from. The file is never held whole, and each frame goes on with the parts
// of the canvas it changed. The canvas is the one picture held whole: its
// memory is checked before it is allocated, and the pixels every frame
// decodes and changes are counted before it is drawn.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "image/decoders.h"

namespace blokaro::decoding {

namespace {

// giflib's disposal numbers, as the graphic control block gives them.
enum class Disposal { Unspecified = 0, Keep = 1, RestoreBackground = 2, RestorePrevious = 3 };

Disposal disposalOf(const GraphicsControlBlock& control) { return static_cast<Disposal>(control.DisposalMode); }

struct GifReading {
    ByteInput& input;
    bool ranOut = false;
    GifByteType lastByte = 0;  // of the last read, for a message about it
};

int readBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* reading = static_cast<GifReading*>(gif->UserData);
    if (count <= 0) return 0;
    const std::size_t got = reading->input.read(into, static_cast<std::size_t>(count));
    if (got < static_cast<std::size_t>(count)) reading->ranOut = true;
    if (got > 0) reading->lastByte = into[got - 1];
    return static_cast<int>(got);
}

// The LZW code size sits in a frame's first byte after its colours; giflib
// refuses one over 8 with a read error, though nothing failed to read.
constexpr int MostCodeSize = 8;

std::uint64_t areaOf(const PixelRect& rect) {
    return rect.empty() ? 0
                        : static_cast<std::uint64_t>(rect.right - rect.left) *
                              static_cast<std::uint64_t>(rect.bottom - rect.top);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int unused = 0;
        DGifCloseFile(gif, &unused);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// The frame in hand: its rectangle, colours and control block.
struct FrameInfo {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    const ColorMapObject* colours = nullptr;
    GraphicsControlBlock control{};
};

// Row of the frame that the n-th decoded line belongs to.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    static const int Start[] = {0, 4, 2, 1};
    static const int Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass]) order.push_back(y);
    return order;
}

class GifCompositor {
public:
    GifCompositor(GifFileType* gif, GifReading& reading, PictureSink& sink)
        : gif_(gif), reading_(reading), sink_(sink) {}

    Result<void> run() {
        if (!sizeAllowed(std::max(gif_->SWidth, 1), std::max(gif_->SHeight, 1)))
            return tooLarge(gif_->SWidth, gif_->SHeight);
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_, &record) == GIF_ERROR) return libraryFailure();
            if (record == TERMINATE_RECORD_TYPE) break;
            if (record == EXTENSION_RECORD_TYPE) {
                if (!readExtension(control)) return libraryFailure();
            } else if (record == IMAGE_DESC_RECORD_TYPE) {
                if (++frames_ > MaxGifFrames)
                    return refused("GIF animation of more than " + std::to_string(MaxGifFrames) + " frames");
                if (Result<void> read = readFrame(control); !read) return read;
                control = GraphicsControlBlock{};
                control.TransparentColor = NO_TRANSPARENT_COLOR;
            } else {
                return damaged(ImageKind::Gif, "unknown block");
            }
        }
        if (frames_ == 0) return damaged(ImageKind::Gif, "no frames");
        return {};
    }

private:
    Failure libraryFailure() const {
        if (reading_.ranOut) return truncated(ImageKind::Gif);
        const char* reason = GifErrorString(gif_->Error);
        return damaged(ImageKind::Gif, reason != nullptr ? reason : "");
    }

    Failure tooMuchAnimationWork() const {
        return refused("GIF animation whose frames decode and change more than " + std::to_string(MaxAnimationWork) +
                       " pixels in all, the most an animation may (as 1310 frames of 320 x 240): frame " +
                       std::to_string(frames_) + " on its canvas of " + std::to_string(canvas_.width) + " x " +
                       std::to_string(canvas_.height) + " pixels goes past it");
    }

    [[nodiscard]] bool readExtension(GraphicsControlBlock& control) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return false;
        // A control block applies to the next frame; a malformed one is ignored as browsers do.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            DGifExtensionToGCB(block[0], block + 1, &control);
        while (block != nullptr)
            if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return false;
        return true;
    }

    Result<void> readFrame(const GraphicsControlBlock& control) {
        if (DGifGetImageDesc(gif_) == GIF_ERROR) {
            if (gif_->Error == D_GIF_ERR_READ_FAILED && !reading_.ranOut && reading_.lastByte > MostCodeSize)
                return damaged(ImageKind::Gif, "a frame's LZW code size of " + std::to_string(reading_.lastByte) +
                                                   " bits, more than " + std::to_string(MostCodeSize));
            return libraryFailure();
        }
        FrameInfo frame;
        frame.left = gif_->Image.Left;
        frame.top = gif_->Image.Top;
        frame.width = gif_->Image.Width;
        frame.height = gif_->Image.Height;
        frame.interlaced = gif_->Image.Interlace;
        frame.colours = gif_->Image.ColorMap != nullptr ? gif_->Image.ColorMap : gif_->SColorMap;
        frame.control = control;
        if (!sizeAllowed(frame.width, frame.height)) {
            if (frame.width <= 0 || frame.height <= 0) return damaged(ImageKind::Gif, "a frame without pixels");
            return tooLarge(frame.width, frame.height);
        }
        if (frame.colours == nullptr) return damaged(ImageKind::Gif, "a frame without a colour table");
        if (Result<void> prepared = prepareCanvas(frame); !prepared) return prepared;

        // Before any pixel of the frame: what it decodes, and the canvas pixels
        // it and the last frame's disposal change (all of them for the first).
        const PixelRect drawn = clipped(frame);
        std::uint64_t work = static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height);
        work += frames_ == 1 ? areaOf({0, 0, canvas_.width, canvas_.height}) : areaOf(drawn) + areaOf(disposed_);
        work_ += work;
        if (work_ > MaxAnimationWork) return tooMuchAnimationWork();

        if (disposalOf(frame.control) == Disposal::RestorePrevious) {
            // The pixels kept to restore count with the canvas.
            const std::uint64_t held = (areaOf({0, 0, canvas_.width, canvas_.height}) + areaOf(drawn)) * 4;
            if (held > MaxPictureMemory) return tooMuchMemory("GIF picture", canvas_.width, canvas_.height, held);
            savePrevious(drawn);
        }
        const Result<void> composited = drawFrame(frame);
        forgetSavedImage();
        if (!composited) return composited;
        const PixelRect whole{0, 0, canvas_.width, canvas_.height};
        const PixelRect changed[] = {frames_ == 1 ? whole : disposed_, drawn};
        if (Result<void> taken = sink_.takeFrame(canvas_, changed); !taken) return taken;
        disposed_ = dispose(frame.control, drawn);
        return {};
    }

    // A screen of 0 pixels takes the first frame's extent, as browsers do.
    Result<void> prepareCanvas(const FrameInfo& frame) {
        if (!canvas_.pixels.empty()) return {};
        const int width = gif_->SWidth > 0 ? gif_->SWidth : std::min(frame.left + frame.width, MaxImageSide);
        const int height = gif_->SHeight > 0 ? gif_->SHeight : std::min(frame.top + frame.height, MaxImageSide);
        if (allocate(canvas_, width, height)) return {};
        return tooMuchMemory("GIF picture", width, height,
                             static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4);
    }

    PixelRect clipped(const FrameInfo& frame) const {
        return {frame.left, frame.top, std::min(frame.left + frame.width, canvas_.width),
                std::min(frame.top + frame.height, canvas_.height)};
    }

    // What "restore previous" puts back: the canvas under the frame only.
    void savePrevious(const PixelRect& rect) {
        previous_.clear();
        if (rect.empty()) return;
        const auto bytes = static_cast<std::size_t>(rect.right - rect.left) * 4;
        for (int y = rect.top; y < rect.bottom; ++y) {
            const std::uint8_t* from = canvas_.row(y) + static_cast<std::size_t>(rect.left) * 4;
            previous_.insert(previous_.end(), from, from + bytes);
        }
    }

    Result<void> drawFrame(const FrameInfo& frame) {
        line_.resize(static_cast<std::size_t>(frame.width));
        const int right = std::min(frame.left + frame.width, canvas_.width);
        fillPalette(frame);
        for (const int row : rowOrder(frame.height, frame.interlaced)) {
            if (DGifGetLine(gif_, line_.data(), frame.width) == GIF_ERROR) return libraryFailure();
            const int y = frame.top + row;
            if (y >= canvas_.height) continue;
            std::uint8_t* out = canvas_.row(y) + static_cast<std::size_t>(frame.left) * 4;
            const GifPixelType* index = line_.data();
            for (int x = frame.left; x < right; ++x, ++index, out += 4)
                if (shown_[*index]) std::memcpy(out, &palette_[*index], 4);
        }
        return {};
    }

    // Each index's opaque RGBA pixel, and whether it is drawn: indices past
    // the colour table show nothing, like the transparent one.
    void fillPalette(const FrameInfo& frame) {
        shown_.fill(false);
        const int count = std::min(frame.colours->ColorCount, 256);
        for (int index = 0; index < count; ++index) {
            const GifColorType& colour = frame.colours->Colors[index];
            const std::uint8_t rgba[4] = {colour.Red, colour.Green, colour.Blue, 0xFF};
            std::memcpy(&palette_[static_cast<std::size_t>(index)], rgba, 4);
            shown_[static_cast<std::size_t>(index)] = index != frame.control.TransparentColor;
        }
    }

    // Returns the pixels the disposal changed.
    PixelRect dispose(const GraphicsControlBlock& control, const PixelRect& rect) {
        if (rect.empty()) return {};
        const auto bytes = static_cast<std::size_t>(rect.right - rect.left) * 4;
        if (disposalOf(control) == Disposal::RestorePrevious) {
            for (int y = rect.top; y < rect.bottom; ++y)
                std::memcpy(canvas_.row(y) + static_cast<std::size_t>(rect.left) * 4,
                            previous_.data() + static_cast<std::size_t>(y - rect.top) * bytes, bytes);
            return rect;
        }
        if (disposalOf(control) == Disposal::RestoreBackground) {
            for (int y = rect.top; y < rect.bottom; ++y)
                std::memset(canvas_.row(y) + static_cast<std::size_t>(rect.left) * 4, 0, bytes);
            return rect;
        }
        return {};
    }

    // giflib keeps a record of every frame it has read; dropping each one as
    // it is done keeps a long animation's memory flat.
    void forgetSavedImage() {
        if (gif_->SavedImages == nullptr || gif_->ImageCount <= 0) return;
        SavedImage& saved = gif_->SavedImages[gif_->ImageCount - 1];
        if (saved.ImageDesc.ColorMap != nullptr) {
            GifFreeMapObject(saved.ImageDesc.ColorMap);
            saved.ImageDesc.ColorMap = nullptr;
        }
        gif_->ImageCount = 0;
    }

    GifFileType* gif_;
    GifReading& reading_;
    PictureSink& sink_;
    RgbaImage canvas_;
    std::vector<std::uint8_t> previous_;  // the saved pixels under the frame, row by row
    PixelRect disposed_;                  // what the last frame's disposal changed
    std::vector<GifPixelType> line_;
    std::array<std::uint32_t, 256> palette_{};
    std::array<bool, 256> shown_{};
    int frames_ = 0;
    std::uint64_t work_ = 0;
};

}  // namespace

Result<void> decodeGif(ByteInput& input, PictureSink& sink) {
    GifReading reading{input, false, 0};
    int error = 0;
    const GifFile gif(DGifOpen(&reading, readBytes, &error));
    if (!gif) {
        if (reading.ranOut) return truncated(ImageKind::Gif);
        const char* reason = GifErrorString(error);
        return damaged(ImageKind::Gif, reason != nullptr ? reason : "");
    }
    return GifCompositor(gif.get(), reading, sink).run();
}

}  // namespace blokaro::decoding
