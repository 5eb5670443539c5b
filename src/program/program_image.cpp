#include "program/program_image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "lz4/lz4_packer.h"
#include "program/player_threads.h"
#include "program/player_timing.h"
#include "program/ula_timing.h"
#include "z80/chunk_player_code.h"
#include "zx0/zx0_packer.h"

namespace blokaro {

namespace {

namespace symbols = z80::chunk_player_code_symbols;

constexpr std::uint32_t CodeStart = symbols::play < symbols::thread_set ? symbols::play : symbols::thread_set;
// The player's end wraps to 0 when its code reaches 65536: it must stay below.
static_assert(symbols::player_end > symbols::play, "the player does not fit below 65536");
constexpr std::uint32_t FramesStart = symbols::player_frames;
constexpr std::uint32_t FramesEnd = symbols::player_frames_end;
constexpr std::uint32_t RoutinesStart = symbols::player_routines;
static_assert(CodeStart == FramesEnd, "the player's code starts where the frames end");
constexpr std::uint64_t Frame = ula48::FrameTStates;
constexpr std::size_t HeaderBytes = 3;  // form, delay, pad
// Where a record's data is assumed to lie while the forms are chosen: in
// contended memory, the dearest place.
constexpr std::uint16_t DearestAddress = 0x6000;
constexpr unsigned MaxInterval = 50;
constexpr unsigned MaxPad = 255;

using player_timing::frameEdgeMargin;

// The forms a plan may take: unpacked ones, or packed ones of one packing or either.
enum class Packs { none, zx0, lz4, either };

struct Candidate {
    FrameForm form;
    bool changes;
    std::vector<std::uint8_t> data;  // what follows the header
    PlayerThread thread;             // of a thread form
    std::size_t unpacked = 0;        // of a packed form: the bytes it unpacks to
    std::uint64_t dearestFinish = 0;
};

// The forms a record may take, the smallest first, made once for each pair
// of frame and frame before.
class CandidateCache {
public:
    CandidateCache(std::span<const ChunkImage> frames, const ProgramOptions& options)
        : frames_(frames), options_(options) {}

    const std::vector<Candidate>& of(std::size_t frame, std::optional<std::size_t> before, Packs packs) {
        const auto key = std::tuple(frame, before.value_or(SIZE_MAX), packs);
        if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
        std::vector<Candidate> list = make(frame, before, packs);
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return a.data.size() < b.data.size(); });
        return cache_.emplace(key, std::move(list)).first->second;
    }

private:
    std::vector<Candidate> make(std::size_t frame, std::optional<std::size_t> before, Packs packs) const {
        const ChunkImage& image = frames_[frame];
        std::vector<Candidate> list;
        std::vector<PlayerThread> threads{threadFor(image, nullptr)};
        if (before && options_.delta) threads.push_back(threadFor(image, &frames_[*before]));
        const std::uint64_t raw = player_timing::rawFinish(image, DearestAddress, 0);
        if (packs == Packs::none) {
            list.push_back({FrameForm::Raw, false, {image.begin(), image.end()}, {}, 0, raw});
            for (std::size_t t = 0; t < threads.size(); ++t)
                list.push_back({FrameForm::Thread, t == 1, threadBytes(threads[t]), threads[t], 0,
                                player_timing::threadFinish(threads[t], DearestAddress, 0, false)});
            return list;
        }
        // A form the packer refuses (no frame or thread is one it does) is not offered.
        const std::span<const std::uint8_t> frameBytes(image);
        const std::vector<std::uint8_t> changes =
            threads.size() > 1 ? threadBytes(threads[1]) : std::vector<std::uint8_t>{};
        auto offer = [&](FrameForm whole, FrameForm thread, auto pack) {
            if (Result<std::vector<std::uint8_t>> stream = pack(frameBytes))
                list.push_back({whole, false, std::move(stream.value()), {}, ChunkImageSize, raw});
            if (threads.size() < 2) return;
            if (Result<std::vector<std::uint8_t>> stream = pack(changes))
                list.push_back({thread, true, std::move(stream.value()), threads[1], changes.size(),
                                player_timing::threadFinish(threads[1], DearestAddress, 0, true)});
        };
        if (packs != Packs::lz4)
            offer(FrameForm::Zx0, FrameForm::ThreadZx0,
                  [](std::span<const std::uint8_t> in) { return zx0::tryPack(in); });
        if (packs != Packs::zx0)
            offer(FrameForm::Lz4, FrameForm::ThreadLz4,
                  [](std::span<const std::uint8_t> in) { return lz4::tryPack(in); });
        return list;
    }

