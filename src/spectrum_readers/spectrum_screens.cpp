/*
 * Copies the 6912-byte screens out of a file held in memory, through the reader its format's row
 * names. The tape and snapshot readers share one order: discard old libspectrum words, run the
 * checks made here on the raw bytes, let libspectrum parse, then copy what is found into
 * FileScreens. The checks come first because libspectrum would otherwise be handed input they
 * exist to keep from it. A failure returns at once, without the screens found before it.
 */
#include "spectrum_readers/spectrum_screens.h"

#include <libspectrum.h>

#include <algorithm>
#include <memory>

#include "libspectrum/libspectrum_calls.h"
#include "spectrum_readers/format_readers.h"
#include "spectrum_readers/plus3dos_format.h"
#include "spectrum_readers/spectrum_refusal.h"
#include "spectrum_readers/tape_blocks.h"
#include "spectrum_readers/z80_pages.h"

namespace blokaro {

namespace {

// 6912 + 2 = 6914 bytes; a block of another length is not taken for a screen.
constexpr std::size_t RomBlockLength = ScreenImageSize + 2;  // flag, the screen, checksum
constexpr std::size_t HeaderBlockLength = 19;
constexpr std::size_t TapeNameLength = 10;

// With libspectrum's own words for what it refused, when it gave any.
Failure refusedByLibspectrum(SpectrumFormat format) {
    return spectrumFailure({SpectrumProblem::Refused, format}, takeLibspectrumError());
}

// The blocks that carry bytes as the ROM saves them.
bool holdsBytes(libspectrum_tape_type type) {
    return type == LIBSPECTRUM_TAPE_BLOCK_ROM || type == LIBSPECTRUM_TAPE_BLOCK_TURBO ||
           type == LIBSPECTRUM_TAPE_BLOCK_PURE_DATA || type == LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK;
}

// The name of a CODE header announcing 6912 bytes, without its trailing spaces.
std::string screenHeaderName(const libspectrum_byte* data, std::size_t length) {
    // The length is tested first, so the fixed offsets below stay inside the block. Flag 0x00
    // marks a header and type 3 is CODE.
    if (length != HeaderBlockLength || data[0] != 0x00 || data[1] != 3) return {};
    // The data length is little-endian: 6912 is 0x1B00, so byte 12 is 0x00 and byte 13 is 0x1B.
    if ((data[12] | data[13] << 8) != static_cast<int>(ScreenImageSize)) return {};
    std::string name(reinterpret_cast<const char*>(data + 2), TapeNameLength);
    // For a name of spaces only, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole
    // name is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// Lets a unique_ptr release the tape on each way out of readTapeScreens, the early refusals
// included.
struct TapeFree {
    void operator()(libspectrum_tape* tape) const { libspectrum_tape_free(tape); }
};
struct SnapFree {
    void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};

}  // namespace

Result<FileScreens> readTapeScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format,
                                    libspectrum_id_t id) {
    useLibspectrum();
    // The result is dropped on purpose: words left by an earlier call must not be reported as this
    // file's.
    takeLibspectrumError();
    if (const Result<void> checked = checkTapeBlocks(bytes, size, format); !checked) return checked.failure();
    const std::unique_ptr<libspectrum_tape, TapeFree> tape(libspectrum_tape_alloc());
    if (libspectrum_tape_read(tape.get(), bytes, size, id, nullptr) != LIBSPECTRUM_ERROR_NONE)
        return refusedByLibspectrum(format);
    FileScreens screens;
    libspectrum_tape_iterator it = nullptr;
    std::string headerName;
    int number = 0;  // counted from 0, as tzxlist shows the blocks
    // The step expression counts each block, also those passed over by continue, so the numbers
    // match the tape's own order.
    for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&it, tape.get()); block != nullptr;
         block = libspectrum_tape_iterator_next(&it), ++number) {
        // A skipped block leaves headerName as it is, so a pause between a header and its data
        // does not lose the name.
        if (!holdsBytes(libspectrum_tape_block_type(block))) continue;
        const libspectrum_byte* data = libspectrum_tape_block_data(block);
        const std::size_t length = libspectrum_tape_block_data_length(block);
        if (data != nullptr && length == RomBlockLength) {
            // A screen whose block fails its checksum is damaged; taking it would hide that.
            std::uint8_t sum = 0;
            // The XOR runs over flag, data and checksum together, which gives 0 when the checksum
            // is right: flag 0xFF and data that XOR to 0x12 need the checksum 0xED.
            for (std::size_t i = 0; i < length; ++i) sum ^= data[i];
            if (sum != 0)
                return spectrumFailure({SpectrumProblem::BlockChecksum, format, static_cast<std::uint64_t>(number)});
            FileScreen found;
            // Starts after the flag byte; the checksum at the end is left out by the count.
            std::copy_n(data + 1, ScreenImageSize, found.screen.begin());
            found.place = "block " + std::to_string(number);
            found.name = headerName;
            screens.push_back(std::move(found));
        }
        // A name serves only the next block that holds bytes. A screen block is no 19-byte header,
        // so it clears the name, and a second screen straight after it stays unnamed.
        headerName = data != nullptr ? screenHeaderName(data, length) : std::string{};
    }
    // An empty list is a success here: the tape was read and holds no screen.
    return screens;
}

