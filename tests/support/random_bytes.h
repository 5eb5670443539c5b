#pragma once
// Bytes drawn from a seeded generator, the same on every run: noise, or
// inputs of few symbols (alphabet), for the packers' tests.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace blokaro::test {

inline std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed, int alphabet = 256) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(pick(random));
    return bytes;
}

}  // namespace blokaro::test
