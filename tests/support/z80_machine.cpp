#include "z80_machine.h"

#include <z80ex/z80ex.h>

#include <algorithm>
#include <stdexcept>

namespace blokaro::test {

namespace {

Z80_REG_T emulatorRegister(Z80Machine::Register reg) {
    using R = Z80Machine::Register;
    switch (reg) {
    case R::af:
        return regAF;
    case R::bc:
        return regBC;
    case R::de:
        return regDE;
    case R::hl:
        return regHL;
    case R::af2:
        return regAF_;
    case R::bc2:
        return regBC_;
    case R::de2:
        return regDE_;
    case R::hl2:
        return regHL_;
    case R::ix:
        return regIX;
    case R::iy:
        return regIY;
    case R::pc:
        return regPC;
    case R::sp:
        return regSP;
    case R::i:
        return regI;
    case R::r:
        return regR;
    case R::im:
        return regIM;
    case R::iff1:
        return regIFF1;
    case R::iff2:
        return regIFF2;
    }
    return regPC;
}

}  // namespace

Z80Machine::Z80Machine(Model model)
    : model_(model),
      ula_(model == Model::spectrum128 ? Ula128 : Ula48),
      cpu_(z80ex_create(readMemory, this, writeMemory, this, readPort, this, writePort, this, interruptVector, this)) {
    if (cpu_ == nullptr) throw std::runtime_error("the Z80 emulator could not be created");
    nextFrame_ = ula_.frameTStates;
}

// Bank 5 lives at 4000h, bank 2 at 8000h, the paged one at C000h.
std::uint8_t* Z80Machine::liveBank(int number) {
    if (number == 5) return memory_.data() + 0x4000;
    if (number == 2) return memory_.data() + 0x8000;
    if (number == (paging_ & 7)) return memory_.data() + 0xC000;
    return banks_.at(static_cast<std::size_t>(number)).data();
}

std::span<const std::uint8_t> Z80Machine::bank(int number) const {
    return {const_cast<Z80Machine*>(this)->liveBank(number), bankSize};
}

void Z80Machine::loadBank(int number, std::span<const std::uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), bankSize), liveBank(number));
    if ((number == 5 || number == 2) && number == (paging_ & 7))
        std::copy_n(liveBank(number), bankSize, memory_.data() + 0xC000);
}

// A bank paged at C000h takes the place of the one there, whose bytes go
// back to its store (banks 5 and 2 stay where they live as well).
void Z80Machine::page(std::uint8_t value) {
    if ((paging_ & 0x20) != 0) return;  // locked until reset
    const int from = paging_ & 7, to = value & 7;
    if (from != to) {
        if (from != 5 && from != 2)
            std::copy_n(memory_.data() + 0xC000, bankSize, banks_[static_cast<std::size_t>(from)].data());
        paging_ = value;
        const std::uint8_t* source = to == 5   ? memory_.data() + 0x4000
                                     : to == 2 ? memory_.data() + 0x8000
                                               : banks_[static_cast<std::size_t>(to)].data();
        std::copy_n(source, bankSize, memory_.data() + 0xC000);
    }
    paging_ = value;
}

Z80Machine::~Z80Machine() { z80ex_destroy(cpu_); }

void Z80Machine::load(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    std::size_t at = address;
    // The index is wider than 16 bits and is masked on each store, so bytes after 0xFFFF continue
    // at 0.
    for (std::uint8_t byte : bytes) memory_[at++ & 0xFFFF] = byte;
}

std::uint16_t Z80Machine::readWord(std::uint16_t address) const {
    return static_cast<std::uint16_t>(memory_[address] | memory_[(address + 1u) & 0xFFFF] << 8);
}

std::uint16_t Z80Machine::get(Register reg) const { return z80ex_get_reg(cpu_, emulatorRegister(reg)); }

void Z80Machine::set(Register reg, std::uint16_t value) { z80ex_set_reg(cpu_, emulatorRegister(reg), value); }

Z80Machine::Stop Z80Machine::runFor(std::uint64_t tstates) { return run(Until::time, 0, tstates); }

Z80Machine::Stop Z80Machine::runUntil(std::uint16_t address, std::uint64_t maxTStates) {
    return run(Until::address, address, maxTStates);
}

Z80Machine::Stop Z80Machine::runUntilHalt(std::uint64_t maxTStates) { return run(Until::halt, 0, maxTStates); }

std::optional<std::uint64_t> Z80Machine::call(std::uint16_t address, std::uint64_t maxTStates,
                                              std::uint16_t returnAddress) {
    // The push wraps as on the processor: with SP at 0 the return address goes to 0xFFFE and
    // 0xFFFF, low byte first.
    auto sp = static_cast<std::uint16_t>(get(Register::sp) - 2);
    memory_[sp] = static_cast<std::uint8_t>(returnAddress & 0xFF);
    memory_[(sp + 1u) & 0xFFFF] = static_cast<std::uint8_t>(returnAddress >> 8);
    setSp(sp);
    setPc(address);
    const std::uint64_t start = tstates_;
    // The return is seen only by PC reaching this address, so the routine must not pass through it
    // on its way.
    if (run(Until::address, returnAddress, maxTStates) != Stop::address) return std::nullopt;
    // Interrupts taken during the routine are part of this time.
    return tstates_ - start;
}

