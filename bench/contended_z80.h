#pragma once
// A 48K Spectrum's processor with its memory contention, for measuring Z80
// code as a real machine runs it: while the ULA draws the 192 screen lines,
// every access to 4000h-7FFFh in the 128 T-states of a line that fetch the
// display waits 6, 5, 4, 3, 2, 1, 0 or 0 T-states by its place in the
// 8-T-state cycle (the frame's first line fetched at T-state 14335). An
// estimate: I/O contention and the finer timing within a machine cycle are
// left out. No interrupts.
#include <cstdint>
#include <memory>
#include <span>

struct _z80_cpu_context;

namespace blokaro::bench {

class ContendedZ80 {
public:
    ContendedZ80();
    ~ContendedZ80();
    void load(std::uint16_t address, std::span<const std::uint8_t> bytes);
    // Calls address with HL set, the frame's clock at `phase`; the T-states
    // until it returns.
    std::uint64_t call(std::uint16_t address, std::uint16_t hl, std::uint64_t phase);

private:
    static std::uint8_t readMemory(_z80_cpu_context*, std::uint16_t address, int, void* self);
    static void writeMemory(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self);
    static std::uint8_t readPort(_z80_cpu_context*, std::uint16_t, void*);
    static void writePort(_z80_cpu_context*, std::uint16_t, std::uint8_t, void*);
    static std::uint8_t vector(_z80_cpu_context*, void*);
    void contend(std::uint16_t address);

    std::unique_ptr<std::uint8_t[]> memory_;
    _z80_cpu_context* cpu_;
    std::uint64_t clock_ = 0;
};

}  // namespace blokaro::bench
