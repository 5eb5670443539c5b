#pragma once
// A Z80 unpacker run in the emulator on one stream: the bytes it wrote and
// its T-states, after checking that it returned, wrote nothing either side
// of its output, kept IX and left HL and DE just past the stream and the
// output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "z80_machine.h"

namespace blokaro::test {

struct UnpackerRun {
    std::vector<std::uint8_t> bytes;
    std::uint64_t tstates = 0;
};

inline UnpackerRun runUnpacker(std::span<const std::uint8_t> code, const std::vector<std::uint8_t>& stream,
                               std::size_t expectedSize, std::uint16_t codeAt, std::uint64_t budget) {
    constexpr std::uint16_t outAt = 0x0010;
    constexpr std::uint16_t streamAt = 0x8100;
    constexpr std::uint8_t Untouched = 0xA5;
    Z80Machine machine;
    std::fill(machine.memory().begin(), machine.memory().end(), Untouched);
    machine.load(codeAt, code);
    machine.load(streamAt, stream);
    machine.set(Z80Machine::Register::hl, streamAt);
    machine.set(Z80Machine::Register::de, outAt);
    machine.set(Z80Machine::Register::ix, 0x1234);
    machine.setSp(0xFFF0);
    machine.setFrameInterrupts(false);
    const auto tstates = machine.call(codeAt, budget, 0xFF00);
    EXPECT_TRUE(tstates.has_value()) << "the routine did not return";
    EXPECT_EQ(machine.get(Z80Machine::Register::hl), streamAt + stream.size());
    EXPECT_EQ(machine.get(Z80Machine::Register::de), outAt + expectedSize);
    EXPECT_EQ(machine.get(Z80Machine::Register::ix), 0x1234);
    EXPECT_EQ(machine.read(static_cast<std::uint16_t>(outAt + expectedSize)), Untouched);
    EXPECT_EQ(machine.read(outAt - 1), Untouched);
    const auto* out = machine.memory().data() + outAt;
    return {std::vector<std::uint8_t>(out, out + expectedSize), tstates.value_or(0)};
}

}  // namespace blokaro::test
