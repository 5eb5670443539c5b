#pragma once
// Where the bytes of a GIF stream go: in the programs, the stream of a save
// in progress. Every byte passes through write(), so a test can fail any write.
#include <cstddef>
#include <cstdint>

#include "result/result.h"

namespace blokaro {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Every byte taken, or why not (Failed::Writing with the system's errno).
    virtual Result<void> write(const std::uint8_t* data, std::size_t count) = 0;
};

}  // namespace blokaro