Z80Machine::Stop Z80Machine::run(Until until, std::uint16_t address, std::uint64_t maxTStates) {
    const std::uint64_t end = tstates_ + maxTStates;
    while (tstates_ < end) {
        step();
        // A prefix is stepped on its own; only a whole instruction ends a run.
        if (z80ex_last_op_type(cpu_) != 0) continue;
        if (until == Until::address && get(Register::pc) == address) return Stop::address;
        if (until == Until::halt && z80ex_doing_halt(cpu_)) return Stop::halt;
    }
    return Stop::time;
}

void Z80Machine::step() {
    tstates_ += static_cast<std::uint64_t>(z80ex_step(cpu_));
    offerInterrupt();
}

// The line is held for a short while at each frame's start: an instruction
// that ends inside that time is followed by the interrupt if the processor
// accepts one then; a frame whose whole window passes is missed.
void Z80Machine::offerInterrupt() {
    if (!frameInterrupts_) {
        nextFrame_ = (tstates_ / ula_.frameTStates + 1) * ula_.frameTStates;
        return;
    }
    while (tstates_ >= nextFrame_ + interruptLength) nextFrame_ += ula_.frameTStates;
    if (tstates_ < nextFrame_) return;
    const int taken = z80ex_int(cpu_);
    if (taken == 0) return;
    tstates_ += static_cast<std::uint64_t>(taken);
    ++interruptsTaken_;
    nextFrame_ += ula_.frameTStates;
    if (onInterrupt_) onInterrupt_(*this);
}

// libz80ex calls the memory and port callbacks at the T-state within the
// instruction at which the cycle starts (after any wait already added), so
// the frame's T-state of the cycle is the count before the instruction plus
// that.
bool Z80Machine::contendedAddress(std::uint16_t address) const {
    if (address >= 0x4000 && address < 0x8000) return true;
    return model_ == Model::spectrum128 && address >= 0xC000 && (paging_ & 1) != 0;
}

void Z80Machine::contend(std::uint16_t address) {
    if (contendedAddress(address)) contendPort();
}

void Z80Machine::contendPort() {
    if (!contended_) return;
    const unsigned delay = contentionDelay(ula_, tstates_ + static_cast<std::uint64_t>(z80ex_op_tstate(cpu_)));
    if (delay == 0) return;
    z80ex_w_states(cpu_, delay);
    contention_ += delay;
}

std::uint8_t Z80Machine::readMemory(_z80_cpu_context*, std::uint16_t address, int, void* self) {
    auto* machine = static_cast<Z80Machine*>(self);
    machine->contend(address);
    return machine->memory_[address];
}

void Z80Machine::writeMemory(_z80_cpu_context*, std::uint16_t address, std::uint8_t value, void* self) {
    auto* machine = static_cast<Z80Machine*>(self);
    machine->contend(address);
    machine->memory_[address] = value;
    // Bank 5 or 2 paged at C000h as well: the same bytes at both places.
    if (machine->model_ != Model::spectrum128) return;
    const int paged = machine->paging_ & 7;
    if (paged != 5 && paged != 2) return;
    const std::uint16_t home = paged == 5 ? 0x4000 : 0x8000;
    if (address >= 0xC000) machine->memory_[home + (address - 0xC000u)] = value;
    if (address >= home && address < home + bankSize) machine->memory_[0xC000u + (address - home)] = value;
}

// No keys pressed, nothing on the bus. An even port is the ULA's: its cycle
// waits as a contended memory cycle does.
std::uint8_t Z80Machine::readPort(_z80_cpu_context*, std::uint16_t port, void* self) {
    if ((port & 1) == 0) static_cast<Z80Machine*>(self)->contendPort();
    return 0xFF;
}

// On a 128K, port 7FFD is any with A15 and A1 low.
void Z80Machine::writePort(_z80_cpu_context*, std::uint16_t port, std::uint8_t value, void* self) {
    auto* machine = static_cast<Z80Machine*>(self);
    if (machine->model_ == Model::spectrum128 && (port & 0x8002) == 0) machine->page(value);
    if ((port & 1) != 0) return;
    machine->contendPort();
    machine->ulaOutput_ = value;
    ++machine->ulaWrites_;
}

// The 48K machine's idle bus, as an IM 2 handler's table must allow for.
std::uint8_t Z80Machine::interruptVector(_z80_cpu_context*, void*) { return 0xFF; }

}  // namespace blokaro::test
