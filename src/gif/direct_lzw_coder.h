#pragma once
// The LZW coder for frames of up to 16 colours handed over as rows: each
// string's successors sit in a direct table of 16 children, so a lookup is one
// load where the hashed table probes. It assigns the same codes as the hashed
// table, in the same order, and widens and clears at the same points; only the
// way a string is found again differs.
#include <cstddef>
#include <cstdint>

#include "gif/byte_output.h"
#include "gif/gif_status.h"
#include "gif/index_rows.h"
#include "gif/pixel_source.h"
#include "gif/table_allocator.h"

namespace blokaro {

class DirectLzwCoder {
public:
    static constexpr std::size_t MaxCodes = 4096;
    static constexpr std::size_t Children = 16;  // one per palette index

    DirectLzwCoder(GifByteOutput& output, TableAllocator& allocator) : output_(output), allocator_(allocator) {}
    DirectLzwCoder(const DirectLzwCoder&) = delete;
    DirectLzwCoder& operator=(const DirectLzwCoder&) = delete;

    // True when every index of the rectangle is below 2^minCodeSize and that is at most 16.
    static bool suits(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows);

    // The image data of the frame: the same sub-blocks, written by the same
    // calls, as the hashed coder writes. Ok, TablesOutOfMemory (nothing
    // written) or WriteFailed; the tables are held only while this runs.
    GifStatus encodeFrame(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows);

    void releaseTables() noexcept;
    bool holdsTables() const { return children_.held(); }

private:
    // Collects codes least significant bit first in a 64-bit buffer and hands
    // out every complete 255-byte sub-block.
    class BlockPacker {
    public:
        explicit BlockPacker(GifByteOutput& output) : output_(output) {}
        void start() {
            fill_ = 0;
            bits_ = 0;
            bitCount_ = 0;
        }
        [[nodiscard]] bool put(unsigned code, int width) {
            bits_ |= static_cast<std::uint64_t>(code) << bitCount_;
            bitCount_ += width;
            if (bitCount_ < 32) return true;
            for (int i = 0; i < 4; ++i)
                block_[fill_ + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits_ >> (8 * i));
            fill_ += 4;
            bits_ >>= 32;
            bitCount_ -= 32;
            return fill_ < FullBlock || writeFullBlock();
        }
        [[nodiscard]] bool finish();

    private:
        static constexpr std::size_t FullBlock = 255;
        [[nodiscard]] bool writeFullBlock();

        GifByteOutput& output_;
        std::uint8_t block_[FullBlock + 8] = {};
        std::size_t fill_ = 0;
        std::uint64_t bits_ = 0;
        int bitCount_ = 0;
    };

    GifStatus allocateTables();
    void resetTable(unsigned clearCode);
    GifStatus codePixels(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows);

    GifByteOutput& output_;
    TableAllocator& allocator_;
    BlockPacker packer_{output_};
    // The string of each code as (prefix code, suffix index), as the hashed table keeps it.
    TableBlock<std::uint16_t> prefixCodes_;
    TableBlock<std::uint8_t> suffixBytes_;
    // children_[16 c + i]: the code of string c followed by index i, or 0 for none
    // (no string of two or more pixels has a code that low).
    TableBlock<std::uint16_t> children_;
    unsigned nextCode_ = 0;
};

}  // namespace blokaro
