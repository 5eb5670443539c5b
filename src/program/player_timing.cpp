#include "program/player_timing.h"

#include <initializer_list>
#include <limits>
#include <span>

#include "lz4/lz4_stream.h"
#include "program/ula_timing.h"

namespace blokaro::player_timing {

namespace {

constexpr std::uint16_t Tables = 0x5B00;

// The interrupt's acknowledge (IM 2) and frame_interrupt, by the way it
// takes: in a thread's routine, or anywhere else (BC written back).
constexpr std::uint64_t InterruptAcknowledge = 19;
constexpr std::uint64_t HandlerInThread = 204;
constexpr std::uint64_t HandlerElsewhere = 172;

enum class Where { thread, elsewhere, masked };

struct Cycle {
    unsigned at;  // T-states into the instruction, before any wait in it
    std::uint32_t address;
};

// The machine a count is for: its frame, and whether the bank at C000h is
// one the ULA contends (never on the 48K).
struct ClockMachine {
    const UlaTiming& ula;
    bool highContended = false;
    bool contended(std::uint32_t address) const {
        const auto a = static_cast<std::uint16_t>(address);
        return ula48::contendedAddress(a) || (highContended && a >= 0xC000);
    }
};

// The frame's T-states as the player's instructions pass them.
class Clock {
public:
    explicit Clock(std::uint64_t start, ClockMachine machine = {Ula48})
        : machine_(machine),
          t_(start),
          nextInterrupt_((start / machine.ula.frameTStates + 1) * machine.ula.frameTStates) {}

