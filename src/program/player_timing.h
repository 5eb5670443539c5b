#pragma once
// The player's cost of a frame, counted from its own instructions: the
// T-states of each, the memory cycles in them that reach the ULA's memory
// (delayed as ula_timing.h says, by the frame's T-state at which they fall)
// and the frame interrupts that come in between. Counted from the start of
// the TV frame whose interrupt wakes the player for the frame to its arrival
// at frame_drawn, so that the T-states tell the TV frame in which the frame
// is finished.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/chunk.h"
#include "program/player_threads.h"

namespace blokaro::player_timing {

// How near the end of a TV frame a frame's end may come and still be sure
// of its TV frame: more than the count's error against the machine.
inline std::uint64_t frameEdgeMargin(std::uint64_t finish) { return 1500 + finish / 50; }
inline bool nearFrameEdge(std::uint64_t finish, std::uint64_t frameTStates) {
    const std::uint64_t into = finish % frameTStates;
    const std::uint64_t margin = frameEdgeMargin(finish);
    return into < margin || into + margin > frameTStates;
}

// The wait before a draw, in the player's units, and what one costs.
inline constexpr std::uint64_t PadUnitTStates = 252;

// A thread at `address` (what the first RET reads), or a raw frame whose
// bytes lie at `address` (a packed one's in the unpacking buffer).
std::uint64_t threadFinish(const PlayerThread& thread, std::uint16_t address, unsigned pad, bool packed);
std::uint64_t rawFinish(const ChunkImage& frame, std::uint16_t address, unsigned pad);

// At most the T-states from frame_drawn to the wait for the next frame's
// turn when that frame is not packed: the loop's bookkeeping.
std::uint64_t preparationBound();

// The 48K player's unpackers: unpack_zx0 (a ZX0 stream) and unpack_lz4 (an
// LZ4 block and its end mark).
enum class Unpacker { zx0, lz4 };

// The unpacker from its first instruction to its return, for a stream at
// `address`, started `start` T-states after a TV frame's start, its bytes
// written out of contended memory: contention and the frame interrupts
// counted, instruction by instruction on the stream. A stream the unpacker
// cannot read never ends.
std::uint64_t unpackTStates(Unpacker unpacker, std::span<const std::uint8_t> stream, std::uint16_t address,
                            std::uint64_t start);
// The preparation of a packed frame, its stream at `address`, from
// frame_drawn `start` T-states after a TV frame's start to the wait for its
// turn: the bookkeeping's bound before the unpacker's call and after its
// return, and that unpacking.
std::uint64_t packedPreparation(Unpacker unpacker, std::span<const std::uint8_t> stream, std::uint16_t address,
                                std::uint64_t start);

// A record of the 128K player: its data's length, copied at its turn from
// its bank (contended or not) into the buffer, or unpacked there when it is
// a ZX0 stream or an LZ4 block, then drawn into bank 7's screen at C000h or bank 5's at
// 4000h, as a raw frame or a thread.
enum class Fetch128 { copy, zx0, lz4 };  // how the data reaches the buffer: the player's forms table
struct Draw128 {
    std::size_t length = 0;
    Fetch128 fetch = Fetch128::copy;
    const std::vector<std::uint8_t>* stream = nullptr;  // a packed record's data, for its unpacker
    bool sourceContended = false;
    bool intoBank7 = false;
    std::uint16_t buffer = 0;
    const ChunkImage* frame = nullptr;     // a raw frame's
    const PlayerThread* thread = nullptr;  // or a thread's steps
    // Woken at its turn in the wait (a delay of 1 or more, or the first),
    // rather than drawn straight after the swap that shows the frame before.
    bool woken = false;
};

// From the start of the TV frame of its turn to frame_drawn.
std::uint64_t finish128(const Draw128& draw, unsigned pad);

}  // namespace blokaro::player_timing
