#pragma once
// The pixels of a frame handed over a row at a time, as palette indices.
#include <cstddef>
#include <cstdint>

namespace blokaro {

// Row r of the frame rectangle starts at first + r x stride; each byte is one
// pixel's palette index, below the stream's colour count.
struct IndexRows {
    const std::uint8_t* first = nullptr;
    std::size_t stride = 0;
};

}  // namespace blokaro
