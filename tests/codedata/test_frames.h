#pragma once
// Input frames the data tests make: every frame different, every nibble
// value and every byte value present.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codedata/data_layouts.h"

namespace blokaro::test {

inline std::vector<std::uint8_t> testFrames(DataKind kind, std::size_t frames) {
    const std::size_t size = inputFrameSize(kind);
    std::vector<std::uint8_t> bytes(size * frames);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t i = 0; i < size; ++i)
            bytes[f * size + i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) + f * 91 + 3);
    return bytes;
}

}  // namespace blokaro::test
