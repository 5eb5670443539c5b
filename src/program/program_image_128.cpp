// The 128K program: whole frames in every bank the player leaves free, each
// copied at its turn into a buffer in bank 2 and drawn into the screen not
// on show, which the player shows at the next interrupt.
#include <algorithm>

#include "program/player_timing.h"
#include "program/program_image.h"
#include "program/ula_timing.h"
#include "z80/chunk_player_128_code.h"

namespace blokaro {

namespace {

namespace symbols = z80::chunk_player_128_code_symbols;

static_assert(symbols::player_buffer == player_timing::Buffer128, "the count copies into the player's buffer");
static_assert(symbols::player_end <= 0xC000, "the player stays in bank 2");

constexpr std::uint64_t Frame = Ula128.frameTStates;
constexpr std::size_t HeaderBytes = 5;  // delay, pad, the next record's address and bank
constexpr std::size_t RecordBytes = HeaderBytes + ChunkImageSize;
constexpr unsigned MaxInterval = 50;
constexpr unsigned MaxPad = 255;

// A stretch of memory that holds records, as the processor sees it with the
// bank paged, in the order they are filled: the uncontended ones first.
struct Region {
    int bank;
    std::uint32_t start, end;
    bool contended;
};
constexpr Region Regions[] = {
    {2, symbols::player_frames, symbols::player_buffer, false},
    {0, 0xC000, 0x10000, false},
    {4, 0xC000, 0x10000, false},
    {6, 0xC000, 0x10000, false},
    {1, 0xC000, 0x10000, true},
    {3, 0xC000, 0x10000, true},
    {7, 0xDB00, 0x10000, true},  // above bank 7's screen
    {5, 0x5F00, 0x8000, true},   // above the tables
};

struct Place {
    const Region* region;
    std::uint32_t address;
};

std::vector<Place> places(std::size_t count) {
    std::vector<Place> list;
    for (const Region& region : Regions)
        for (std::uint32_t at = region.start; at + RecordBytes <= region.end && list.size() < count; at += RecordBytes)
            list.push_back({&region, at});
    return list;
}

std::uint32_t bankBase(int bank) { return bank == 5 ? 0x4000 : bank == 2 ? 0x8000 : 0xC000; }

std::uint64_t margin(std::uint64_t finish) { return 1500 + finish / 50; }

bool nearFrameEdge(std::uint64_t finish) {
    const std::uint64_t into = finish % Frame;
    const std::uint64_t m = margin(finish);
    return into < m || into + m > Frame;
}

struct Timed {
    unsigned pad = 0;
    std::uint64_t finish = 0;  // the later of its two screens
    unsigned lead = 0;         // the TV frames from its turn to its end
};

// A wait before the draw until its end, into either screen, lies clear of
// a TV frame's edge and in the same TV frame.
std::optional<Timed> timed(const ChunkImage& frame, bool contended) {
    for (unsigned pad = 0; pad <= MaxPad; ++pad) {
        const std::uint64_t into7 = player_timing::rawFinish128(frame, contended, true, pad);
        const std::uint64_t into5 = player_timing::rawFinish128(frame, contended, false, pad);
        if (nearFrameEdge(into7) || nearFrameEdge(into5) || into7 / Frame != into5 / Frame) continue;
        const std::uint64_t finish = std::max(into7, into5);
        return Timed{pad, finish, static_cast<unsigned>(finish / Frame)};
    }
    return std::nullopt;
}

}  // namespace

std::size_t rawFrameCapacity128() { return places(SIZE_MAX).size(); }

ProgramBuild buildProgram128(std::span<const ChunkImage> frames, const ProgramOptions& options) {
    ProgramBuild build;
    build.askedInterval = intervalForFps(options.fps);
    const std::size_t count = std::min(frames.size(), rawFrameCapacity128());
    const std::vector<Place> at = places(count);
    std::vector<Timed> times;
    unsigned interval = build.askedInterval;
    for (std::size_t r = 0; r < count; ++r) {
        const auto t = timed(frames[r], at[r].region->contended);
        if (!t) return build;
        times.push_back(*t);
        interval = std::max(interval, t->lead + 1);
    }
    if (interval > MaxInterval || (!options.slower && interval != build.askedInterval)) return build;
    build.framesThatFit = count;
    if (count < frames.size()) return build;

    ProgramImage image;
    image.machine = Machine::spectrum128;
    image.banks.resize(BankCount);
    auto put = [&](int bank, std::uint32_t address, std::span<const std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(),
                  image.banks[static_cast<std::size_t>(bank)].begin() + (address - bankBase(bank)));
    };
    auto putByte = [&](int bank, std::uint32_t address, unsigned value) {
        const std::uint8_t byte = static_cast<std::uint8_t>(value);
        put(bank, address, std::span(&byte, 1));
    };
    put(2, symbols::play, z80::chunk_player_128_code);
    for (std::size_t r = 0; r < count; ++r) {
        const Place& place = at[r];
        const Place& next = at[(r + 1) % count];
        const int bank = place.region->bank;
        putByte(bank, place.address, interval - times[r].lead - 1);
        putByte(bank, place.address + 1, times[r].pad);
        putByte(bank, place.address + 2, next.address & 0xFF);
        putByte(bank, place.address + 3, (next.address >> 8) & 0xFF);
        putByte(bank, place.address + 4, static_cast<unsigned>(next.region->bank));
        put(bank, place.address + HeaderBytes, frames[r]);
        build.records.push_back(
            {FrameForm::Raw, false, r, RecordBytes, times[r].finish, interval - times[r].lead - 1, times[r].pad});
    }
    putByte(2, symbols::param_first, at[0].address & 0xFF);
    putByte(2, symbols::param_first + 1, (at[0].address >> 8) & 0xFF);
    putByte(2, symbols::param_first_bank, static_cast<unsigned>(at[0].region->bank));
    putByte(2, symbols::param_border, static_cast<unsigned>(options.border));
    if (options.attributes) {
        put(5, 0x4000 + ScreenBitmapSize, *options.attributes);
        putByte(2, symbols::param_fill, 0);
        image.attributesLoaded = true;
    } else {
        putByte(2, symbols::param_fill, 1);
        putByte(2, symbols::param_attribute, DefaultAttribute);
    }
    image.entry = symbols::play;
    image.paging = 0x10;  // the 48 BASIC ROM, bank 0 at C000h, bank 5's screen
    image.border = options.border;
    image.frameCount = count;
    build.interval = interval;
    build.formCounts[static_cast<std::size_t>(FrameForm::Raw)] = count;
    build.image = std::move(image);
    return build;
}

}  // namespace blokaro
