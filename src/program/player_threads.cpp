#include "program/player_threads.h"

#include "z80/chunk_player_code.h"

namespace blokaro {

namespace {

namespace symbols = z80::chunk_player_code_symbols;

constexpr std::size_t RowBytes = 32;
constexpr std::size_t Rows = ChunkImageSize / RowBytes;

// What takes the thread from the end of chunk row `row` to the start of the next.
ThreadStep::Kind rowEnd(std::size_t row) {
    if (row % 2 == 0) return ThreadStep::Kind::rowEven;
    return (row / 2) % 8 == 7 ? ThreadStep::Kind::rowThird : ThreadStep::Kind::rowOdd;
}

std::uint16_t routineAddress(const ThreadStep& step, const ThreadLayout& layout) {
    switch (step.kind) {
    case ThreadStep::Kind::set:
        return layout.set;
    case ThreadStep::Kind::byte:
        return static_cast<std::uint16_t>(layout.routines + 16 * step.value);
    case ThreadStep::Kind::rowEven:
        return layout.rowEven;
    case ThreadStep::Kind::rowOdd:
        return layout.rowOdd;
    case ThreadStep::Kind::rowThird:
        return layout.rowThird;
    case ThreadStep::Kind::exit:
        return layout.exit;
    }
    return layout.exit;
}

void pushWord(std::vector<std::uint8_t>& bytes, std::uint16_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

}  // namespace

std::uint16_t chunkByteScreenAddress(std::size_t index) {
    const std::size_t row = index / RowBytes;
    const std::size_t characterRow = row / 2;
    const std::size_t line = (row % 2) * 4;
    return static_cast<std::uint16_t>(0x4000 | (characterRow / 8) << 11 | line << 8 | (characterRow % 8) << 5 |
                                      index % RowBytes);
}

PlayerThread threadFor(const ChunkImage& frame, const ChunkImage* onScreen) {
    PlayerThread thread;
    // A single unchanged byte between two changed ones is drawn again: two
    // bytes of thread against the four of a new address.
    auto changed = [&](std::size_t i) { return onScreen == nullptr || (*onScreen)[i] != frame[i]; };
    // Where the screen address stands: before byte `next` of the row, or
    // past the end of row `endedRow`, from where a row routine goes on.
    std::optional<std::size_t> next;
    std::optional<std::size_t> endedRow;
    for (std::size_t row = 0; row < Rows; ++row) {
        for (std::size_t x = 0; x < RowBytes; ++x) {
            const std::size_t i = row * RowBytes + x;
            const bool draw = changed(i) || (next == i && x + 1 < RowBytes && changed(i + 1));
            if (!draw) continue;
            if (next != i) {
                if (x == 0 && endedRow == row - 1)
                    thread.push_back({rowEnd(row - 1)});
                else
                    thread.push_back({ThreadStep::Kind::set, chunkByteScreenAddress(i)});
            }
            thread.push_back({ThreadStep::Kind::byte, frame[i]});
            next = x + 1 < RowBytes ? std::optional<std::size_t>(i + 1) : std::nullopt;
            endedRow = x + 1 < RowBytes ? std::nullopt : std::optional<std::size_t>(row);
        }
    }
    thread.push_back({ThreadStep::Kind::exit});
    return thread;
}

ThreadLayout threadLayout48() {
    return {symbols::thread_set,     symbols::player_routines,  symbols::thread_row_even,
            symbols::thread_row_odd, symbols::thread_row_third, symbols::thread_exit};
}

std::vector<std::uint8_t> threadBytes(const PlayerThread& thread, const ThreadLayout& layout) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(thread.size() * 2 + 2);
    for (const ThreadStep& step : thread) {
        pushWord(bytes, routineAddress(step, layout));
        if (step.kind == ThreadStep::Kind::set)
            pushWord(bytes, static_cast<std::uint16_t>(step.value + layout.screenOffset));
    }
    return bytes;
}

}  // namespace blokaro
