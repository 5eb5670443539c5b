#pragma once
// The LZW string table: every string is a (prefix code, suffix byte) pair,
// found again through an open-addressing hash over 9973 slots.
#include <cstddef>
#include <cstdint>

#include "gif/gif_status.h"
#include "gif/lzw_codes.h"
#include "gif/table_allocator.h"

namespace blokaro {

class StringTable {
public:
    static constexpr std::size_t HashSlots = 9973;  // prime, so the probe visits every slot
    static constexpr std::size_t ProbeStep = 2039;  // prime as well

    explicit StringTable(TableAllocator& allocator) : allocator_(allocator) {}

    // Prefix codes, suffix bytes, hash slots, in that order; all or none.
    GifStatus allocateTables();
    void releaseTables() noexcept;
    bool holdsTables() const { return hashSlots_.held(); }

    // Empties the table and enters the single pixels and the clear and end codes.
    void resetStringTable(int minCodeSize);
    // The new code, or NoCode when the table is full.
    std::uint16_t addString(std::uint16_t prefix, std::uint8_t byte);
    std::uint16_t findString(std::uint16_t prefix, std::uint8_t byte) const;

    std::uint16_t nextCode() const { return nextCode_; }

private:
    static std::size_t slotOf(std::uint16_t prefix, std::uint8_t byte) {
        return ((static_cast<std::size_t>(byte) << 8) ^ prefix) % HashSlots;
    }
    static std::size_t nextSlot(std::size_t slot) { return (slot + ProbeStep) % HashSlots; }

    TableAllocator& allocator_;
    TableBlock<std::uint16_t> prefixCodes_;
    TableBlock<std::uint8_t> suffixBytes_;
    TableBlock<std::uint16_t> hashSlots_;
    std::uint16_t nextCode_ = 0;
};

}  // namespace blokaro
