/*
 * Builds byte images of tapes, snapshots and +3DOS files around screens generated from a seed, so
 * that a test can compute the screen it expects back. Tape blocks are made first, with flag and
 * checksum, and then wrapped as a tape. Tapes and most snapshots pass through libspectrum: objects
 * are filled, written to a library buffer and freed, and only then is the error checked and the
 * buffer copied out. The other builders set bytes by hand at fixed offsets, some of them
 * deliberately making files that are incomplete or merely resemble a snapshot.
 */
#include "spectrum_fixtures.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "libspectrum/libspectrum_calls.h"

namespace blokaro::test {

namespace {

// Takes over a buffer that libspectrum allocated: it is copied, then released with the library's
// own free, so the caller must not use it again.
SpectrumBytes taken(libspectrum_byte* buffer, std::size_t length) {
    SpectrumBytes bytes(buffer, buffer + length);
    libspectrum_free(buffer);
    return bytes;
}

void check(libspectrum_error error, const char* what) {
    if (error != LIBSPECTRUM_ERROR_NONE) throw std::runtime_error(std::string("libspectrum cannot ") + what);
}

// The copy must come from libspectrum's allocator because the tape block it is given to frees it
// together with itself.
libspectrum_byte* copyOf(const std::uint8_t* bytes, std::size_t size) {
    auto* copy = libspectrum_new(libspectrum_byte, size);
    std::memcpy(copy, bytes, size);
    return copy;
}

// A 16K page holding the screen at its start and a pattern after it.
libspectrum_byte* pageWith(const ScreenImage& screen, int page) {
    auto* bytes = libspectrum_new0(libspectrum_byte, 0x4000);
    std::copy(screen.begin(), screen.end(), bytes);
    // Starts right behind the screen, so the pattern never alters a screen byte.
    for (std::size_t i = ScreenImageSize; i < 0x4000; i += 97)
        bytes[i] = static_cast<libspectrum_byte>(static_cast<std::size_t>(page) + i);
    return bytes;
}

libspectrum_byte* plainPage(int page) {
    auto* bytes = libspectrum_new0(libspectrum_byte, 0x4000);
    for (std::size_t i = 0; i < 0x4000; i += 211)
        bytes[i] = static_cast<libspectrum_byte>(static_cast<std::size_t>(page) * 3 + i);
    return bytes;
}

// resize and copy: GCC 12 takes vector::insert of a range for an overflow.
template <typename Range>
void append(SpectrumBytes& bytes, const Range& more) {
    // The old size is kept before the resize because it is where the new bytes go; more must not
    // be bytes itself, whose size changes here.
    const std::size_t at = bytes.size();
    bytes.resize(at + more.size());
    std::copy(more.begin(), more.end(), bytes.begin() + static_cast<long>(at));
}

}  // namespace

// One 64-byte stretch in five varies and the others are filled with the seed. With seed 1 the
// first varied stretch is bytes 256 to 319, starting 7, 38.
ScreenImage seededScreen(int seed) {
    ScreenImage screen{};
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = (i / 64 + static_cast<std::size_t>(seed)) % 5 == 0
                        ? static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(seed) * 7)
                        : static_cast<std::uint8_t>(seed);
    // Overwrites the attributes with values below 64, which leaves bits 6 and 7 clear.
    for (std::size_t i = ScreenBitmapSize; i < screen.size(); ++i)
        screen[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(seed)) % 64);  // no flash
    return screen;
}

SpectrumBytes romBlock(std::uint8_t flag, const SpectrumBytes& data) {
    SpectrumBytes block{flag};
    append(block, data);
    std::uint8_t sum = 0;
    // The flag is part of the sum, so XOR over the finished block gives 0. A flag of 0xFF with 300
    // bytes of 9 has checksum 0xFF, as the nines cancel in pairs.
    for (const std::uint8_t byte : block) sum ^= byte;
    block.push_back(sum);
    return block;
}

SpectrumBytes romBlock(std::uint8_t flag, const ScreenImage& screen) {
    return romBlock(flag, SpectrumBytes(screen.begin(), screen.end()));
}

