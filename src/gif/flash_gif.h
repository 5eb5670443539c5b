#pragma once
// A screen as "GIF+flash(*.gif)" writes it: a still GIF87a image, or, when
// a cell flashes, a looping two-frame GIF89a animation whose second frame
// shows the flashing cells with ink and paper exchanged. The lookup of the
// input, its reading, the saving and the messages are each program's own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gif/byte_sink.h"
#include "gif/gif_writer.h"
#include "model/screen.h"
#include "result/result.h"

namespace blokaro {

// 256 x 192 palette indices 0-15 (colour number + 8 x bright), pixel (x, y) at y x 256 + x.
using IndexedFrame = std::array<std::uint8_t, static_cast<std::size_t>(ScreenWidth) * ScreenHeight>;

// Phase 1 shows the flashing cells with ink and paper exchanged.
enum class FlashPhase : int { AsStored = 0, Exchanged = 1 };

inline constexpr std::uint16_t FlashDelay = 32;  // hundredths of a second per frame

// True when some attribute has its flash bit set.
bool hasFlashingCell(const ScreenImage& screen);

// A palette's index of each colour, at colour number + 8 x bright.
using ColourIndices = std::array<std::uint8_t, 16>;
// The flash GIF's: its palette is in that order.
inline constexpr ColourIndices FlashGifIndices = [] {
    ColourIndices indices{};
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i);
    return indices;
}();

// Each pixel the index of its cell's ink or paper; in phase Exchanged a
// flashing cell's two are swapped.
void fillIndexedFrame(const ScreenImage& screen, FlashPhase phase, IndexedFrame& frame,
                      const ColourIndices& indices = FlashGifIndices);

// The stream in its three parts, in order, for a caller that words a
// failure by the part it stopped in. A failure is the sink's, or
// Failed::Memory for the frames.
class FlashGifEncoder {
public:
    FlashGifEncoder(const ScreenImage& screen, ByteSink& sink);

    // Signature, screen descriptor, the 16 colours, the looping block of an animation.
    Result<void> writeHead();
    // One frame, or two for an animation.
    Result<void> writeFrames();
    Result<void> writeTrailer() { return writer_.writeTrailer(); }

private:
    const ScreenImage& screen_;
    bool animated_;
    GifWriter writer_;
};

// The whole stream.
Result<void> encodeFlashGif(const ScreenImage& screen, ByteSink& sink);

// The names the export tries for path, in order: path, path + ".scr" and
// path + ".SCR". The first that accepts takes, or none.
template <typename Accepts>
std::optional<std::string> lookUpScreenFile(const std::string& path, Accepts accepts) {
    for (const char* suffix : {"", ".scr", ".SCR"}) {
        std::string name = path + suffix;
        if (accepts(name)) return name;
    }
    return std::nullopt;
}

// "x.scr" -> "x.gif", "x.SCR" -> "x.GIF" (case-sensitive), anything else
// gets ".gif" appended.
std::string gifNameFor(const std::string& inputName);

}  // namespace blokaro