    std::span<const ChunkImage> frames_;
    const ProgramOptions& options_;
    std::map<std::tuple<std::size_t, std::size_t, Packs>, std::vector<Candidate>> cache_;
};

struct Planned {
    const Candidate* candidate;
    std::size_t frame;
    std::uint32_t address = 0;  // of the record
    std::uint64_t finish = 0;
    unsigned pad = 0;
    unsigned lead() const { return static_cast<unsigned>(finish / Frame); }
};

// From frame_drawn `start` T-states into a TV frame to the wait for the
// next record's turn, its data at `data`.
std::uint64_t preparation(const Candidate& c, std::uint64_t start, std::uint32_t data) {
    if (!packedForm(c.form)) return player_timing::preparationBound();
    const auto unpacker = lz4Form(c.form) ? player_timing::Unpacker::lz4 : player_timing::Unpacker::zx0;
    return player_timing::packedPreparation(unpacker, c.data, static_cast<std::uint16_t>(data), start);
}

// Whether a frame that ends `prevFinish` after its turn's TV frame started
// leaves time for the next to be prepared before its turn, when the next
// (its data at `data`) is to end n TV frames after it.
bool followsInTime(std::uint64_t prevFinish, const Candidate& next, std::uint64_t nextFinish, unsigned n,
                   std::uint32_t data = DearestAddress) {
    const std::uint64_t into = prevFinish % Frame;
    return into + preparation(next, into, data) + (nextFinish / Frame) * Frame + frameEdgeMargin(nextFinish) <=
           n * Frame;
}

// Records for frames[0..count) at one frame every n TV frames, or nothing
// when they do not fit in memory or in time.
class Planner {
public:
    Planner(std::span<const ChunkImage> frames, const ProgramOptions& options, CandidateCache& cache)
        : frames_(frames), options_(options), cache_(cache) {}

    std::optional<std::vector<Planned>> plan(std::size_t count, unsigned n, Packs packed, bool threads,
                                             std::uint32_t& buffer, bool& loopRecord, bool loopBack = true) {
        std::vector<Planned> records;
        // The loop back is a record of its own only as changes.
        loopRecord = loopBack && options_.delta && count > 1 && threads;
        const std::size_t total = count + (loopRecord ? 1 : 0);
        std::optional<std::uint64_t> prevFinish;
        for (std::size_t r = 0; r < total; ++r) {
            const std::size_t frame = r % count;
            const std::optional<std::size_t> before = r == 0 ? std::nullopt : std::optional(r - 1);
            const Candidate* chosen = nullptr;
            for (const Candidate& c : cache_.of(frame, before, packed)) {
                if (!threads && threadForm(c.form)) continue;
                const std::uint64_t worst = c.dearestFinish + 2 * frameEdgeMargin(c.dearestFinish);
                // The first record, before a loop of changes, is shown once and follows nothing.
                const bool once = r == 0 && loopRecord;
                if (!once && worst / Frame >= n) continue;
                if (prevFinish && !followsInTime(*prevFinish, c, worst, n)) continue;
                chosen = &c;
                break;
            }
            if (chosen == nullptr)
                return loopRecord ? plan(count, n, packed, threads, buffer, loopRecord, false) : std::nullopt;
            records.push_back({chosen, frame});
            prevFinish = chosen->dearestFinish + 2 * frameEdgeMargin(chosen->dearestFinish);
        }
        // A loop back that is no change, or that does not fit: loop to the first record instead.
        auto without = [&] {
            return loopRecord ? plan(count, n, packed, threads, buffer, loopRecord, false) : std::nullopt;
        };
        if (loopRecord && !records.back().candidate->changes) return without();
        // Memory: the records from the frames' place, below the routines
        // when a thread needs them, and below the unpacking buffer.
        bool routines = false;
        std::size_t unpacked = 0;
        std::uint32_t at = FramesStart;
        for (Planned& p : records) {
            routines = routines || threadForm(p.candidate->form);
            if (packedForm(p.candidate->form)) unpacked = std::max(unpacked, p.candidate->unpacked);
            p.address = at;
            at += static_cast<std::uint32_t>(HeaderBytes + p.candidate->data.size());
        }
        const std::uint32_t limit = routines ? RoutinesStart : FramesEnd;
        buffer = static_cast<std::uint32_t>(limit - unpacked);
        if (at > buffer || !timeRecords(records, n, buffer, loopRecord)) return without();
        end_ = at;
        routines_ = routines;
        return records;
    }