namespace {

// The screen is the first 6912 bytes of the page. It is copied because the page belongs to the
// snapshot, which is freed when the reader returns.
FileScreen pageScreen(const libspectrum_byte* page, int number) {
    FileScreen found;
    std::copy_n(page, ScreenImageSize, found.screen.begin());
    found.place = "page " + std::to_string(number);
    return found;
}

}  // namespace

Result<FileScreens> readSnapshotScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format,
                                        libspectrum_id_t id) {
    useLibspectrum();
    takeLibspectrumError();
    if (format == SpectrumFormat::Z80)
        if (const std::optional<SpectrumRefusal> problem = z80PageProblem(bytes, size))
            return spectrumFailure(*problem);
    const std::unique_ptr<libspectrum_snap, SnapFree> snap(libspectrum_snap_alloc());
    if (libspectrum_snap_read(snap.get(), bytes, size, id, nullptr) != LIBSPECTRUM_ERROR_NONE)
        return refusedByLibspectrum(format);
    const libspectrum_byte* normal = libspectrum_snap_pages(snap.get(), 5);
    // Page 5 is required even when page 7 is the one on show, since both are returned then.
    if (normal == nullptr) return spectrumFailure({SpectrumProblem::NoPage5, format});
    FileScreens screens;
    // Bit 3 of port 0x7FFD shows page 7, the shadow screen, instead of page 5.
    const bool paged = (libspectrum_machine_capabilities(libspectrum_snap_machine(snap.get())) &
                        LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY) != 0;
    const libspectrum_byte* shadow = libspectrum_snap_pages(snap.get(), 7);
    // The port value counts only on a machine with 128K paging. There 0x18 has bit 3 set and gives
    // page 7, then page 5; 0x10 gives page 5 alone.
    if (paged && (libspectrum_snap_out_128_memoryport(snap.get()) & 0x08) != 0) {
        // A cut file can leave out the page it shows: its screen is not there to give.
        if (shadow == nullptr) return spectrumFailure({SpectrumProblem::ShownPageMissing, format});
        screens.push_back(pageScreen(shadow, 7));
    }
    screens.push_back(pageScreen(normal, 5));
    return screens;
}

// Has the signature of a reader so that it can stand in a format's row; the bytes are not looked
// at.
Result<FileScreens> refuseSampledTape(const std::uint8_t*, std::size_t, SpectrumFormat format) {
    return spectrumFailure({SpectrumProblem::Sampled, format});
}

Result<FileScreens> readPlus3DosScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat) {
    const Result<ScreenImage> screen = readPlus3DosScreen(bytes, size);
    if (!screen) return screen.failure();
    return FileScreens{{screen.value(), "data", ""}};
}

Result<FileScreens> readSpectrumScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format) {
    return spectrumFileFormat(format).readScreens(bytes, size, format);
}

}  // namespace blokaro
