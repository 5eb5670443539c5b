/*
 * Runs Z80 code on the z80ex core and counts its T-states. The core calls back for each memory
 * access; the callback works out where in the frame the access falls and adds wait states, which
 * become part of the count z80ex_step returns. call() sets the clock to the wanted phase and adds
 * up the steps, so code has to be loaded before it is called.
 */
#include "contended_z80.h"

#include <z80ex/z80ex.h>

#include <stdexcept>

namespace blokaro::bench {

namespace {

constexpr std::uint64_t FrameTStates = 69'888;
constexpr std::uint64_t FirstFetch = 14'335;
constexpr std::uint64_t LineTStates = 224;
constexpr unsigned Delays[8] = {6, 5, 4, 3, 2, 1, 0, 0};

}  // namespace

ContendedZ80::ContendedZ80()
    : memory_(new std::uint8_t[65536]()),
      cpu_(z80ex_create(readMemory, this, writeMemory, this, readPort, this, writePort, this, vector, this)) {
    if (cpu_ == nullptr) throw std::runtime_error("z80ex_create failed");
}

ContendedZ80::~ContendedZ80() { z80ex_destroy(cpu_); }

void ContendedZ80::load(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    // The 16-bit address wraps from FFFFh to 0. Unlike writeMemory, this can fill the area below
    // 4000h.
    for (const std::uint8_t byte : bytes) memory_[address++] = byte;
}

void ContendedZ80::contend(std::uint16_t address) {
    if (address < 0x4000 || address >= 0x8000) return;
    // The clock moves only after a whole instruction, so the T-states already spent in the current
    // one are added. T-state 14335 waits 6 and 14336 waits 5.
    const std::uint64_t t = (clock_ + static_cast<std::uint64_t>(z80ex_op_tstate(cpu_))) % FrameTStates;
    if (t < FirstFetch) return;
    const std::uint64_t line = (t - FirstFetch) / LineTStates;
    const std::uint64_t within = (t - FirstFetch) % LineTStates;
    if (line >= 192 || within >= 128) return;
    if (const unsigned delay = Delays[within % 8]; delay > 0) z80ex_w_states(cpu_, delay);
}

std::uint8_t ContendedZ80::readMemory(_z80_cpu_context*, std::uint16_t address, int, void* self) {
    auto* machine = static_cast<ContendedZ80*>(self);
    machine->contend(address);
    return machine->memory_[address];
}

void ContendedZ80::writeMemory(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self) {
    auto* machine = static_cast<ContendedZ80*>(self);
    machine->contend(address);
    // Writes below 4000h are ignored, as in ROM.
    if (address >= 0x4000) machine->memory_[address] = value;
}

std::uint8_t ContendedZ80::readPort(_z80_cpu_context*, std::uint16_t, void*) { return 0xFF; }
void ContendedZ80::writePort(_z80_cpu_context*, std::uint16_t, std::uint8_t, void*) {}
std::uint8_t ContendedZ80::vector(_z80_cpu_context*, void*) { return 0xFF; }

std::uint64_t ContendedZ80::call(std::uint16_t address, std::uint16_t hl, std::uint64_t phase) {
    constexpr std::uint16_t Return = 0x0000;
    constexpr std::uint16_t Stack = 0x5AF0;  // in the attributes, away from the code and frames
    memory_[Stack] = Return & 0xFF;
    memory_[Stack + 1] = Return >> 8;
    z80ex_set_reg(cpu_, regSP, Stack);
    z80ex_set_reg(cpu_, regPC, address);
    z80ex_set_reg(cpu_, regHL, hl);
    z80ex_set_reg(cpu_, regIFF1, 0);
    z80ex_set_reg(cpu_, regIFF2, 0);
    clock_ = phase;
    // Both tests are needed: PC at 0 counts as the return only once the pushed address has been
    // popped. Code that never returns with a balanced stack keeps this loop running.
    while (z80ex_get_reg(cpu_, regPC) != Return || z80ex_get_reg(cpu_, regSP) != Stack + 2)
        clock_ += static_cast<std::uint64_t>(z80ex_step(cpu_));
    return clock_ - phase;
}

}  // namespace blokaro::bench