    void op(unsigned length, Where where, std::initializer_list<Cycle> cycles = {}) {
        std::uint64_t waited = 0;
        for (const Cycle& cycle : cycles)
            if (machine_.contended(cycle.address)) waited += contentionDelay(machine_.ula, t_ + cycle.at + waited);
        t_ += length + waited;
        if (where == Where::masked || t_ < nextInterrupt_) return;
        t_ += InterruptAcknowledge + (where == Where::thread ? HandlerInThread : HandlerElsewhere);
        nextInterrupt_ += machine_.ula.frameTStates;
    }
    std::uint64_t now() const { return t_; }
    void paged(bool highContended) { machine_.highContended = highContended; }

private:
    ClockMachine machine_;
    std::uint64_t t_;
    std::uint64_t nextInterrupt_;
};

// The wait before a draw, as frame_pad runs it: pad units of a DJNZ loop of
// PAD_STEPS turns and the step to the next unit.
void countPad(Clock& clock, unsigned pad, Where where) {
    for (unsigned unit = 0; unit < pad; ++unit) {
        clock.op(7, where);
        for (unsigned step = 1; step < 18; ++step) clock.op(13, where);
        clock.op(8, where);
        clock.op(4, where);
        clock.op(unit + 1 < pad ? 12 : 7, where);
    }
}

// From the interrupt that ends the wait to the call of the draw: the halt's
// interrupt (in the player's loop, which frame_interrupt takes for a
// thread's page), the loop's test of the tick, the wait and the form's test.
Clock wokenClock(unsigned pad, bool thread) {
    Clock clock(2 + InterruptAcknowledge + HandlerInThread);
    const Where w = Where::elsewhere;
    clock.op(12, w);  // jr play_wait
    for (const unsigned length : {16u, 20u, 4u, 15u, 8u, 12u, 13u, 4u}) clock.op(length, w);
    if (pad == 0) {
        clock.op(12, w);
    } else {
        clock.op(7, w);
        countPad(clock, pad, w);
    }
    for (const unsigned length : {16u, 13u, 8u, thread ? 12u : 7u, 17u}) clock.op(length, w);
    return clock;
}

}  // namespace

namespace {

// draw_thread from its first instruction to its RET, for a thread at
// `address` whose screen addresses lie `screenOffset` from the 48K's.
void runThread(Clock& clock, const PlayerThread& thread, std::uint32_t address, std::uint16_t screenOffset,
               bool setFromB = false) {
    const Where e = Where::elsewhere, m = Where::masked, t = Where::thread;
    std::uint32_t sp = address;
    auto ret = [&](Where where) {
        clock.op(10, where, {{4, sp}, {7, sp + 1}});
        sp += 2;
    };
    clock.op(20, e);  // ld (thread_exit_sp+1),sp
    clock.op(4, m);   // di
    clock.op(6, m);   // ld sp,hl
    clock.op(4, m);   // ei
    ret(t);
    std::uint16_t hl = 0;
    for (const ThreadStep& step : thread) {
        switch (step.kind) {
        case ThreadStep::Kind::set:
            clock.op(10, t, {{4, sp}, {7, sp + 1}});
            sp += 2;
            hl = static_cast<std::uint16_t>(step.value + screenOffset);
            clock.op(4, t);
            if (setFromB)  // or b, ld h,a, ld d,a
                for (unsigned i = 0; i < 3; ++i) clock.op(4, t);
            ret(t);
            break;
        case ThreadStep::Kind::byte:
            for (unsigned line = 0; line < 4; ++line) {
                clock.op(10, t, {{7, static_cast<std::uint32_t>(hl + 256 * line)}});
                clock.op(4, t);  // inc h, and ld h,d after the last
            }
            hl = static_cast<std::uint16_t>((hl & 0xFF00) | ((hl + 1) & 0xFF));
            clock.op(4, t);
            ret(t);
            break;
        case ThreadStep::Kind::rowEven:
            for (const unsigned length : {4u, 7u, 4u, 8u, 4u}) clock.op(length, t);
            hl = static_cast<std::uint16_t>(((hl | 0x400) & 0xFF00) | ((hl - 32) & 0xFF));
            ret(t);
            break;
        case ThreadStep::Kind::rowOdd:
            clock.op(8, t);
            clock.op(4, t);
            hl = static_cast<std::uint16_t>(hl & ~0x400);
            ret(t);
            break;
        case ThreadStep::Kind::rowThird:
            for (const unsigned length : {4u, 7u, 4u, 4u}) clock.op(length, t);
            hl = static_cast<std::uint16_t>(hl + 0x400);
            ret(t);
            break;
        case ThreadStep::Kind::exit:
            clock.op(20, t);  // ld (thread_end),sp
            clock.op(10, t);  // ld sp,0 as draw_thread set it
            clock.op(10, e);  // ret, from the player's stack
            break;
        }
    }
}

}  // namespace

std::uint64_t threadFinish(const PlayerThread& thread, std::uint16_t address, unsigned pad, bool packed) {
    Clock clock = wokenClock(pad, true);
    const Where e = Where::elsewhere;
    runThread(clock, thread, address, 0);
    clock.op(13, e);
    clock.op(7, e);
    if (packed) {
        clock.op(12, e);
    } else {
        for (const unsigned length : {7u, 16u, 16u}) clock.op(length, e);
    }
    return clock.now();
}

namespace {

// draw_frame from its first instruction to its RET, for a frame at
// `address` drawn into the screen at `screen`.
void drawRaw(Clock& clock, const ChunkImage& frame, std::uint16_t address, std::uint16_t screen) {
    const Where e = Where::elsewhere;
    clock.op(20, e);                      // ld (draw_exit+1),sp
    clock.op(6, e);                       // dec hl
    clock.op(7, e, {{4, address - 1u}});  // ld b,(hl)
    clock.op(6, e);                       // dec hl
    clock.op(7, e, {{4, address - 2u}});  // ld c,(hl)
    for (const unsigned length : {6u, 6u, 6u, 10u, 7u, 4u, 10u}) clock.op(length, e);
    std::uint32_t sp = address;
    std::uint16_t hl = screen;
    for (std::size_t row = 0; row < 48; ++row) {
        for (std::size_t pair = 0; pair < 16; ++pair) {
            clock.op(10, e, {{4, sp}, {7, sp + 1}});  // pop bc
            const std::uint8_t left = frame[sp - address];
            const std::uint8_t right = frame[sp + 1 - address];
            sp += 2;
            clock.op(4, e);  // ld e,c
            for (unsigned line = 0; line < 4; ++line) {
                clock.op(7, e, {{4, Tables + 256u * line + left}});
                clock.op(7, e, {{4, static_cast<std::uint32_t>(hl + 256 * line)}});
                if (line < 3) {
                    clock.op(4, e);
                    clock.op(4, e);
                }
            }
            clock.op(4, e);  // inc l
            clock.op(4, e);  // ld e,b
            for (unsigned step = 0; step < 4; ++step) {
                const unsigned line = 3 - step;
                clock.op(7, e, {{4, Tables + 256u * line + right}});
                clock.op(7, e, {{4, static_cast<std::uint32_t>(hl + 1 + 256 * line)}});
                if (step < 3) {
                    clock.op(4, e);
                    clock.op(4, e);
                }
            }
            clock.op(4, e);  // inc l
            hl = static_cast<std::uint16_t>((hl & 0xFF00) | ((hl + 2) & 0xFF));
        }
        clock.op(10, e);  // jp nc,draw_after_even
        if (row % 2 == 0) {
            for (const unsigned length : {4u, 7u, 4u, 8u, 4u}) clock.op(length, e);
            hl = static_cast<std::uint16_t>(((hl | 0x400) & 0xFF00) | ((hl - 32) & 0xFF));
            continue;
        }
        clock.op(8, e);   // res 2,h
        clock.op(4, e);   // ccf
        clock.op(10, e);  // jp nz,draw_row
        hl = static_cast<std::uint16_t>(hl & ~0x400);
        if ((hl & 0xFF) != 0) continue;
        for (const unsigned length : {4u, 7u, 4u, 7u, 4u, 10u}) clock.op(length, e);
        hl = static_cast<std::uint16_t>(hl + 0x800);
    }
    clock.op(10, e);  // ld sp,0 as draw_frame set it
    clock.op(10, e);  // ret
}

}  // namespace

std::uint64_t rawFinish(const ChunkImage& frame, std::uint16_t address, unsigned pad) {
    Clock clock = wokenClock(pad, false);
    drawRaw(clock, frame, address, 0x4000);
    clock.op(12, Where::elsewhere);  // jr frame_drawn
    return clock.now();
}

// The loop's bookkeeping from frame_drawn to the halt.
std::uint64_t preparationBound() { return 600; }

namespace {

// unpack_zx0 from its first instruction to its RET, on the ZX0 stream at
// `source` (its reads contended as the clock's machine has that address)
// into the buffer in uncontended memory: its instructions as it runs them
// on this stream, the bits it takes and the refills they need.
void unpackZx0(Clock& clock, std::span<const std::uint8_t> stream, std::uint32_t source) {
    const Where e = Where::elsewhere;
    std::size_t at = 0;  // HL, from the stream's start
    std::uint8_t a = 0x80;
    bool carry = false;
    auto op = [&](unsigned length) { clock.op(length, e); };
    auto jr = [&](bool taken) { op(taken ? 12 : 7); };
    auto readByte = [&](unsigned length, unsigned cycle) {
        clock.op(length, e, {{cycle, source + static_cast<std::uint32_t>(at)}});
        return at < stream.size() ? stream[at] : std::uint8_t{0};
    };
    // LD A,(HL), INC HL, RLA: the marker goes in at the bottom.
    auto refill = [&] {
        const std::uint8_t byte = readByte(7, 4);
        ++at;
        op(6);
        op(4);
        const bool out = (byte & 0x80) != 0;
        a = static_cast<std::uint8_t>(byte << 1 | (carry ? 1 : 0));
        carry = out;
    };
    // ADD A,A: the next bit into the carry; Z when A needs a new byte.
    auto addA = [&] {
        op(4);
        carry = (a & 0x80) != 0;
        a = static_cast<std::uint8_t>(a << 1);
        return a == 0;
    };
    // ADD A,A, JR Z to a refill out of line that jumps back.
    auto bit = [&] {
        const bool empty = addA();
        jr(empty);
        if (empty) {
            refill();
            op(12);
        }
        return carry;
    };
    // The rest of an interlaced Elias gamma code whose first code bit was 0,
    // each value bit RL C, RL B (16 T-states).
    auto gammaRest = [&](std::size_t value) {
        do {
            value = value << 1 | (bit() ? 1 : 0);
            op(16);
        } while (!(jr(!bit()), carry));
        return value;
    };
    auto copy = [&](std::size_t length, bool fromStream) {  // LDIR
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned t = i + 1 < length ? 21 : 16;
            if (fromStream) {
                readByte(t, 8);
                ++at;
            } else {
                op(t);
            }
        }
    };
    op(15);  // push ix
    op(14);  // ld ix,0FFFFh
    op(7);   // ld a,80h
    op(12);  // jr zx0_literals
    enum class Next { literals, newOffset, repeat } next = Next::literals;
    for (;;) {
        if (next == Next::literals) {
            if (bit()) {  // a single literal: JR NC not taken, LDI
                jr(false);
                readByte(16, 8);
                ++at;
            } else {
                jr(true);
                op(10);  // ld bc,1
                const std::size_t length = gammaRest(1);
                copy(length, true);
                op(12);  // jr zx0_after_literals
            }
            const bool newOffset = bit();
            jr(newOffset);
            next = newOffset ? Next::newOffset : Next::repeat;
            continue;
        }
        if (next == Next::repeat) {
            op(10);  // ld bc,1
            const bool empty = addA();
            jr(!empty);
            if (empty) refill();
            std::size_t length = 1;
            for (;;) {
                jr(carry);  // jr c,zx0_repeat_done
                if (carry) break;
                const bool refillValue = addA();
                jr(refillValue);
                if (refillValue) {
                    refill();
                    op(12);
                }
                length = length << 1 | (carry ? 1 : 0);
                op(16);
                const bool refillCode = addA();
                jr(!refillCode);
                if (refillCode) {
                    refill();
                    op(12);
                }
            }
            for (const unsigned t : {11u, 15u, 10u, 11u}) op(t);  // push hl, push ix, pop hl, add hl,de
            copy(length, false);
            op(10);  // pop hl
            op(12);  // jr zx0_after_copy
        } else {
            // The high part: 1, or the rest of its code (the end marker ends it all).
            jr(!bit());  // jr nc,zx0_offset_long
            if (!carry) {
                op(7);  // ld c,0FEh
                std::uint8_t c = 0xFE;
                do {
                    const bool value = bit();
                    c = static_cast<std::uint8_t>(c << 1 | (value ? 1 : 0));
                    op(8);  // rl c
                } while (!(jr(!bit()), carry));
                op(4);  // inc c
                ++c;
                jr(c == 0);
                if (c == 0) {
                    op(14);  // pop ix
                    op(10);  // ret
                    return;
                }
                op(4);   // ld b,c
                op(12);  // jr zx0_offset_low
            } else {
                op(7);  // ld b,0FFh
            }
            const std::uint8_t low = readByte(7, 4);  // ld c,(hl)
            ++at;
            for (const unsigned t : {6u, 4u, 8u, 8u, 8u, 8u}) op(t);  // inc hl, scf, rr b, rr c, ld ixh,b, ld ixl,c
            const bool two = (low & 1) != 0;
            jr(two);
            if (two) {
                for (const unsigned t : {11u, 4u, 4u, 11u, 16u, 16u, 10u, 12u}) op(t);
            } else {
                op(11);  // push bc
                op(10);  // ld bc,1
                const std::size_t length = gammaRest(1) + 1;
                for (const unsigned t : {6u, 19u, 11u}) op(t);  // inc bc, ex (sp),hl, add hl,de
                copy(length, false);
                op(10);  // pop hl
            }
        }
        // zx0_after_copy: 0 literals, 1 a new offset.
        const bool newOffset = bit();
        jr(newOffset);
        next = newOffset ? Next::newOffset : Next::literals;
    }
}

// unpack_lz4 from its first instruction to its return, on the clock.
void countLz4Unpack(Clock& clock, std::span<const std::uint8_t> stream, const std::vector<lz4::Sequence>& sequences,
                    std::uint32_t address) {
    const Where e = Where::elsewhere;
    std::uint32_t hl = address;
    std::uint16_t bc = 0;
    // ld r,(hl) and inc hl.
    auto read = [&] {
        clock.op(7, e, {{4, hl}});
        clock.op(6, e);
        return stream[hl++ - address];
    };
    // A length's further bytes, BC holding the nibble's part.
    auto lengthBytes = [&] {
        for (;;) {
            const std::uint8_t more = read();
            clock.op(4, e);  // inc a
            if (more == 255) {
                for (const unsigned length : {12u, 4u, 6u, 12u}) clock.op(length, e);
                bc = static_cast<std::uint16_t>(bc + 255);
                continue;
            }
            clock.op(7, e);
            clock.op(4, e);  // dec a
            clock.op(4, e);  // add a,c
            clock.op(4, e);  // ld c,a
            const bool carry = (bc & 0xFF) + more > 255;
            clock.op(carry ? 7 : 12, e);
            if (carry) clock.op(4, e);  // inc b
            bc = static_cast<std::uint16_t>(bc + more);
            return;
        }
    };
    auto ldir = [&](std::size_t count, bool fromStream) {
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned length = i + 1 < count ? 21 : 16;
            if (fromStream)
                clock.op(length, e, {{8, hl + static_cast<std::uint32_t>(i)}});
            else
                clock.op(length, e);
        }
    };
    clock.op(7, e);  // ld b,0
    for (const lz4::Sequence& s : sequences) {
        read();           // the token
        clock.op(11, e);  // push af
        clock.op(7, e);   // and 0F0h
        if (s.literals == 0) {
            clock.op(12, e);
        } else {
            clock.op(7, e);
            clock.op(7, e);  // cp 0F0h
            if (s.literals >= 15) {
                clock.op(12, e);
                clock.op(7, e);  // ld c,15
                bc = 15;
                lengthBytes();
                ldir(s.literals, true);
                clock.op(12, e);  // jr lz4_offset
            } else {
                clock.op(7, e);
                for (unsigned i = 0; i < 5; ++i) clock.op(4, e);  // rrca x 4, ld c,a
                ldir(s.literals, true);
            }
            hl += static_cast<std::uint32_t>(s.literals);
        }
        read();
        read();
        clock.op(4, e);  // ld b,a
        clock.op(4, e);  // or c
        if (s.offset == 0) {
            for (const unsigned length : {12u, 10u, 10u}) clock.op(length, e);  // jr z, pop af, ret
            break;
        }
        for (const unsigned length : {7u, 19u, 4u, 4u, 4u, 15u, 7u, 7u}) clock.op(length, e);
        if (s.copy - lz4::MinCopy >= 15) {
            for (const unsigned length : {12u, 19u, 10u}) clock.op(length, e);  // jr z, ex (sp),hl, ld bc,19
            bc = 19;
            lengthBytes();
            clock.op(19, e);  // ex (sp),hl
        } else {
            for (const unsigned length : {7u, 7u, 4u, 7u}) clock.op(length, e);  // jr z, add, ld c,a, ld b,0
        }
        ldir(s.copy, false);
        clock.op(10, e);  // pop hl
        clock.op(12, e);  // jr lz4_sequence
    }
}

