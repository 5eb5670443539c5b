/*
 * Steps from block to block by their length fields alone, so that a tape can be refused before
 * libspectrum allocates anything for it. checkTapeBlocks picks the walk from the format's row;
 * each walk hands the shared loop a function that gives the full size of the block at an offset.
 * Only too many blocks or an unread TZX kind is a failure: a block that is cut short or unknown
 * ends the walk as a success, and libspectrum judges it.
 */
#include "spectrum_readers/tape_blocks.h"

#include <optional>

#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

namespace {

constexpr std::size_t TzxHeaderSize = 10;
// A four-byte tag, then the 32-bit length of what follows.
constexpr std::size_t PzxBlockHeaderSize = 8;

// Goes from the last byte to the first, so 00 1B becomes 0x1B, then 0x1B00 = 6912. The result
// holds four bytes at most.
std::uint32_t little(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

const char* unreadTzxBlockName(std::uint8_t id) {
    switch (id) {
    case 0x16:
    case 0x17:
        return "a C64 data block";
    case 0x18:
        return "a CSW recording block";
    case 0x26:
        return "a call sequence block";
    case 0x27:
        return "a return from sequence block";
    case 0x34:
        return "an emulation info block";
    case 0x40:
        return "a snapshot block";
    default:
        return nullptr;
    }
}

namespace {

// The length of a TZX block after its id, from the bytes that follow the id
// (at least four of them, or the length cannot be known); nothing for an id
// the format does not define.
std::optional<std::uint64_t> tzxBlockLength(std::uint8_t id, const std::uint8_t* body, std::size_t left) {
    // A length field that runs past the file counts as 0. Each such field lies within the fixed
    // part added to it, so the block still comes out longer than what is left, and the walk stops
    // there.
    const auto at = [&](std::size_t offset, std::size_t count) -> std::uint64_t {
        return offset + count <= left ? little(body + offset, count) : 0;
    };
    switch (id) {
    case 0x10:
        // A standard data block: a two-byte pause, a two-byte length, then the data. A screen of
        // 6914 bytes gives 6918, and its ID makes 6919.
        return 4 + at(2, 2);
    case 0x11:
        return 0x12 + at(0x0F, 3);
    case 0x12:
        return 4;
    case 0x13:
        return 1 + 2 * at(0, 1);
    case 0x14:
        return 0x0A + at(0x07, 3);
    case 0x15:
        return 8 + at(0x05, 3);
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x2A:
    case 0x2B:
        return 4 + at(0, 4);
    case 0x20:
    case 0x23:
    case 0x24:
        return 2;
    case 0x21:
    case 0x30:
        return 1 + at(0, 1);
    case 0x22:
    case 0x25:
    case 0x27:
        return 0;
    case 0x26:
        return 2 + 2 * at(0, 2);
    case 0x28:
    case 0x32:
        return 2 + at(0, 2);
    case 0x31:
        return 2 + at(1, 1);
    case 0x33:
        return 1 + 3 * at(0, 1);
    case 0x34:
        return 8;
    case 0x35:
        return 0x14 + at(0x10, 4);
    case 0x40:
        return 4 + at(1, 3);
    case 0x5A:
        return 9;
    default:
        return std::nullopt;
    }
}

Failure tooManyBlocks(SpectrumFormat format) { return spectrumFailure({SpectrumProblem::TooManyBlocks, format}); }

// Walks the blocks from `at`, each `length(at)` bytes long (nothing: stop,
// for libspectrum to name), counting them against the limit.
template <typename BlockLength>
Result<void> walk(std::size_t at, std::size_t size, SpectrumFormat format, BlockLength length) {
    std::size_t blocks = 0;
    while (at < size) {
        // Counted before the block is measured: block 917504 passes, the next one is refused. The
        // function is given the number from 0.
        if (++blocks > MaxTapeBlocks) return tooManyBlocks(format);
        const std::optional<std::uint64_t> next = length(at, blocks - 1);
        if (!next) return {};
        // Compared with what is left rather than by adding to the offset, which could overflow.
        // Each length function returns at least 1, so the loop always moves on.
        if (*next > size - at) return {};
        at += static_cast<std::size_t>(*next);
    }
    return {};
}

}  // namespace

Result<void> checkTapBlocks(const std::uint8_t* bytes, std::size_t size) {
    return walk(0, size, SpectrumFormat::Tap, [&](std::size_t at, std::size_t) -> std::optional<std::uint64_t> {
        if (size - at < 2) return std::nullopt;
        // The length word does not count its own two bytes. A file of empty blocks thus holds one
        // every two bytes: 16 MiB would make 8388608, far over the limit.
        return 2 + std::uint64_t{little(bytes + at, 2)};
    });
}

Result<void> checkTzxBlocks(const std::uint8_t* bytes, std::size_t size) {
    // The loop takes an empty length as a plain stop, so the refusal is kept here and returned
    // once the walk has ended.
    std::optional<Failure> unread;
    const Result<void> walked =
        walk(TzxHeaderSize, size, SpectrumFormat::Tzx,
             [&](std::size_t at, std::size_t number) -> std::optional<std::uint64_t> {
                 const std::uint8_t id = bytes[at];
                 if (unreadTzxBlockName(id) != nullptr) {
                     unread = spectrumFailure({SpectrumProblem::UnreadBlock, SpectrumFormat::Tzx, number, id});
                     return std::nullopt;
                 }
                 const auto length = tzxBlockLength(id, bytes + at + 1, size - at - 1);
                 if (!length) return std::nullopt;
                 return 1 + *length;
             });
    if (!walked) return walked;
    if (unread) return *unread;
    return {};
}

Result<void> checkPzxBlocks(const std::uint8_t* bytes, std::size_t size) {
    return walk(0, size, SpectrumFormat::Pzx, [&](std::size_t at, std::size_t) -> std::optional<std::uint64_t> {
        if (size - at < PzxBlockHeaderSize) return std::nullopt;
        // Widened to 64 bits before the addition: a length of 0xFFFFFFFF gives 4294967303, where
        // 32 bits would wrap to 7 and the walk would go on inside the block.
        return PzxBlockHeaderSize + std::uint64_t{little(bytes + at + 4, 4)};
    });
}

Result<void> checkTapeBlocks(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format) {
    const auto check = spectrumFileFormat(format).checkBlocks;
    return check != nullptr ? check(bytes, size) : Result<void>{};
}

}  // namespace blokaro
