#pragma once
// Codes the pixels of one frame into the variable-width LZW code stream of
// GIF and writes it as data sub-blocks.
#include <cstdint>

#include "gif/byte_output.h"
#include "gif/direct_lzw_coder.h"
#include "gif/gif_status.h"
#include "gif/index_rows.h"
#include "gif/lzw_codes.h"
#include "gif/pixel_source.h"
#include "gif/string_table.h"
#include "gif/sub_block_packer.h"
#include "gif/table_allocator.h"

namespace blokaro {

class LzwEncoder {
public:
    LzwEncoder(GifByteOutput& output, TableAllocator& allocator)
        : table_(allocator), packer_(output), direct_(output, allocator) {}

    // minCodeSize 2 to 8; pixels are taken from the rectangle, row by row.
    // Ok, TablesOutOfMemory (nothing written) or WriteFailed. The tables are
    // held only while this runs.
    GifStatus encodeFrame(int minCodeSize, const FrameRectangle& rectangle, PixelSource pixelSource);
    // The same stream from rows of indices: frames of up to 16 colours go
    // through the direct child table, any other through the hashed table.
    GifStatus encodeFrame(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows);

    // Index of the next pixel of the rectangle, or -1 when all have been given.
    int nextPixel();

    void releaseTables() noexcept {
        table_.releaseTables();
        direct_.releaseTables();
    }
    bool holdsTables() const { return table_.holdsTables() || direct_.holdsTables(); }

private:
    GifStatus codePixels(int minCodeSize);

    StringTable table_;
    SubBlockPacker packer_;
    DirectLzwCoder direct_;
    FrameRectangle rectangle_;
    PixelSource pixelSource_;
    std::uint16_t column_ = 0;
    std::uint16_t row_ = 0;
};

}  // namespace blokaro
