#include "program/program_recognition.h"

#include <libspectrum.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "z80/chunk_player_128_code.h"
#include "z80/chunk_player_code.h"

namespace blokaro {

namespace {

namespace symbols = z80::chunk_player_code_symbols;
namespace symbols128 = z80::chunk_player_128_code_symbols;

constexpr std::size_t HeaderLength = 19;  // flag, type, name, three words, checksum

struct TapBlock {
    const std::uint8_t* data;  // from the flag on
    std::size_t length;
};

std::vector<TapBlock> tapBlocks(const std::uint8_t* bytes, std::size_t size) {
    std::vector<TapBlock> blocks;
    for (std::size_t at = 0; size - at >= 2;) {
        const std::size_t length = bytes[at] | std::size_t{bytes[at + 1]} << 8;
        if (length > size - at - 2) return {};
        blocks.push_back({bytes + at + 2, length});
        at += 2 + length;
        if (blocks.size() > 16) return {};
    }
    return blocks;
}

bool isHeader(const TapBlock& block, std::uint8_t type, std::string_view name) {
    if (block.length != HeaderLength || block.data[0] != 0x00 || block.data[1] != type) return false;
    std::array<char, 10> padded;
    padded.fill(' ');
    std::copy(name.begin(), name.end(), padded.begin());
    return std::memcmp(block.data + 2, padded.data(), padded.size()) == 0;
}

// The blocks of program_writers' tape: the loader's header and line 10 that
// starts with CLEAR VAL, the frames' and the player's CODE, and perhaps the
// colours'.
bool isProgramTape(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<TapBlock> blocks = tapBlocks(bytes, size);
    if (blocks.size() != 6 && blocks.size() != 8) return false;
    const TapBlock& loader = blocks[1];
    constexpr std::uint8_t TokenClear = 0xFD, TokenVal = 0xB0;
    const bool loaderLine = loader.length > 8 && loader.data[0] == 0xFF && loader.data[1] == 0 &&
                            loader.data[2] == 10 && loader.data[5] == TokenClear && loader.data[6] == TokenVal;
    if (!isHeader(blocks[0], 0, "blokaro") || !loaderLine) return false;
    return isHeader(blocks[2], 3, "frames") && isHeader(blocks[4], 3, "player") &&
           (blocks.size() == 6 || isHeader(blocks[6], 3, "colours"));
}

// The 128K's: the loader, bank 5's screen and frames, bank 2 with the
// player, then the other banks as headerless blocks, one a bank.
bool isProgramTape128(const std::uint8_t* bytes, std::size_t size) {
    const std::vector<TapBlock> blocks = tapBlocks(bytes, size);
    if (blocks.size() < 6 || blocks.size() > 6 + 6) return false;
    constexpr std::uint8_t TokenClear = 0xFD, TokenVal = 0xB0;
    const TapBlock& loader = blocks[1];
    const bool loaderLine = loader.length > 8 && loader.data[0] == 0xFF && loader.data[1] == 0 &&
                            loader.data[2] == 10 && loader.data[5] == TokenClear && loader.data[6] == TokenVal;
    if (!isHeader(blocks[0], 0, "blokaro") || !loaderLine || !isHeader(blocks[2], 3, "screen") ||
        !isHeader(blocks[4], 3, "player"))
        return false;
    return std::all_of(blocks.begin() + 6, blocks.end(),
                       [](const TapBlock& block) { return block.length > 2 && block.data[0] == 0xFF; });
}

struct SnapFree {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};

// A 128K snapshot (a .sna reads as a Pentagon, which names no machine)
// running the 128K player from its entry, its code where it belongs in bank 2.
bool isProgramSnapshot128(libspectrum_snap& snap) {
    if (libspectrum_snap_pc(&snap) != symbols128::play) return false;
    const libspectrum_byte* bank2 = libspectrum_snap_pages(&snap, 2);
    if (bank2 == nullptr) return false;
    constexpr std::size_t Origin = symbols128::thread_set;  // the code's first byte
    constexpr std::size_t CodeLength = 128;                 // the start-up, which nothing patches
    static_assert(Origin >= 0x8000 && symbols128::play + CodeLength <= symbols128::param_border);
    const auto code = z80::chunk_player_128_code.begin() + (symbols128::play - Origin);
    return std::equal(code, code + CodeLength, bank2 + (symbols128::play - 0x8000));
}

// A 48K snapshot running the player from its entry, the stack below the
// frames, with the player's code (up to its parameters) where it belongs.
bool isProgramSnapshot(const std::uint8_t* bytes, std::size_t size, libspectrum_id_t type) {
    const std::unique_ptr<libspectrum_snap, SnapFree> snap(libspectrum_snap_alloc());
    if (libspectrum_snap_read(snap.get(), bytes, size, type, nullptr) != LIBSPECTRUM_ERROR_NONE) return false;
    if ((libspectrum_machine_capabilities(libspectrum_snap_machine(snap.get())) &
         LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY) != 0)
        return isProgramSnapshot128(*snap);
    if (libspectrum_snap_machine(snap.get()) != LIBSPECTRUM_MACHINE_48) return false;
    // A .sna keeps the program counter on the stack, which libspectrum pops.
    if (libspectrum_snap_pc(snap.get()) != symbols::play) return false;
    // The player lives in the top page, 0 at C000h on the 48K machine.
    const libspectrum_byte* top = libspectrum_snap_pages(snap.get(), 0);
    if (top == nullptr) return false;
    // The player's bytes start where the frames must end; play lies inside them.
    constexpr std::size_t Origin = symbols::player_frames_end;
    constexpr std::size_t CodeLength = symbols::param_frames - symbols::play;
    static_assert(Origin >= 0xC000 && Origin <= symbols::play && symbols::play < symbols::param_frames);
    const auto code = z80::chunk_player_code.begin() + (symbols::play - Origin);
    return std::equal(code, code + CodeLength, top + (symbols::play - 0xC000));
}

}  // namespace

bool isProgramFile(const std::uint8_t* bytes, std::size_t size) {
    // Less than a snapshot's header, and than the loader's two blocks.
    if (bytes == nullptr || size < 64) return false;
    if (isProgramTape(bytes, size) || isProgramTape128(bytes, size)) return true;
    // program writes a .sna of the 48K or 128K machine's length only, anything else as a .z80.
    constexpr std::size_t Sna48 = 27 + 0xC000, Sna128 = 131103, Sna128Repeated = 147487;
    const bool sna = size == Sna48 || size == Sna128 || size == Sna128Repeated;
    return isProgramSnapshot(bytes, size, sna ? LIBSPECTRUM_ID_SNAPSHOT_SNA : LIBSPECTRUM_ID_SNAPSHOT_Z80);
}

}  // namespace blokaro
