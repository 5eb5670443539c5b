/*
 * Turns pixels into LZW codes and cuts the packed bits into GIF sub-blocks. The loop lengthens the
 * current string pixel by pixel while Table finds it; at a miss Packer writes the string's code
 * and Table stores the longer string under the next one. A full table is answered with a clear
 * code and a reset. The reset also has to come before the first add, which would otherwise hand
 * out codes that belong to single pixels.
 */
#include "reference_lzw.h"

#include <vector>

namespace blokaro::test {

namespace {

// Above the highest code, 4095, so it can't be mistaken for one.
constexpr unsigned None = 0xFFFF;
// 9973 is prime, so steps of 2039 come past every slot, and at most 4096 are taken: a probe meets
// an empty one and ends.
constexpr unsigned Slots = 9973;
constexpr unsigned Step = 2039;

struct Table {
    std::vector<unsigned> prefix = std::vector<unsigned>(4096, None);
    std::vector<unsigned> suffix = std::vector<unsigned>(4096, 0);
    std::vector<unsigned> slots = std::vector<unsigned>(Slots, None);
    unsigned next = 0;

    static unsigned home(unsigned prefixCode, unsigned byte) { return ((byte << 8) ^ prefixCode) % Slots; }

    unsigned add(unsigned prefixCode, unsigned byte) {
        if (next >= 4096) return None;
        unsigned slot = home(prefixCode, byte);
        while (slots[slot] != None) slot = (slot + Step) % Slots;
        slots[slot] = next;
        prefix[next] = prefixCode;
        suffix[next] = byte;
        return next++;
    }
    unsigned find(unsigned prefixCode, unsigned byte) const {
        if (prefixCode == None) return byte;
        for (unsigned slot = home(prefixCode, byte);; slot = (slot + Step) % Slots) {
            if (slots[slot] == None) return None;
            if (prefix[slots[slot]] == prefixCode && suffix[slots[slot]] == byte) return slots[slot];
        }
    }
    void reset(int minCodeSize) {
        next = 0;
        slots.assign(Slots, None);
        // For minCodeSize 2 this takes codes 0 to 5: four pixels, clear (4) and end (5). The first
        // string gets 6.
        for (unsigned i = 0; i <= (1u << minCodeSize) + 1; ++i) add(None, i);
    }
};

// Bits least significant first; 255-byte sub-blocks, one shorter last one.
struct Packer {
    Bytes stream;
    unsigned bitCount = 0;
    void put(unsigned code, int width) {
        for (int i = 0; i < width; ++i, ++bitCount) {
            if (bitCount % 8 == 0) stream.push_back(0);
            if ((code >> i) & 1u) stream.back() = static_cast<std::uint8_t>(stream.back() | (1u << (bitCount % 8)));
        }
    }
    Bytes subBlocks() const {
        Bytes blocks;
        for (std::size_t at = 0; at < stream.size(); at += 255) {
            const std::size_t count = std::min<std::size_t>(255, stream.size() - at);
            blocks.push_back(static_cast<std::uint8_t>(count));
            blocks.insert(blocks.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                          stream.begin() + static_cast<std::ptrdiff_t>(at + count));
        }
        return blocks;
    }
};

}  // namespace

Bytes referenceImageData(const Bytes& pixels, int width, int height, int minCodeSize) {
    const unsigned clear = 1u << minCodeSize;
    int codeWidth = minCodeSize + 1;
    Table table;
    Packer packer;
    table.reset(minCodeSize);
    packer.put(clear, codeWidth);
    unsigned current = None;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
        const unsigned pixel = pixels[i];
        const unsigned found = table.find(current, pixel);
        if (found != None) {
            current = found;
            continue;
        }
        packer.put(current, codeWidth);
        // At width 3, adding code 8 passes 7 and widens to 4. A full table returns None, which
        // passes 4095 as well and so leads to the clear.
        if (table.add(current, pixel) > (1u << codeWidth) - 1) {
            if (++codeWidth > 12) {
                packer.put(clear, 12);
                table.reset(minCodeSize);
                codeWidth = minCodeSize + 1;
            }
        }
        current = pixel;
    }
    if (current != None) packer.put(current, codeWidth);
    packer.put(clear + 1, codeWidth);
    return packer.subBlocks();
}

}  // namespace blokaro::test
