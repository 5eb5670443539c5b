// The 128K program: frames in every bank the player leaves free, each
// copied (or unpacked) at its turn into a buffer in bank 2 and drawn into
// the screen not on show, which the player shows at the next interrupt. A
// frame is stored whole, or (drawn into a screen that holds the frame two
// before) as a thread of the changes from that frame where it is smaller or
// faster, either of them ZX0- or LZ4-packed where memory needs it.
#include <algorithm>
#include <map>
#include <tuple>

#include "lz4/lz4_packer.h"
#include "program/player_threads.h"
#include "program/player_timing.h"
#include "program/program_image.h"
#include "program/ula_timing.h"
#include "z80/chunk_player_128_code.h"
#include "zx0/zx0_packer.h"

namespace blokaro {

namespace {

namespace symbols = z80::chunk_player_128_code_symbols;

static_assert(symbols::player_end <= 0xC000, "the player stays in bank 2");

constexpr std::uint64_t Frame = Ula128.frameTStates;
// Delay, pad, the next record's address and bank, the form, the data's length.
constexpr std::size_t HeaderBytes = 8;
constexpr unsigned MaxInterval = 50;
constexpr unsigned MaxPad = 255;
constexpr std::uint32_t PlayerStart = symbols::thread_set;
// Its thread_set moves bank 5's screen addresses to the screen being drawn.
ThreadLayout layout128() {
    return {symbols::thread_set,     symbols::player_routines,  symbols::thread_row_even,
            symbols::thread_row_odd, symbols::thread_row_third, symbols::thread_exit};
}

// A stretch of memory that holds records, as the processor sees it with the
// bank paged, in the order they are filled: the uncontended ones first.
// Bank 2's ends where the buffer starts.
struct Region {
    int bank;
    std::uint32_t start, end;
    bool contended;
};
constexpr Region Regions[] = {
    {2, symbols::player_frames, 0, false},
    {0, 0xC000, 0x10000, false},
    {4, 0xC000, 0x10000, false},
    {6, 0xC000, 0x10000, false},
    {1, 0xC000, 0x10000, true},
    {3, 0xC000, 0x10000, true},
    {7, 0xDB00, 0x10000, true},  // above bank 7's screen
    {5, Bank5FramesStart, 0x8000, true},
};

// All the regions hold, bank 2's up to the player: no plan's records fill more.
constexpr std::uint32_t roomForRecords() {
    std::uint32_t room = 0;
    for (const Region& region : Regions) room += (region.bank == 2 ? PlayerStart : region.end) - region.start;
    return room;
}

std::uint32_t bankBase(int bank) { return bank == 5 ? 0x4000 : bank == 2 ? 0x8000 : 0xC000; }

bool nearFrameEdge(std::uint64_t finish) { return player_timing::nearFrameEdge(finish, Frame); }

struct Candidate {
    FrameForm form = FrameForm::Raw;
    std::vector<std::uint8_t> data;  // as the record holds it
    PlayerThread steps;              // a thread's
    std::size_t unpacked = 0;        // the bytes it puts in the buffer
    player_timing::Fetch128 fetch = player_timing::Fetch128::copy;
    bool thread() const { return threadForm(form); }
};

// The packers, as the player's table of forms has them: the forms of a
// whole frame and of a thread in the packer's stream, the player's way of
// unpacking it, and the packer (nothing for an input it refuses). A new
// packed form is a row here, its fetch in player_timing's finish128 and its
// rows in chunk_player_128.asm's forms.
struct Packer {
    FramePacking packing;  // the --pack value that takes it alone
    FrameForm whole, thread;
    player_timing::Fetch128 fetch;
    Result<std::vector<std::uint8_t>> (*pack)(std::span<const std::uint8_t>);
};
const Packer Packers[] = {
    {FramePacking::Zx0, FrameForm::Zx0, FrameForm::ThreadZx0, player_timing::Fetch128::zx0,
     [](std::span<const std::uint8_t> in) { return zx0::tryPack(in); }},
    {FramePacking::Lz4, FrameForm::Lz4, FrameForm::ThreadLz4, player_timing::Fetch128::lz4, lz4::tryPack},
};

// Which forms a plan may take: unpacked ones, packed ones (of every packer,
// or of `only`'s), or both.
struct Packing {
    bool unpacked, packed;
    std::optional<FramePacking> only;
    bool takes(const Packer& packer) const { return packed && (!only || *only == packer.packing); }
};

// The forms of each frame drawn over each frame before (or whole), made
// once for all the plans tried: unpacked, and packed by each packer.
class CandidateCache {
public:
    CandidateCache(std::span<const ChunkImage> frames, const ProgramOptions& options)
        : frames_(frames), options_(options) {}

