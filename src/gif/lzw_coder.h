#pragma once
// GIF's variable-width LZW coding of one frame's palette indices. Each
// string's successors sit in a direct table, one child per index the code
// size allows, so finding a string again is one load: no hashing, no probing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gif/byte_sink.h"
#include "result/result.h"

namespace blokaro {

class LzwCoder {
public:
    // The image data of count indices, each below 2^minCodeSize (2 to 8):
    // sub-blocks of at most 255 bytes and the block terminator. Failed::Memory
    // (nothing written) when the table cannot be had, else the sink's failure.
    // The table is kept for the next frame of the same code size.
    Result<void> code(const std::uint8_t* indices, std::size_t count, int minCodeSize, ByteSink& sink);

private:
    // children_[(c << minCodeSize) + i]: the code of string c followed by
    // index i, or 0 for none (no string of two or more pixels has a code that low).
    std::unique_ptr<std::uint16_t[]> children_;
    int tableCodeSize_ = 0;  // the code size children_ was made for; 0 for none
};

}  // namespace blokaro
