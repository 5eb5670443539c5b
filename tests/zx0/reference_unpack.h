#pragma once
// A plain ZX0 (format version 2) decoder, written straight from the format,
// as the reference the packer's streams are checked against.
#include <cstdint>
#include <span>
#include <vector>

namespace blokaro::test {

// The bytes the stream gives; std::runtime_error when it ends early or
// copies from before its start.
std::vector<std::uint8_t> referenceUnpack(std::span<const std::uint8_t> stream);

}  // namespace blokaro::test