    std::vector<const Candidate*> of(std::size_t frame, const std::size_t* before, Packing packing) {
        std::vector<const Candidate*> list;
        auto take = [&](const std::size_t* over) {
            if (packing.unpacked) list.push_back(form(frame, over, Unpacked));
            for (std::size_t p = 0; p < std::size(Packers); ++p)
                if (packing.takes(Packers[p]))
                    if (const Candidate* c = form(frame, over, p)) list.push_back(c);
        };
        take(nullptr);
        if (before != nullptr && options_.delta) take(before);
        return list;
    }

private:
    static constexpr std::size_t Unpacked = SIZE_MAX;

    // The frame (over `before`, or whole) unpacked, or packed by
    // Packers[packer]: made once, packed only when a plan asks for it;
    // nothing for a form the packer refuses.
    const Candidate* form(std::size_t frame, const std::size_t* before, std::size_t packer) {
        const auto key = std::tuple(frame, before != nullptr ? *before : SIZE_MAX, packer);
        auto found = cache_.find(key);
        if (found != cache_.end()) return found->second ? &*found->second : nullptr;
        std::optional<Candidate> made;
        if (packer == Unpacked) {
            Candidate& unpacked = made.emplace();
            if (before == nullptr) {
                unpacked.data.assign(frames_[frame].begin(), frames_[frame].end());
            } else {
                unpacked.form = FrameForm::Thread;
                unpacked.steps = threadFor(frames_[frame], &frames_[*before]);
                unpacked.data = threadBytes(unpacked.steps, layout128());
            }
            unpacked.unpacked = unpacked.data.size();
        } else {
            const Candidate& unpacked = *form(frame, before, Unpacked);
            if (Result<std::vector<std::uint8_t>> stream = Packers[packer].pack(unpacked.data)) {
                Candidate& c = made.emplace(unpacked);
                c.form = unpacked.thread() ? Packers[packer].thread : Packers[packer].whole;
                c.fetch = Packers[packer].fetch;
                c.data = std::move(stream.value());
            }
        }
        const auto& stored = cache_.emplace(key, std::move(made)).first->second;
        return stored ? &*stored : nullptr;
    }

    std::span<const ChunkImage> frames_;
    const ProgramOptions& options_;
    std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::optional<Candidate>> cache_;
};

struct Planned {
    std::size_t frame;
    const Candidate* candidate;
    int screen;  // 7, 5, or 0 for either (an odd count, whose records change screens each pass)
    int bank = 0;
    std::uint32_t address = 0;
    bool woken = false;  // in the wait at its turn, not straight after the swap
    unsigned pad = 0;
    std::uint64_t finish = 0;
    unsigned lead() const { return static_cast<unsigned>(finish / Frame); }
};

// The finish of a record, into the screens it may be drawn into, with the
// wait that keeps every one clear of a TV frame's edge and in one TV frame.
bool settle(Planned& p, const std::span<const ChunkImage> frames, bool contended, std::uint16_t buffer) {
    for (p.pad = 0; p.pad <= MaxPad; ++p.pad) {
        std::uint64_t low = UINT64_MAX, high = 0;
        for (const int screen : {7, 5}) {
            if (p.screen != 0 && p.screen != screen) continue;
            const Candidate& c = *p.candidate;
            const player_timing::Draw128 draw{.length = c.data.size(),
                                              .fetch = c.fetch,
                                              .stream = &c.data,
                                              .sourceContended = contended,
                                              .intoBank7 = screen == 7,
                                              .buffer = buffer,
                                              .frame = &frames[p.frame],
                                              .thread = c.thread() ? &c.steps : nullptr,
                                              .woken = p.woken};
            const std::uint64_t finish = player_timing::finish128(draw, p.pad);
            low = std::min(low, finish);
            high = std::max(high, finish);
        }
        if (nearFrameEdge(low) || nearFrameEdge(high) || low / Frame != high / Frame) continue;
        p.finish = high;
        return true;
    }
    return false;
}

// A record as it is written, its data its own (the candidates die with
// their planner).
struct Written {
    Planned planned;
    FrameForm form;
    std::vector<std::uint8_t> data;
};

struct Plan {
    std::vector<Planned> records;
    std::vector<Written> written;
    std::size_t loop = 0;      // the record the last goes on to
    bool presetFirst = false;  // both screens hold frame 0 at the start
    bool routines = false;
    std::uint16_t buffer = 0;
};

class Planner {
public:
    Planner(std::span<const ChunkImage> frames, CandidateCache& cache, Packing packing)
        : frames_(frames), cache_(cache), packing_(packing) {}

