#include "spectrum_readers/z80_pages.h"

namespace blokaro {

namespace {

constexpr std::size_t BaseHeaderSize = 30;
constexpr unsigned StoredWhole = 0xFFFF;  // a block length that means 16384 bytes as they are

unsigned word(const std::uint8_t* bytes, std::size_t at) {
    return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8);
}

// The bytes a run-length coded block unpacks to (ED ED count byte for a run,
// any other byte as it is), or none when a run is cut short by the block's end.
std::optional<std::size_t> unpackedLength(const std::uint8_t* block, std::size_t length) {
    std::size_t unpacked = 0;
    for (std::size_t at = 0; at < length;) {
        if (at + 1 < length && block[at] == 0xED && block[at + 1] == 0xED) {
            if (length - at < 4) return std::nullopt;
            unpacked += block[at + 2];
            at += 4;
        } else {
            ++unpacked;
            ++at;
        }
    }
    return unpacked;
}

}  // namespace

std::optional<SpectrumRefusal> z80PageProblem(const std::uint8_t* bytes, std::size_t size) {
    const auto problem = [](SpectrumProblem what, std::uint64_t number, std::uint64_t count = 0) {
        return SpectrumRefusal{what, SpectrumFormat::Z80, number, count};
    };
    if (size < BaseHeaderSize + 2 || word(bytes, 6) != 0) return std::nullopt;
    std::size_t at = BaseHeaderSize + 2 + word(bytes, BaseHeaderSize);
    while (at < size) {
        if (size - at < 3) return problem(SpectrumProblem::PageBlockCutShort, at);
        const unsigned length = word(bytes, at);
        const unsigned page = bytes[at + 2];
        // Level data of the SLT extension ends the pages; libspectrum reads it.
        if (length == 0 && page == 0) return std::nullopt;
        const std::size_t stored = length == StoredWhole ? Z80PageSize : length;
        at += 3;
        if (size - at < stored) return problem(SpectrumProblem::PageCutShort, page);
        if (length != StoredWhole) {
            const std::optional<std::size_t> unpacked = unpackedLength(bytes + at, stored);
            if (!unpacked) return problem(SpectrumProblem::PageEndsInsideRun, page);
            if (*unpacked != Z80PageSize) return problem(SpectrumProblem::PageSize, page, *unpacked);
        }
        at += stored;
    }
    return std::nullopt;
}

}  // namespace blokaro
