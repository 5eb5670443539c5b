// The Z80 machine's timing, interrupts and ports, on small assembled routines.
#include "z80_machine.h"

#include <gtest/gtest.h>

#include <tuple>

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

// A fresh machine's memory is all NOPs (4 T-states each) and its interrupts
// are off: running from 0 reaches any multiple of 4 exactly, so each case
// starts its write 1 T-state into the 8-T-state cycle (a wait of 5) or off it.
struct ContentionCase {
    const char* name;
    std::uint64_t start;  // the frame's T-state at which the routine is called
    std::uint16_t routine;
    std::uint16_t hl;
    std::uint64_t plain;  // its T-states without contention
    std::uint64_t delay;  // what the ULA adds
};

class ContentionTest : public ::testing::TestWithParam<ContentionCase> {};

TEST_P(ContentionTest, TheUlaDelaysCyclesToItsMemoryAndPortsWhileItFetchesTheDisplay) {
    const ContentionCase& c = GetParam();
    for (const bool contended : {false, true}) {
        Z80Machine machine;
        machine.load(0x8000, z80::z80_machine_test_code);
        machine.setContended(contended);
        machine.setPc(0x0000);
        ASSERT_EQ(machine.runFor(c.start), Z80Machine::Stop::time);
        ASSERT_EQ(machine.tstates(), c.start);
        machine.setSp(0xFF00);
        machine.set(Z80Machine::Register::hl, c.hl);
        EXPECT_EQ(machine.call(c.routine, 1000), c.plain + (contended ? c.delay : 0)) << c.name;
        EXPECT_EQ(machine.contentionTStates(), contended ? c.delay : 0u);
    }
}

// The write of `ld (hl),a` starts 4 T-states into it; the border's OUT cycle
// 15 T-states into `ld a,5 : out (0feh),a`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentionTest,
    ::testing::Values(ContentionCase{"BeforeTheDisplay", 14'328, code::store, 0x4000, 17, 0},
                      ContentionCase{"AtTheFirstFetch", 14'332, code::store, 0x4000, 17, 5},
                      ContentionCase{"UncontendedMemory", 14'332, code::store, 0x8000, 17, 0},
                      ContentionCase{"AfterTheLinesFetch", 14'335 + 129 - 4, code::store, 0x4000, 17, 0},
                      ContentionCase{"LastDisplayLine", 14'335 + 191 * 224 + 1 - 4, code::store, 0x7FFF, 17, 5},
                      ContentionCase{"BelowTheDisplay", 14'335 + 192 * 224 + 1 - 4, code::store, 0x4000, 17, 0},
                      ContentionCase{"NextFrame", 69'888 + 14'332, code::store, 0x4000, 17, 5},
                      ContentionCase{"UlaPort", 14'320, code::border, 0, 28, 6}),
    [](const auto& test) { return std::string(test.param.name); });

// The 128K: port 7FFD pages a bank at C000h, bank 5 and 2 appear at both
// their places, bit 3 picks the shown screen, bit 5 locks the port; the
// odd banks are contended, by the 128K's frame.
class Machine128Test : public ::testing::Test {
protected:
    Machine128Test() {
        machine.load(0x8000, z80::z80_machine_test_code);
        machine.setSp(0xBF00);
    }
    void page(std::uint8_t value) {
        machine.set(Z80Machine::Register::af, static_cast<std::uint16_t>(value << 8));
        ASSERT_TRUE(machine.call(code::page, 100));
    }
    Z80Machine machine{Z80Machine::Model::spectrum128};
};

TEST_F(Machine128Test, ThePortPagesBanksAndPicksTheScreen) {
    const std::uint8_t zero[] = {0xA0}, three[] = {0xA3}, five[] = {0xA5};
    machine.load(0xC000, zero);
    machine.loadBank(3, three);
    machine.load(0x4000, five);
    page(3);
    EXPECT_EQ(machine.read(0xC000), 0xA3);
    EXPECT_EQ(machine.bank(0)[0], 0xA0);
    page(5);
    EXPECT_EQ(machine.read(0xC000), 0xA5);
    const std::uint8_t written[] = {0x55};
    machine.load(0x4001, written);  // the CPU's own writes are what keep both places alike
    machine.set(Z80Machine::Register::hl, 0xC002);
    machine.set(Z80Machine::Register::af, 0x7700);
    ASSERT_TRUE(machine.call(code::store, 100));
    EXPECT_EQ(machine.read(0x4002), 0x77);
    page(0);
    EXPECT_EQ(machine.read(0xC000), 0xA0);
    EXPECT_EQ(machine.bank(3)[0], 0xA3);
    EXPECT_EQ(machine.shownScreen().data(), machine.bank(5).data());
    page(8 | 7);
    EXPECT_EQ(machine.shownScreen().data(), machine.bank(7).data());
    EXPECT_EQ(machine.pagingPort(), 15);
    page(0x20 | 1);  // locked: nothing more changes it
    page(4);
    EXPECT_EQ(machine.pagingPort(), 0x21);
}

TEST_F(Machine128Test, OddBanksAreContendedByThe128KFrame) {
    EXPECT_EQ(machine.frameLength(), 70'908u);
    for (const auto& [bank, address, delay] :
         {std::tuple{0, 0xC000, 0u}, std::tuple{1, 0xC000, 3u}, std::tuple{7, 0xC000, 3u}, std::tuple{0, 0x4000, 3u}}) {
        Z80Machine m(Z80Machine::Model::spectrum128);
        m.load(0x8000, z80::z80_machine_test_code);
        m.setSp(0xBF00);
        m.set(Z80Machine::Register::af, static_cast<std::uint16_t>(bank << 8));
        ASSERT_TRUE(m.call(code::page, 100));
        m.setPc(0x0000);
        m.setContended(true);
        // NOPs up to 14,360, so that the write falls 3 T-states into the first fetch.
        ASSERT_EQ(m.runFor(14'360 - m.tstates()), Z80Machine::Stop::time);
        ASSERT_EQ(m.tstates(), 14'360u);
        m.set(Z80Machine::Register::hl, static_cast<std::uint16_t>(address));
        EXPECT_EQ(m.call(code::store, 1000), 17 + delay) << bank << " " << address;
    }
}

}  // namespace
}  // namespace blokaro::test
