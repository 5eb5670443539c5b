// The Z80 machine's timing, interrupts and ports, on small assembled routines.
#include "z80_machine.h"

#include <gtest/gtest.h>

#include "z80/z80_machine_test_code.h"

namespace blokaro::test {
namespace {

namespace code = z80::z80_machine_test_code_symbols;

class Z80MachineTest : public ::testing::Test {
protected:
    Z80MachineTest() {
        machine.load(0x8000, z80::z80_machine_test_code);
        // IM 1 jumps to 0038h: send it on to the handler.
        const std::uint8_t jump[] = {0xC3, code::handler & 0xFF, code::handler >> 8};
        machine.load(0x0038, jump);
        machine.setSp(0xFF00);
    }
    Z80Machine machine;
};

TEST_F(Z80MachineTest, CallCountsTheRoutinesTStatesAndReturns) {
    EXPECT_EQ(machine.call(code::countdown, 1000), 142u);
    EXPECT_EQ(machine.get(Z80Machine::Register::sp), 0xFF00);
    EXPECT_EQ(machine.get(Z80Machine::Register::bc) >> 8, 0);
    // A routine that never returns gives nothing once the time is up.
    EXPECT_EQ(machine.call(code::busy_di, 10'000), std::nullopt);
    EXPECT_GE(machine.tstates(), 142u + 10'000u);
}

TEST_F(Z80MachineTest, AFrameInterruptWakesTheHaltEveryFrame) {
    int seen = 0;
    machine.onInterrupt([&](Z80Machine& m) {
        ++seen;
        // The acknowledge lands at the frame's start, before the handler ran.
        EXPECT_LT(m.tstates() % Z80Machine::frameTStates, Z80Machine::interruptLength + 20);
        EXPECT_EQ(m.read(code::counter), seen - 1);
    });
    machine.setPc(code::halt_loop);
    EXPECT_EQ(machine.runUntilHalt(100), Z80Machine::Stop::halt);
    // The tenth interrupt comes at the tenth frame's start; leave its handler time.
    EXPECT_EQ(machine.runFor(10 * Z80Machine::frameTStates + 1000), Z80Machine::Stop::time);
    EXPECT_EQ(machine.interruptsTaken(), 10u);
    EXPECT_EQ(seen, 10);
    EXPECT_EQ(machine.read(code::counter), 10);
}

TEST_F(Z80MachineTest, CodeWithInterruptsDisabledMissesEveryFrame) {
    int seen = 0;
    machine.onInterrupt([&](Z80Machine&) { ++seen; });
    machine.set(Z80Machine::Register::iff1, 1);
    machine.setPc(code::busy_di);
    machine.runFor(5 * Z80Machine::frameTStates);
    EXPECT_EQ(machine.interruptsTaken(), 0u);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(machine.read(code::counter), 0);
}

TEST_F(Z80MachineTest, RunUntilStopsAtTheAddressAndUlaWritesAreKept) {
    machine.setPc(code::border);
    EXPECT_EQ(machine.runUntil(code::border + 4, 100), Z80Machine::Stop::address);
    EXPECT_EQ(machine.lastUlaOutput(), 5);
    EXPECT_EQ(machine.ulaWrites(), 1u);
    EXPECT_EQ(machine.tstates(), 7u + 11u);
}

}  // namespace
}  // namespace blokaro::test