SpectrumBytes codeHeader(const std::string& name, unsigned length, unsigned start) {
    SpectrumBytes header{3};
    for (std::size_t i = 0; i < 10; ++i) header.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
    // Three little-endian words follow the name: 6912 becomes 00 1B and 16384 becomes 00 40. With
    // type and name that is 17 bytes, and romBlock adds two.
    for (const unsigned value : {length, start, 32768u}) {
        header.push_back(static_cast<std::uint8_t>(value & 0xFF));
        header.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return romBlock(0x00, header);
}

SpectrumBytes tapeOf(const std::vector<SpectrumBytes>& blocks, TapeKind kind) {
    useLibspectrum();
    libspectrum_tape* tape = libspectrum_tape_alloc();
    for (const SpectrumBytes& bytes : blocks) {
        libspectrum_tape_block* block = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
        libspectrum_tape_block_set_data_length(block, bytes.size());
        libspectrum_tape_block_set_data(block, copyOf(bytes.data(), bytes.size()));
        libspectrum_tape_block_set_pause(block, 1000);
        libspectrum_tape_append_block(tape, block);
    }
    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    const libspectrum_error error = libspectrum_tape_write(
        &buffer, &length, tape, kind == TapeKind::Tap ? LIBSPECTRUM_ID_TAPE_TAP : LIBSPECTRUM_ID_TAPE_TZX);
    // Frees the blocks and their data copies too. It comes before check, which may throw.
    libspectrum_tape_free(tape);
    check(error, "write the tape");
    return taken(buffer, length);
}

SpectrumBytes snapshotOf(const SnapshotFixture& fixture, SnapshotKind kind) {
    useLibspectrum();
    libspectrum_snap* snap = libspectrum_snap_alloc();
    libspectrum_snap_set_machine(snap, fixture.is128 ? LIBSPECTRUM_MACHINE_128 : LIBSPECTRUM_MACHINE_48);
    libspectrum_snap_set_pc(snap, 0x8000);
    // A 48K SNA keeps PC on the stack, so SP must leave room in RAM: the word lands at 0xFEFE, in
    // page 0 and away from the screen.
    libspectrum_snap_set_sp(snap, 0xFF00);
    libspectrum_snap_set_im(snap, 1);
    if (fixture.is128) {
        // The snapshot owns the pages from here on and frees them with itself, so each one needs
        // its own allocation.
        for (int page = 0; page < 8; ++page)
            libspectrum_snap_set_pages(snap, page,
                                       page == 5   ? pageWith(fixture.page5, 5)
                                       : page == 7 ? pageWith(fixture.page7, 7)
                                                   : plainPage(page));
        libspectrum_snap_set_out_128_memoryport(snap,
                                                static_cast<libspectrum_byte>(fixture.shadowScreen ? 0x08 : 0x00));
    } else {
        libspectrum_snap_set_pages(snap, 5, pageWith(fixture.page5, 5));
        libspectrum_snap_set_pages(snap, 2, plainPage(2));
        libspectrum_snap_set_pages(snap, 0, plainPage(0));
    }
    const libspectrum_id_t id = kind == SnapshotKind::Sna   ? LIBSPECTRUM_ID_SNAPSHOT_SNA
                                : kind == SnapshotKind::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80
                                                            : LIBSPECTRUM_ID_SNAPSHOT_SZX;
    libspectrum_byte* buffer = nullptr;
    std::size_t length = 0;
    int outFlags = 0;
    const libspectrum_error error =
        libspectrum_snap_write(&buffer, &length, &outFlags, snap, id, nullptr,
                               fixture.compressed ? 0 : LIBSPECTRUM_FLAG_SNAPSHOT_NO_COMPRESSION);
    libspectrum_snap_free(snap);
    check(error, "write the snapshot");
    return taken(buffer, length);
}

SpectrumBytes z80Version1(const ScreenImage& screen, bool compressed) {
    SpectrumBytes memory(49152, 0);
    std::copy(screen.begin(), screen.end(), memory.begin());
    // Offset 0x4000 is address 0x8000, so the rest of the screen's page stays zero. With seed 5,
    // 9645 zeros follow the screen and pack into 38 codes, 152 bytes.
    for (std::size_t i = 0x4000; i < memory.size(); i += 173) memory[i] = static_cast<std::uint8_t>(i);
    SpectrumBytes bytes(30, 0);
    bytes[6] = 0x00;  // PC 0x8000: not 0, so version 1
    bytes[7] = 0x80;
    bytes[8] = 0x00;  // SP 0xFF00
    bytes[9] = 0xFF;
    bytes[12] = compressed ? 0x20 : 0x00;
    bytes[29] = 1;  // interrupt mode 1
    if (!compressed) {
        append(bytes, memory);
        return bytes;
    }
    // Runs of five or more equal bytes, and any run of ED bytes longer than
    // one, become ED ED count byte; a single ED after which a run starts is
    // written alone, as the format asks.
    for (std::size_t i = 0; i < memory.size();) {
        // The count is a single byte, so a run stops at 255 and the rest starts a new one: 300
        // equal bytes give 255 and 45.
        std::size_t run = 1;
        while (i + run < memory.size() && memory[i + run] == memory[i] && run < 255) ++run;
        // A code takes four bytes, so shorter runs gain nothing. Two ED bytes are coded all the
        // same, since written plainly they would read as the start of a code.
        if (run >= 5 || (memory[i] == 0xED && run >= 2)) {
            append(bytes, SpectrumBytes{0xED, 0xED, static_cast<std::uint8_t>(run), memory[i]});
            i += run;
        } else {
            bytes.push_back(memory[i]);
            // The next byte cannot be ED here, or the run would have been coded. ED and six zeros
            // become ED 00, then ED ED 05 00; coding all six would put three ED bytes in a row.
            if (memory[i] == 0xED && i + 1 < memory.size()) {
                bytes.push_back(memory[i + 1]);  // never the start of a coded run
                i += 1;
            }
            i += 1;
        }
    }
    // A count of 0 never comes out of the loop, where a run is at least 1, so the marker cannot be
    // mistaken for a code.
    append(bytes, SpectrumBytes{0x00, 0xED, 0xED, 0x00});
    return bytes;
}

SpectrumBytes z80WithoutPage(const SpectrumBytes& z80, int page) {
    // Version 2 and 3 blocks: a length word (0xFFFF: 16384 stored as they
    // are), the page's number plus 3, the bytes.
    SpectrumBytes cut = z80;
    // Bytes 30 and 31 hold the length of the second header, counted from byte 32: a length of 54
    // puts the first page block at 86. The input must be a whole version 2 or 3 snapshot.
    std::size_t at = 32 + (cut[30] | std::size_t{cut[31]} << 8);
    while (at + 3 <= cut.size()) {
        const std::size_t length = cut[at] | std::size_t{cut[at + 1]} << 8;
        const std::size_t end = at + 3 + (length == 0xFFFF ? 0x4000 : length);
        if (cut[at + 2] == page + 3) {
            // The block goes with its three header bytes, and the headers and other pages stay as
            // they were. Page 7 is found as number 10.
            cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(at), cut.begin() + static_cast<std::ptrdiff_t>(end));
            return cut;
        }
        at = end;
    }
    // Throwing keeps a test from going on with a snapshot that was never cut.
    throw std::runtime_error("no such page in the snapshot");
}