    std::uint32_t end() const { return end_; }
    bool routines() const { return routines_; }

private:
    std::uint64_t finishOf(const Planned& p, std::uint32_t buffer) const {
        const Candidate& c = *p.candidate;
        const auto data = static_cast<std::uint16_t>(packedForm(c.form) ? buffer : p.address + HeaderBytes);
        if (threadForm(c.form)) return player_timing::threadFinish(c.thread, data, p.pad, packedForm(c.form));
        return player_timing::rawFinish(frames_[p.frame], data, p.pad);
    }

    // A wait before the draw until its end lies clear of a TV frame's edge.
    bool settle(Planned& p, std::uint32_t buffer) const {
        for (p.pad = 0; p.pad <= MaxPad; ++p.pad) {
            p.finish = finishOf(p, buffer);
            if (!player_timing::nearFrameEdge(p.finish, Frame)) return true;
        }
        return false;
    }

    // Each record's delay counts from the TV frame in which the one before
    // ended: it must end before the next one's turn, and leave time to
    // prepare it (the first, before a loop of changes, follows nothing).
    bool timeRecords(std::vector<Planned>& records, unsigned n, std::uint32_t buffer, bool loopRecord) const {
        for (Planned& p : records)
            if (!settle(p, buffer)) return false;
        for (std::size_t r = loopRecord ? 1 : 0; r < records.size(); ++r)
            if (records[r].lead() >= n) return false;
        for (std::size_t r = 1; r < records.size(); ++r)
            if (!followsInTime(records[r - 1].finish, *records[r].candidate, records[r].finish, n,
                               records[r].address + HeaderBytes))
                return false;
        const Planned& next = records[loopRecord ? 1 : 0];
        return records.size() == 1 ||
               followsInTime(records.back().finish, *next.candidate, next.finish, n, next.address + HeaderBytes);
    }

    std::span<const ChunkImage> frames_;
    const ProgramOptions& options_;
    CandidateCache& cache_;
    std::uint32_t end_ = 0;
    bool routines_ = false;
};

void put(ProgramImage& image, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // Nothing here checks the range: the caller must keep address and address plus size within
    // RamStart to 65536.
    std::copy(bytes.begin(), bytes.end(), image.ram.begin() + (address - RamStart));
}

void putByte(ProgramImage& image, std::uint32_t address, int value) {
    image.ram[address - RamStart] = static_cast<std::uint8_t>(value);
}

// Low byte first, the order in which the Z80 reads words.
void putWord(ProgramImage& image, std::uint32_t address, std::uint32_t value) {
    putByte(image, address, static_cast<int>(value & 0xFF));
    putByte(image, address + 1, static_cast<int>((value >> 8) & 0xFF));
}

struct Attempt {
    std::vector<Planned> records;
    unsigned interval = 0;
    std::uint32_t buffer = 0;
    std::uint32_t end = 0;
    bool loopRecord = false;
    bool routines = false;
};

// The first interval from the asked one (only that one without `slower`)
// at which the frames fit, trying the unpacked forms first.
std::optional<Attempt> attempt(std::span<const ChunkImage> frames, std::size_t count, const ProgramOptions& options,
                               CandidateCache& cache) {
    const unsigned asked = intervalForFps(options.fps);
    const unsigned last = options.slower ? MaxInterval : asked;
    std::vector<Packs> packings;
    if (!options.packing)
        packings = {Packs::none, Packs::either};
    else if (*options.packing == FramePacking::Raw)
        packings = {Packs::none};
    else
        packings = {*options.packing == FramePacking::Zx0 ? Packs::zx0 : Packs::lz4};
    // No rate helps frames whose smallest forms overfill the memory (found
    // before the later frames are packed at all).
    std::uint64_t smallest = 0;
    for (std::size_t r = 0; r < count; ++r) {
        std::size_t least = SIZE_MAX;
        for (const Packs packed : packings)
            for (const Candidate& c : cache.of(r, r == 0 ? std::nullopt : std::optional(r - 1), packed))
                least = std::min(least, c.data.size());
        smallest += HeaderBytes + least;
        if (smallest > FramesEnd - FramesStart) return std::nullopt;
    }
    for (unsigned n = asked; n <= last; ++n)
        for (const Packs packed : packings)
            for (const bool threads : {true, false}) {
                Planner planner(frames, options, cache);
                Attempt a;
                if (auto records = planner.plan(count, n, packed, threads, a.buffer, a.loopRecord)) {
                    a.records = std::move(*records);
                    a.interval = n;
                    a.end = planner.end();
                    a.routines = planner.routines();
                    return a;
                }
            }
    return std::nullopt;
}

