// GIF through giflib, one frame at a time, composited the way web browsers
// show an animation: the canvas starts transparent, each frame is drawn
// into it within the logical screen (transparent pixels leave what is
// there), and the frame's disposal method says what the next one starts
// from. The file is never held whole.
#include <algorithm>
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
};

int readBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* reading = static_cast<GifReading*>(gif->UserData);
    if (count <= 0) return 0;
    const std::size_t got = reading->input.read(into, static_cast<std::size_t>(count));
    if (got < static_cast<std::size_t>(count)) reading->ranOut = true;
    return static_cast<int>(got);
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
    GifCompositor(GifFileType* gif, GifReading& reading, const FrameConsumer& consumer)
        : gif_(gif), reading_(reading), consumer_(consumer) {}

    DecodeOutcome run() {
        if (!sizeAllowed(std::max(gif_->SWidth, 1), std::max(gif_->SHeight, 1)))
            return {tooLarge(gif_->SWidth, gif_->SHeight)};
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
                    return {"GIF animation of more than " + std::to_string(MaxGifFrames) + " frames"};
                DecodeOutcome outcome = readFrame(control);
                if (!outcome.ok()) return outcome;
                control = GraphicsControlBlock{};
                control.TransparentColor = NO_TRANSPARENT_COLOR;
            } else {
                return {damaged(ImageKind::Gif, "unknown block")};
            }
        }
        if (frames_ == 0) return {damaged(ImageKind::Gif, "no frames")};
        return {};
    }

private:
    DecodeOutcome libraryFailure() const {
        if (reading_.ranOut) return {truncated(ImageKind::Gif)};
        const char* reason = GifErrorString(gif_->Error);
        return {damaged(ImageKind::Gif, reason != nullptr ? reason : "")};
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

    DecodeOutcome readFrame(const GraphicsControlBlock& control) {
        if (DGifGetImageDesc(gif_) == GIF_ERROR) return libraryFailure();
        FrameInfo frame;
        frame.left = gif_->Image.Left;
        frame.top = gif_->Image.Top;
        frame.width = gif_->Image.Width;
        frame.height = gif_->Image.Height;
        frame.interlaced = gif_->Image.Interlace;
        frame.colours = gif_->Image.ColorMap != nullptr ? gif_->Image.ColorMap : gif_->SColorMap;
        frame.control = control;
        if (!sizeAllowed(frame.width, frame.height)) {
            if (frame.width <= 0 || frame.height <= 0) return {damaged(ImageKind::Gif, "a frame without pixels")};
            return {tooLarge(frame.width, frame.height)};
        }
        if (frame.colours == nullptr) return {damaged(ImageKind::Gif, "a frame without a colour table")};
        if (!prepareCanvas(frame)) return {"out of memory"};
        const auto canvasPixels =
            static_cast<std::uint64_t>(canvas_.width) * static_cast<std::uint64_t>(canvas_.height);
        if (canvasPixels * static_cast<std::uint64_t>(frames_) > MaxGifCanvasPixels)
            return {"GIF animation of more than " + std::to_string(MaxGifCanvasPixels / canvasPixels) + " frames of " +
                    std::to_string(canvas_.width) + " x " + std::to_string(canvas_.height) + " pixels"};

        if (disposalOf(frame.control) == Disposal::RestorePrevious) previous_ = canvas_;
        const DecodeOutcome drawn = drawFrame(frame);
        forgetSavedImage();
        if (!drawn.ok()) return drawn;
        if (!consumer_(canvas_)) return {"", true};
        dispose(frame);
        return {};
    }

    // A screen of 0 pixels takes the first frame's extent, as browsers do.
    [[nodiscard]] bool prepareCanvas(const FrameInfo& frame) {
        if (!canvas_.pixels.empty()) return true;
        const int width = gif_->SWidth > 0 ? gif_->SWidth : std::min(frame.left + frame.width, MaxImageSide);
        const int height = gif_->SHeight > 0 ? gif_->SHeight : std::min(frame.top + frame.height, MaxImageSide);
        return allocate(canvas_, width, height);
    }

    DecodeOutcome drawFrame(const FrameInfo& frame) {
        line_.resize(static_cast<std::size_t>(frame.width));
        const int right = std::min(frame.left + frame.width, canvas_.width);
        const int transparent = frame.control.TransparentColor;
        for (const int row : rowOrder(frame.height, frame.interlaced)) {
            if (DGifGetLine(gif_, line_.data(), frame.width) == GIF_ERROR) return libraryFailure();
            const int y = frame.top + row;
            if (y >= canvas_.height) continue;
            std::uint8_t* out = canvas_.row(y);
            for (int x = frame.left; x < right; ++x) {
                const int index = line_[static_cast<std::size_t>(x - frame.left)];
                // Indices past the colour table show nothing, like transparent ones.
                if (index == transparent || index >= frame.colours->ColorCount) continue;
                const GifColorType& colour = frame.colours->Colors[index];
                std::uint8_t* pixel = out + static_cast<std::size_t>(x) * 4;
                pixel[0] = colour.Red;
                pixel[1] = colour.Green;
                pixel[2] = colour.Blue;
                pixel[3] = 0xFF;
            }
        }
        return {};
    }

    void dispose(const FrameInfo& frame) {
        if (disposalOf(frame.control) == Disposal::RestorePrevious) {
            std::swap(canvas_, previous_);
        } else if (disposalOf(frame.control) == Disposal::RestoreBackground) {
            const int right = std::min(frame.left + frame.width, canvas_.width);
            const int bottom = std::min(frame.top + frame.height, canvas_.height);
            for (int y = frame.top; y < bottom; ++y)
                if (right > frame.left)
                    std::memset(canvas_.row(y) + static_cast<std::size_t>(frame.left) * 4, 0,
                                static_cast<std::size_t>(right - frame.left) * 4);
        }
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
    const FrameConsumer& consumer_;
    RgbaImage canvas_;
    RgbaImage previous_;
    std::vector<GifPixelType> line_;
    int frames_ = 0;
};

}  // namespace

DecodeOutcome decodeGif(ByteInput& input, const FrameConsumer& consumer) {
    GifReading reading{input, false};
    int error = 0;
    const GifFile gif(DGifOpen(&reading, readBytes, &error));
    if (!gif) {
        if (reading.ranOut) return {truncated(ImageKind::Gif)};
        const char* reason = GifErrorString(error);
        return {damaged(ImageKind::Gif, reason != nullptr ? reason : "")};
    }
    return GifCompositor(gif.get(), reading, consumer).run();
}

}  // namespace blokaro::decoding