// A stream the reader refuses: no time is enough.
constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max() / 2;

// The unpacker on the clock, on a stream at `address`; false for a stream
// it cannot read.
bool countUnpack(Clock& clock, Unpacker unpacker, std::span<const std::uint8_t> stream, std::uint32_t address) {
    if (unpacker == Unpacker::zx0) {
        unpackZx0(clock, stream, address);
        return true;
    }
    const Result<std::vector<lz4::Sequence>> sequences = lz4::tryReadSequences(stream);
    if (!sequences) return false;
    countLz4Unpack(clock, stream, sequences.value(), address);
    return true;
}

}  // namespace

std::uint64_t unpackTStates(Unpacker unpacker, std::span<const std::uint8_t> stream, std::uint16_t address,
                            std::uint64_t start) {
    Clock clock(start);
    if (!countUnpack(clock, unpacker, stream, address)) return Never;
    return clock.now() - start;
}

std::uint64_t packedPreparation(Unpacker unpacker, std::span<const std::uint8_t> stream, std::uint16_t address,
                                std::uint64_t start) {
    // At most the T-states from frame_drawn to the call (the loop back's
    // longer way, the record's header read from contended memory: 484),
    // and from the return to the halt (146, ZX0's return the shorter way);
    // an interrupt in either counted.
    constexpr unsigned BeforeCall = 500, AfterReturn = 160;
    Clock clock(start);
    clock.op(BeforeCall, Where::elsewhere);
    if (!countUnpack(clock, unpacker, stream, address)) return Never;
    clock.op(AfterReturn, Where::elsewhere);
    return clock.now() - start;
}