    // Records for frames[0..count) at one frame every n TV frames, as
    // changes where they help (or only whole), or nothing when they do not
    // fit in memory or in time.
    // With `anyTime`, only whether the smallest forms fit in memory.
    std::optional<Plan> plan(std::size_t count, unsigned n, bool changes, bool anyTime = false) {
        Plan plan;
        // The records so far, against the room for them all: frames past
        // those that overfill it are never packed.
        std::size_t bytes = 0;
        auto add = [&](const Planned& p) {
            plan.records.push_back(p);
            bytes += HeaderBytes + p.candidate->data.size();
            return bytes <= roomForRecords();
        };
        if (changes) {
            // Both screens hold frame 0 when the program starts, and the
            // records show frames 1, 2, ...: the one numbered s is drawn into
            // the screen that holds frame s - 2's (frame 0 for the first two),
            // bank 7's when s is odd on the first pass (a thread draws into
            // either). The last draws frame 1 over frame count - 1 and goes
            // on to the second.
            for (std::size_t s = 1; s <= count + 1; ++s) {
                const std::size_t frame = s % count;
                const std::size_t before = s < 2 ? 0 : (s - 2) % count;
                // Either screen on later passes when the count is odd.
                const int screen = count % 2 == 1 ? 0 : s % 2 == 1 ? 7 : 5;
                const Candidate* chosen = smallestInTime(frame, &before, screen, n, anyTime);
                if (chosen == nullptr || !add({frame, chosen, screen})) return std::nullopt;
            }
            plan.loop = 1;
            plan.presetFirst = true;
        } else {
            for (std::size_t r = 0; r < count; ++r) {
                const int screen = count % 2 == 0 ? (r % 2 == 0 ? 7 : 5) : 0;
                const Candidate* chosen = smallestInTime(r, nullptr, screen, n, anyTime);
                if (chosen == nullptr || !add({r, chosen, screen})) return std::nullopt;
            }
        }
        std::size_t longest = ChunkImageSize;
        for (const Planned& p : plan.records) {
            plan.routines = plan.routines || p.candidate->thread();
            longest = std::max(longest, p.candidate->unpacked);
        }
        plan.buffer = static_cast<std::uint16_t>((plan.routines ? symbols::player_routines : PlayerStart) - longest);
        if (!place(plan)) return std::nullopt;
        if (anyTime) return plan;
        for (Planned& p : plan.records) {
            const bool contended = std::find_if(std::begin(Regions), std::end(Regions), [&](const Region& region) {
                                       return region.bank == p.bank;
                                   })->contended;
            if (!settle(p, frames_, contended, plan.buffer) || p.lead() >= n) return std::nullopt;
            // A record that waits for its turn is woken there: counted so.
            p.woken = &p == &plan.records.front() || n - p.lead() - 1 > 0;
            if (p.woken && (!settle(p, frames_, contended, plan.buffer) || p.lead() >= n)) return std::nullopt;
        }
        for (const Planned& p : plan.records) plan.written.push_back({p, p.candidate->form, p.candidate->data});
        return plan;
    }

private:
    // The buffer's lowest place, for the choice of forms before placing.
    static std::uint16_t dearestBuffer() { return symbols::player_frames; }

