#pragma once
// Threads, the player's fast form of a frame: the addresses of routines that
// the player runs one after another by RET, each storing one chunk byte's
// four screen bytes or moving to another place on the screen. A whole frame
// walks the screen row by row; a change names only the bytes that differ
// from the frame on the screen, each run of them after the address it starts
// at.
#include <cstdint>
#include <optional>
#include <vector>

#include "model/chunk.h"

namespace blokaro {

struct ThreadStep {
    enum class Kind { set, byte, rowEven, rowOdd, rowThird, exit };
    Kind kind;
    std::uint16_t value = 0;  // set: the screen address; byte: the chunk byte
};

using PlayerThread = std::vector<ThreadStep>;

// The screen address of the top pixel line of chunk byte `index`'s four.
std::uint16_t chunkByteScreenAddress(std::size_t index);

// The whole frame, or (with the frame on the screen) only what changed.
PlayerThread threadFor(const ChunkImage& frame, const ChunkImage* onScreen);

// Where a player keeps the thread's routines, and where the screen a thread
// is drawn into lies from the 48K's at 4000h.
struct ThreadLayout {
    std::uint16_t set, routines, rowEven, rowOdd, rowThird, exit;
    std::uint16_t screenOffset = 0;
};

// The 48K player's.
ThreadLayout threadLayout48();

// The thread's bytes as the player reads them.
std::vector<std::uint8_t> threadBytes(const PlayerThread& thread, const ThreadLayout& layout = threadLayout48());

}  // namespace blokaro