std::uint64_t finish128(const Draw128& draw, unsigned pad) {
    // The 128K player's path from the interrupt to frame_start: in the wait
    // (frame_interrupt takes its page for a thread's), the tick's test and
    // the wait's; or at the halt after the draw before (elsewhere), the
    // swap, the next record's header and the same.
    constexpr std::uint64_t WokenToStart = 116, SwapToStart = 688;
    ClockMachine machine{Ula128, draw.sourceContended};
    Clock clock(draw.woken ? 2 + InterruptAcknowledge + HandlerInThread + WokenToStart
                           : 2 + InterruptAcknowledge + HandlerElsewhere + SwapToStart,
                machine);
    const Where e = Where::elsewhere;
    countPad(clock, pad, e);
    // The form's row of fetch and draw, the fetch's arguments and its call.
    for (const unsigned length : {13u, 4u, 4u, 4u, 7u, 10u, 11u, 7u, 6u, 7u, 6u, 20u, 7u, 6u, 7u, 20u})
        clock.op(length, e);
    for (const unsigned length : {16u, 20u, 20u, 17u}) clock.op(length, e);
    // The data from its bank at C000h (or bank 2, or bank 5's 5F00h on:
    // counted as contended there) into the buffer in bank 2: copied by
    // LDIR, or unpacked.
    constexpr std::uint32_t From = 0xC000;
    switch (draw.fetch) {
    case Fetch128::copy:
        for (std::size_t i = 0; i < draw.length; ++i)
            clock.op(i + 1 < draw.length ? 21 : 16, e, {{8, From + static_cast<std::uint32_t>(i)}});
        clock.op(10, e);  // ret
        break;
    case Fetch128::zx0:
        countUnpack(clock, Unpacker::zx0, *draw.stream, From);
        break;
    case Fetch128::lz4:
        if (!countUnpack(clock, Unpacker::lz4, *draw.stream, From)) return Never;
        break;
    }
    clock.paged(draw.intoBank7);
    // The screen's bank paged, the screen's place set, the draw's call.
    clock.op(draw.intoBank7 ? 13 + 4 + 7 + 7 + 13 + 17 + 73 + 10 + 7 + 12 : 13 + 4 + 12 + 10 + 7, e);
    for (const unsigned length : {16u, 13u, 20u, 17u}) clock.op(length, e);
    const std::uint16_t screenOffset = draw.intoBank7 ? 0x8000 : 0;
    if (draw.thread) {
        for (const unsigned length : {13u, 7u, 4u, 10u}) clock.op(length, e);  // B for thread_set, jp draw_thread
        runThread(clock, *draw.thread, draw.buffer, screenOffset, true);
    } else {
        drawRaw(clock, *draw.frame, draw.buffer, static_cast<std::uint16_t>(0x4000 + screenOffset));
    }
    return clock.now();
}

}  // namespace blokaro::player_timing