SpectrumBytes pictureFittingZ80Header(std::size_t size) {
    SpectrumBytes bytes(size);
    // The values are 0x11 times 0 to 14, plus 0 to 2, and so never 0xED. Read as compressed
    // memory, the body therefore has no runs and no end marker, and 6912 bytes fall far short of
    // 48K. The size must be at least 30 for the header bytes set below.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x11 * (i % 15) + (i / 64 % 3));
    bytes[6] = 0x34;  // the PC of a version 1 snapshot
    bytes[7] = 0x12;
    bytes[12] = 0x20;  // "compressed"
    bytes[27] = 0xFF;  // the interrupt flip-flops on, mode 1
    bytes[28] = 0xFF;
    bytes[29] = 0x01;
    return bytes;
}

SpectrumBytes tzxOfTinyBlocks(std::size_t blocks) {
    SpectrumBytes bytes{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
    // The identifier 0x22 has no body, so each added byte is a complete block.
    bytes.resize(bytes.size() + blocks, 0x22);
    return bytes;
}

SpectrumBytes plus3DosFile(const ScreenImage& screen) {
    SpectrumBytes bytes(128, 0);
    const char signature[] = "PLUS3DOS\x1a";
    // Nine characters are copied, leaving out the literal's closing zero.
    std::copy(signature, signature + 9, bytes.begin());
    bytes[9] = 1;   // issue
    bytes[10] = 0;  // version
    const unsigned total = 128 + ScreenImageSize;
    // The length counts the header as well: 7040 is stored as 80 1B 00 00, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(11 + i)] = static_cast<std::uint8_t>(total >> (8 * i));
    bytes[15] = 3;  // CODE
    bytes[16] = ScreenImageSize & 0xFF;
    bytes[17] = ScreenImageSize >> 8;
    bytes[18] = 0x00;  // loaded at 16384
    bytes[19] = 0x40;
    unsigned sum = 0;
    // The sum covers the first 127 bytes, so it must come after every other header field is set.
    // They add up to 881, stored as 0x71; the screen is not included, so the checksum is the same
    // for every seed.
    for (std::size_t i = 0; i < 127; ++i) sum += bytes[i];
    bytes[127] = static_cast<std::uint8_t>(sum);
    append(bytes, screen);
    return bytes;
}

}  // namespace blokaro::test
