#pragma once
// A Z80 with 64 KiB of RAM for running the project's Z80 code in tests and
// benchmarks: load bytes, set registers, run for a number of T-states or to
// an address or a HALT, with the 48K machine's frame interrupt; T-states
// counted without memory contention, or with the ULA's when asked (a memory
// cycle to contended RAM or an I/O cycle to an even port, by the T-state of
// the frame at which it starts). As a 128K, its frame is the 128K's, C000h-
// FFFFh is the RAM bank port 7FFD pages there (of eight; 5 is at 4000h and
// 2 at 8000h as well), the odd banks are the contended ones and bit 3 of the
// port picks the screen shown, bank 5's or bank 7's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "program/ula_timing.h"

struct _z80_cpu_context;

namespace blokaro::test {

class Z80Machine {
public:
    // A 48K machine's frame: the maskable interrupt comes every this many T-states.
    static constexpr std::uint64_t frameTStates = ula48::FrameTStates;  // the 48K's
    enum class Model { spectrum48, spectrum128 };
    static constexpr std::size_t bankSize = 0x4000;
    // The interrupt line stays active this long at a frame's start; code that
    // keeps interrupts disabled through it misses that frame's interrupt.
    static constexpr std::uint64_t interruptLength = 32;

    enum class Register { af, bc, de, hl, af2, bc2, de2, hl2, ix, iy, pc, sp, i, r, im, iff1, iff2 };
    enum class Stop { address, halt, time };

    // RAM all zero, registers as after a reset, frame interrupts on; on a
    // 128K, bank 0 at C000h, bank 5's screen shown, the port unlocked.
    explicit Z80Machine(Model model = Model::spectrum48);
    ~Z80Machine();
    Z80Machine(const Z80Machine&) = delete;
    Z80Machine& operator=(const Z80Machine&) = delete;

    // Bytes stored from the address on, wrapping at 64 KiB.
    void load(std::uint16_t address, std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 65536>& memory() { return memory_; }
    const std::array<std::uint8_t, 65536>& memory() const { return memory_; }
    std::uint8_t read(std::uint16_t address) const { return memory_[address]; }
    std::uint16_t readWord(std::uint16_t address) const;

    std::uint16_t get(Register reg) const;
    void set(Register reg, std::uint16_t value);
    void setPc(std::uint16_t address) { set(Register::pc, address); }
    void setSp(std::uint16_t address) { set(Register::sp, address); }

    // Runs whole instructions until at least `tstates` more have passed.
    Stop runFor(std::uint64_t tstates);
    // Runs until the next instruction to execute is at `address` (checked
    // after each instruction, so not before the first), or the T-states are up.
    Stop runUntil(std::uint16_t address, std::uint64_t maxTStates);
    // Runs until the processor executes a HALT, or the T-states are up.
    Stop runUntilHalt(std::uint64_t maxTStates);
    // Calls a subroutine: pushes `returnAddress`, jumps to `address` and runs
    // until the routine returns there. Returns the T-states taken, counted from
    // the jump, or nothing when `maxTStates` passed first.
    std::optional<std::uint64_t> call(std::uint16_t address, std::uint64_t maxTStates,
                                      std::uint16_t returnAddress = 0x0000);

    // T-states since construction (interrupt acknowledges included).
    std::uint64_t tstates() const { return tstates_; }
    // Frame starts passed, and interrupts the processor accepted.
    std::uint64_t frames() const { return frames_; }
    std::uint64_t interruptsTaken() const { return interruptsTaken_; }
    // Called each time the processor accepts a frame interrupt, before the
    // handler's first instruction.
    void onInterrupt(std::function<void(Z80Machine&)> callback) { onInterrupt_ = std::move(callback); }
    void setFrameInterrupts(bool enabled) { frameInterrupts_ = enabled; }
    // The 48K ULA's contention on from now on (off at construction).
    void setContended(bool contended) { contended_ = contended; }
    // The TV frame a T-state falls in: frame n starts with the nth interrupt.
    static std::uint64_t frameOf(std::uint64_t tstate) { return tstate / frameTStates; }
    std::uint64_t frameLength() const { return ula_.frameTStates; }
    std::uint64_t tvFrameOf(std::uint64_t tstate) const { return tstate / ula_.frameTStates; }
    // The 128K's banks: the last byte written to port 7FFD, a bank's bytes
    // wherever it is, bytes stored into one, and the screen the ULA shows.
    std::uint8_t pagingPort() const { return paging_; }
    std::span<const std::uint8_t> bank(int number) const;
    void loadBank(int number, std::span<const std::uint8_t> bytes);
    // Port 7FFD as a snapshot leaves it (as an OUT would, the lock kept).
    void setPaging(std::uint8_t value) { page(value); }
    std::span<const std::uint8_t> shownScreen() const { return bank((paging_ & 8) != 0 ? 7 : 5).first(6912); }
    // The T-states added by contention since construction.
    std::uint64_t contentionTStates() const { return contention_; }
    // The last byte written to an even port (the border is its low three bits).
    std::uint8_t lastUlaOutput() const { return ulaOutput_; }
    std::uint64_t ulaWrites() const { return ulaWrites_; }

private:
    enum class Until { time, address, halt };
    Stop run(Until until, std::uint16_t address, std::uint64_t maxTStates);
    void step();
    void offerInterrupt();
    void contend(std::uint16_t address);
    void contendPort();
    bool contendedAddress(std::uint16_t address) const;
    void page(std::uint8_t value);
    std::uint8_t* liveBank(int number);

    static std::uint8_t readMemory(_z80_cpu_context*, std::uint16_t address, int, void* self);
    static void writeMemory(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self);
    static std::uint8_t readPort(_z80_cpu_context*, std::uint16_t port, void*);
    static void writePort(_z80_cpu_context*, std::uint16_t port, std::uint8_t value, void* self);
    static std::uint8_t interruptVector(_z80_cpu_context*, void*);

    std::array<std::uint8_t, 65536> memory_{};
    Model model_;
    UlaTiming ula_;
    // The banks not mapped into memory_ (a mapped one's bytes are there).
    std::array<std::array<std::uint8_t, bankSize>, 8> banks_{};
    std::uint8_t paging_ = 0;
    _z80_cpu_context* cpu_;
    std::uint64_t tstates_ = 0;
    std::uint64_t nextFrame_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t interruptsTaken_ = 0;
    bool frameInterrupts_ = true;
    bool contended_ = false;
    std::uint64_t contention_ = 0;
    std::function<void(Z80Machine&)> onInterrupt_;
    std::uint8_t ulaOutput_ = 0;
    std::uint64_t ulaWrites_ = 0;
};

}  // namespace blokaro::test