    // Of the frame's forms (over `before`, or whole), the smallest drawn in
    // time for a frame every n TV frames from the dearest memory (with
    // `anyTime`, the smallest); nothing when none is.
    const Candidate* smallestInTime(std::size_t frame, const std::size_t* before, int screen, unsigned n,
                                    bool anyTime) {
        const Candidate* chosen = nullptr;
        for (const Candidate* c : cache_.of(frame, before, packing_)) {
            Planned trial{frame, c, screen};
            if (!anyTime && (!settle(trial, frames_, true, dearestBuffer()) || trial.lead() >= n)) continue;
            if (chosen == nullptr || c->data.size() < chosen->data.size()) chosen = c;
        }
        return chosen;
    }

    // Each record in the first region with room left, in turn.
    bool place(Plan& plan) {
        std::size_t region = 0;
        std::uint32_t at = Regions[0].start;
        for (Planned& p : plan.records) {
            const std::size_t bytes = HeaderBytes + p.candidate->data.size();
            for (;;) {
                const std::uint32_t end = region == 0 ? plan.buffer : Regions[region].end;
                if (at + bytes <= end) break;
                if (++region == std::size(Regions)) return false;
                at = Regions[region].start;
            }
            p.bank = Regions[region].bank;
            p.address = at;
            at += static_cast<std::uint32_t>(bytes);
        }
        return true;
    }

