/*
 * Codes a rectangle of pixel indices as the LZW data of a GIF frame, extending each string by one
 * lookup in a table indexed by code and pixel. encodeFrame holds the tables just for the length of
 * codePixels, which hands its codes to the packer to be cut into sub-blocks with a length byte in
 * front. codePixels does not check the indices or the row pointer, so the caller needs suits() to
 * have accepted the same arguments first.
 */
#include "gif/direct_lzw_coder.h"

#include <cstring>

namespace blokaro {

bool DirectLzwCoder::suits(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows) {
    // Each code owns a row of Children entries in the child table; a larger pixel value would run
    // into the next code's row.
    if (minCodeSize < 1 || (1u << minCodeSize) > Children) return false;
    if (rectangle.width == 0 || rectangle.height == 0) return true;
    if (rows.first == nullptr) return false;
    unsigned seen = 0;
    for (std::size_t y = 0; y < rectangle.height; ++y) {
        const std::uint8_t* row = rows.first + y * rows.stride;
        for (std::size_t x = 0; x < rectangle.width; ++x) seen |= row[x];
    }
    // The sizes are powers of two, so every index is below 2^minCodeSize when their OR is.
    return (seen >> minCodeSize) == 0;
}

bool DirectLzwCoder::BlockPacker::writeFullBlock() {
    if (output_.putByte(FullBlock) != GifStatus::Ok) return false;
    if (output_.putBytes(block_, FullBlock) != GifStatus::Ok) return false;
    fill_ -= FullBlock;
    // Bytes beyond the full block move to the front and begin the next one; memmove, because the
    // two ranges may overlap.
    std::memmove(block_, block_ + FullBlock, fill_);
    return true;
}

bool DirectLzwCoder::BlockPacker::finish() {
    // The last byte is padded with zero bits: 11 waiting bits take two rounds and leave the count
    // at -5, which is why it is set to 0 afterwards.
    for (; bitCount_ > 0; bitCount_ -= 8) {
        block_[fill_++] = static_cast<std::uint8_t>(bits_);
        bits_ >>= 8;
    }
    bitCount_ = 0;
    if (fill_ >= FullBlock && !writeFullBlock()) return false;
    // Nothing may be left after a full block, and a length byte of 0 would mark the end of the
    // image data in a GIF.
    if (fill_ > 0) {
        if (output_.putByte(static_cast<unsigned>(fill_)) != GifStatus::Ok) return false;
        if (output_.putBytes(block_, static_cast<std::uint16_t>(fill_)) != GifStatus::Ok) return false;
    }
    start();
    return true;
}

GifStatus DirectLzwCoder::allocateTables() {
    releaseTables();
    // In the hashed table's order, the child table in place of its hash slots.
    if (!prefixCodes_.allocate(allocator_, LzwCodeCount) || !suffixBytes_.allocate(allocator_, LzwCodeCount) ||
        !children_.allocate(allocator_, LzwCodeCount * Children)) {
        releaseTables();
        return GifStatus::TablesOutOfMemory;
    }
    return GifStatus::Ok;
}

void DirectLzwCoder::releaseTables() noexcept {
    prefixCodes_.release();
    suffixBytes_.release();
    children_.release();
    nextCode_ = 0;
}

void DirectLzwCoder::resetTable(unsigned clearCode) {
    // The single pixels and the two control codes; every later code clears
    // its own children when it is assigned, so the table is never wiped whole.
    for (unsigned code = 0; code < clearCode + 2; ++code) {
        prefixCodes_[code] = NoCode;
        suffixBytes_[code] = static_cast<std::uint8_t>(code);
    }
    std::memset(children_.data(), 0, (clearCode + 2) * Children * sizeof(std::uint16_t));
    // The two codes after the pixels are the clear and end codes: with minCodeSize 4 they are 16
    // and 17, and the first new string gets 18.
    nextCode_ = clearCode + 2;
}

GifStatus DirectLzwCoder::encodeFrame(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows) {
    if (allocateTables() != GifStatus::Ok) return GifStatus::TablesOutOfMemory;
    const GifStatus status = codePixels(minCodeSize, rectangle, rows);
    // Reached on a failed write as well, so the tables never outlive the frame.
    releaseTables();
    return status;
}

GifStatus DirectLzwCoder::codePixels(int minCodeSize, const FrameRectangle& rectangle, const IndexRows& rows) {
    BlockPacker& packer = packer_;
    packer.start();
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    int width = minCodeSize + 1;
    unsigned limit = largestCodeOfWidth(width);
    resetTable(clearCode);
    if (!packer.put(clearCode, width)) return GifStatus::WriteFailed;

    if (rectangle.width != 0 && rectangle.height != 0) {
        std::uint16_t* const children = children_.data();
        std::uint16_t* const prefixCodes = prefixCodes_.data();
        std::uint8_t* const suffixBytes = suffixBytes_.data();
        unsigned current = rows.first[0];
        std::size_t x = 1;  // the first pixel starts the first string
        // Strings run on across row ends, so current is kept here and x goes back to 0; only the
        // first row starts at 1.
        for (std::size_t y = 0; y < rectangle.height; ++y, x = 0) {
            const std::uint8_t* const row = rows.first + y * rows.stride;
            for (; x < rectangle.width; ++x) {
                const unsigned pixel = row[x];
                const unsigned child = children[current * Children + pixel];
                // Zero can mean "no child" because code 0 is a single pixel and is never assigned
                // to a longer string.
                if (child != 0) {
                    current = child;
                    continue;
                }
                if (!packer.put(current, width)) return GifStatus::WriteFailed;
                unsigned added = NoCode;  // a full table enters nothing
                if (nextCode_ < LzwCodeCount) {
                    added = nextCode_++;
                    children[current * Children + pixel] = static_cast<std::uint16_t>(added);
                    // This row may still hold children from before the last clear code; they must
                    // go before current can reach the new code.
                    std::memset(children + added * Children, 0, Children * sizeof(std::uint16_t));
                    prefixCodes[added] = static_cast<std::uint16_t>(current);
                    suffixBytes[added] = static_cast<std::uint8_t>(pixel);
                }
                if (added > limit) {
                    ++width;
                    if (width > MaxLzwCodeWidth) {
                        // The clear code goes out at the old, widest width, since a decoder
                        // returns to short codes only after reading it.
                        if (!packer.put(clearCode, MaxLzwCodeWidth)) return GifStatus::WriteFailed;
                        resetTable(clearCode);
                        width = minCodeSize + 1;
                    }
                    limit = largestCodeOfWidth(width);
                }
                // The pixel that did not fit starts the next string. Its own code exists even
                // after a reset, which enters the single pixels again.
                current = pixel;
            }
        }
        // The loop writes a string only when a pixel fails to extend it, so the last one is still
        // waiting here.
        if (!packer.put(current, width)) return GifStatus::WriteFailed;
    }
    if (!packer.put(endCode, width) || !packer.finish()) return GifStatus::WriteFailed;
    return GifStatus::Ok;
}

}  // namespace blokaro