ProgramImage imageOf(const Attempt& a, std::size_t frameCount, const ProgramOptions& options) {
    ProgramImage image;
    put(image, CodeStart, z80::chunk_player_code);
    image.entry = symbols::play;
    image.codeStart = static_cast<std::uint16_t>(CodeStart);
    image.codeEnd = symbols::player_end;
    image.framesStart = static_cast<std::uint16_t>(FramesStart);
    image.framesEnd = a.end;
    image.border = options.border;
    image.frameCount = frameCount;
    const std::size_t count = a.records.size();
    for (std::size_t r = 0; r < count; ++r) {
        const Planned& p = a.records[r];
        // TV frames from the end of the record before to this one's turn.
        unsigned delay = a.interval - p.lead();
        if (r == 0 && a.loopRecord)  // shown once, first: time to prepare it
            delay = 2 + static_cast<unsigned>(preparation(*p.candidate, 0, p.address + HeaderBytes) / Frame);
        putByte(image, p.address, static_cast<int>(p.candidate->form));
        putByte(image, p.address + 1, static_cast<int>(delay));
        putByte(image, p.address + 2, static_cast<int>(p.pad));
        put(image, p.address + HeaderBytes, p.candidate->data);
    }
    const std::uint32_t loop = a.records[a.loopRecord ? 1 : 0].address;
    putWord(image, symbols::param_frames, static_cast<std::uint32_t>(count));
    putWord(image, symbols::param_first, FramesStart);
    putWord(image, symbols::param_loop, loop);
    putWord(image, symbols::param_loop_frames, static_cast<std::uint32_t>(a.loopRecord ? count - 1 : count));
    putWord(image, symbols::param_buffer, a.buffer);
    putByte(image, symbols::param_routines, a.routines ? 1 : 0);
    putByte(image, symbols::param_border, options.border);
    if (options.attributes) {
        put(image, RamStart + ScreenBitmapSize, *options.attributes);
        putByte(image, symbols::param_fill, 0);
        image.attributesLoaded = true;
    } else {
        putByte(image, symbols::param_fill, 1);
        putByte(image, symbols::param_attribute, DefaultAttribute);
    }
    return image;
}

}  // namespace

unsigned intervalForFps(int fps) { return std::max(1u, static_cast<unsigned>(std::lround(50.0 / std::max(1, fps)))); }

std::size_t rawRecordBytes() { return ChunkImageSize + HeaderBytes; }
std::size_t rawFrameCapacity() { return (FramesEnd - FramesStart) / rawRecordBytes(); }

// Every whole thread takes the same bytes, whatever the frame holds.
std::size_t wholeThreadRecordBytes() { return threadBytes(threadFor(ChunkImage{}, nullptr)).size() + HeaderBytes; }
std::size_t wholeThreadCapacity() { return (RoutinesStart - FramesStart) / wholeThreadRecordBytes(); }

ProgramBuild buildProgram(std::span<const ChunkImage> frames, const ProgramOptions& options) {
    if (options.machine == Machine::spectrum128) return buildProgram128(frames, options);
    ProgramBuild build;
    build.askedInterval = intervalForFps(options.fps);
    CandidateCache cache(frames, options);
    if (const auto all = attempt(frames, frames.size(), options, cache)) {
        build.framesThatFit = frames.size();
        build.interval = all->interval;
        build.image = imageOf(*all, frames.size(), options);
        for (const Planned& p : all->records) {
            build.records.push_back({p.candidate->form, p.candidate->changes, p.frame,
                                     HeaderBytes + p.candidate->data.size(), p.finish, 0, p.pad});
            ++build.formCounts[static_cast<std::size_t>(p.candidate->form)];
            if (p.candidate->changes) ++build.changeRecords;
        }
        for (std::size_t r = 0; r < build.records.size(); ++r)
            build.records[r].delay = build.image->ram[all->records[r].address + 1 - RamStart];
        return build;
    }
    // The most frames from the first that fit with the same options.
    std::size_t low = 0, high = frames.size();  // low fit (or none), high does not
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (attempt(frames, middle, options, cache))
            low = middle;
        else
            high = middle;
    }
    build.framesThatFit = low;
    return build;
}

}  // namespace blokaro