    std::span<const ChunkImage> frames_;
    CandidateCache& cache_;
    Packing packing_;
};

// The first interval from the asked one (only that one without `slower`)
// at which the frames fit: unpacked first, then (by default) packed by any
// packer where that is smaller, or (--pack=zx0, --pack=lz4) packed only, by
// that packer.
std::optional<std::pair<Plan, unsigned>> attempt(std::span<const ChunkImage> frames, std::size_t count,
                                                 const ProgramOptions& options, CandidateCache& cache) {
    const unsigned asked = intervalForFps(options.fps);
    const unsigned last = options.slower ? MaxInterval : asked;
    std::vector<Packing> packings;
    if (!options.packing || *options.packing == FramePacking::Raw) packings.push_back({true, false, std::nullopt});
    if (!options.packing)
        packings.push_back({true, true, std::nullopt});
    else if (*options.packing != FramePacking::Raw)
        packings.push_back({false, true, options.packing});
    for (const Packing packing : packings) {
        // The kinds of plan whose smallest forms fit in memory at all.
        std::vector<bool> kinds;
        for (const bool changes : {true, false})
            if ((!changes || (options.delta && count >= 3)) &&
                Planner(frames, cache, packing).plan(count, 0, changes, true))
                kinds.push_back(changes);
        for (unsigned n = asked; n <= last && !kinds.empty(); ++n)
            for (const bool changes : kinds) {
                Planner planner(frames, cache, packing);
                if (auto plan = planner.plan(count, n, changes)) return std::pair(std::move(*plan), n);
            }
    }
    return std::nullopt;
}

}  // namespace

std::size_t rawFrameCapacity128() {
    std::size_t count = 0;
    for (const Region& region : Regions) {
        const std::uint32_t end = region.bank == 2 ? PlayerStart - ChunkImageSize : region.end;
        count += (end - region.start) / (HeaderBytes + ChunkImageSize);
    }
    return count;
}

ProgramBuild buildProgram128(std::span<const ChunkImage> frames, const ProgramOptions& options) {
    ProgramBuild build;
    build.askedInterval = intervalForFps(options.fps);
    CandidateCache cache(frames, options);
    auto found = attempt(frames, frames.size(), options, cache);
    if (!found) {
        // The most frames from the first that fit with the same options.
        std::size_t low = 0, high = frames.size();
        while (high - low > 1) {
            const std::size_t middle = (low + high) / 2;
            (attempt(frames, middle, options, cache) ? low : high) = middle;
        }
        build.framesThatFit = low;
        return build;
    }
    const auto& [plan, interval] = *found;
    build.framesThatFit = frames.size();
    build.interval = interval;

    ProgramImage image;
    image.machine = Machine::spectrum128;
    image.banks.resize(BankCount);
    auto put = [&](int bank, std::uint32_t address, std::span<const std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(),
                  image.banks[static_cast<std::size_t>(bank)].begin() + (address - bankBase(bank)));
    };
    auto putByte = [&](int bank, std::uint32_t address, std::uint32_t value) {
        const auto byte = static_cast<std::uint8_t>(value);
        put(bank, address, std::span(&byte, 1));
    };
    auto putWord = [&](int bank, std::uint32_t address, std::uint32_t value) {
        putByte(bank, address, value & 0xFF);
        putByte(bank, address + 1, (value >> 8) & 0xFF);
    };
    put(2, PlayerStart, z80::chunk_player_128_code);
    const std::size_t count = plan.written.size();
    for (std::size_t r = 0; r < count; ++r) {
        const Written& w = plan.written[r];
        const Planned& p = w.planned;
        const Planned& next = plan.written[r + 1 < count ? r + 1 : plan.loop].planned;
        const unsigned delay = interval - p.lead() - 1;
        putByte(p.bank, p.address, delay);
        putByte(p.bank, p.address + 1, p.pad);
        putWord(p.bank, p.address + 2, next.address);
        putByte(p.bank, p.address + 4, static_cast<std::uint32_t>(next.bank));
        const FrameForm form = w.form;
        const bool thread = threadForm(form);
        putByte(p.bank, p.address + 5, static_cast<std::uint32_t>(form));
        putWord(p.bank, p.address + 6, static_cast<std::uint32_t>(w.data.size()));
        put(p.bank, p.address + HeaderBytes, w.data);
        build.records.push_back({form, thread, p.frame, HeaderBytes + w.data.size(), p.finish, delay, p.pad});
        ++build.formCounts[static_cast<std::size_t>(form)];
        if (thread) ++build.changeRecords;
        auto& end = image.bankEnds[static_cast<std::size_t>(p.bank)];
        end = std::max<std::uint32_t>(end, p.address + static_cast<std::uint32_t>(HeaderBytes + w.data.size()));
    }
    putWord(2, symbols::param_first, plan.written[0].planned.address);
    putByte(2, symbols::param_first_bank, static_cast<std::uint32_t>(plan.written[0].planned.bank));
    putWord(2, symbols::param_buffer, plan.buffer);
    putByte(2, symbols::param_routines, plan.routines ? 1 : 0);
    putByte(2, symbols::param_border, static_cast<std::uint32_t>(options.border));
    // Both screens as the program starts (the player copies bank 5's
    // attributes to bank 7's).
    if (plan.presetFirst) {
        std::array<std::uint8_t, ScreenBitmapSize> first{};
        chunkToScreenBitmap(frames[0], first.data());
        put(5, 0x4000, first);
        put(7, 0xC000, first);
    }
    if (options.attributes) {
        put(5, 0x4000 + ScreenBitmapSize, *options.attributes);
        image.attributesLoaded = true;
    } else {
        const std::vector<std::uint8_t> attributes(ScreenAttributeCount, DefaultAttribute);
        put(5, 0x4000 + ScreenBitmapSize, attributes);
    }
    putByte(2, symbols::param_fill, 0);
    // Bank 7's screen always (the first frame, or nothing), bank 2 to the player's end.
    image.bankEnds[7] = std::max<std::uint32_t>(image.bankEnds[7], 0xC000 + ScreenImageSize);
    image.bankEnds[2] = symbols::player_end;
    // The banks at C000h the tape's loader loads, in turn.
    std::uint32_t entry = symbols::tape_banks;
    for (const int bank : {0, 1, 3, 4, 6, 7}) {
        const std::uint32_t end = image.bankEnds[static_cast<std::size_t>(bank)];
        if (end == 0) continue;
        putByte(2, entry, static_cast<std::uint32_t>(bank));
        putWord(2, entry + 1, end - 0xC000);
        entry += 3;
    }
    image.entry = symbols::play;
    image.tapeLoader = symbols::tape_load;
    image.paging = 0x10;  // the 48 BASIC ROM, bank 0 at C000h, bank 5's screen
    image.border = options.border;
    image.frameCount = frames.size();
    build.image = std::move(image);
    return build;
}

}  // namespace blokaro
