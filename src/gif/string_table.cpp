/*
 * Keeps each string as a prefix code and a last byte in two arrays indexed by code, while the hash
 * slots hold codes alone, so a probe compares through those arrays. allocateTables has to succeed
 * before resetStringTable, and the reset has to run before strings are added or sought.
 */
#include "gif/string_table.h"

namespace blokaro {

GifStatus StringTable::allocateTables() {
    releaseTables();
    if (!prefixCodes_.allocate(allocator_, LzwCodeCount) || !suffixBytes_.allocate(allocator_, LzwCodeCount) ||
        !hashSlots_.allocate(allocator_, HashSlots)) {
        releaseTables();
        return GifStatus::TablesOutOfMemory;
    }
    return GifStatus::Ok;
}

void StringTable::releaseTables() noexcept {
    prefixCodes_.release();
    suffixBytes_.release();
    hashSlots_.release();
    nextCode_ = 0;
}

void StringTable::resetStringTable(int minCodeSize) {
    nextCode_ = 0;
    for (std::size_t slot = 0; slot < HashSlots; ++slot) hashSlots_[slot] = NoCode;
    const unsigned singleCodes = 1u << minCodeSize;
    // Filled in order, so every index is its own code: size 2 enters 0 to 5 and the next string
    // gets 6.
    for (unsigned i = 0; i <= singleCodes + 1; ++i) addString(NoCode, static_cast<std::uint8_t>(i));
}

std::uint16_t StringTable::addString(std::uint16_t prefix, std::uint8_t byte) {
    if (nextCode_ >= LzwCodeCount) return NoCode;
    std::size_t slot = slotOf(prefix, byte);
    while (hashSlots_[slot] != NoCode) slot = nextSlot(slot);
    hashSlots_[slot] = nextCode_;
    suffixBytes_[nextCode_] = byte;
    prefixCodes_[nextCode_] = prefix;
    return nextCode_++;
}

std::uint16_t StringTable::findString(std::uint16_t prefix, std::uint8_t byte) const {
    // A single pixel is its own code.
    if (prefix == NoCode) return byte;
    // Ends because at most 4096 of the 9973 slots are ever filled.
    for (std::size_t slot = slotOf(prefix, byte);; slot = nextSlot(slot)) {
        const std::uint16_t code = hashSlots_[slot];
        if (code == NoCode) return NoCode;
        if (prefixCodes_[code] == prefix && suffixBytes_[code] == byte) return code;
    }
}

}  // namespace blokaro
