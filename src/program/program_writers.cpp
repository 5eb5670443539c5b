// Tapes and snapshots through libspectrum, which writes exactly the formats
// emulators read (.tap blocks with their checksums, .sna, .z80 version 3).
#include "program/program_writers.h"

#include <libspectrum.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "file_system/picture_file_rules.h"
#include "libspectrum/libspectrum_calls.h"

namespace blokaro {

namespace {

// Turns a finished ProgramImage into the bytes of a tape or a snapshot. programFileBytes gets
// libspectrum ready, then calls the writer that the ProgramFiles table holds for the wanted kind.
// The tape writer lists the blocks for the image's machine, adds flag and checksum to each and has
// libspectrum lay them out; the snapshot writer copies the RAM pages and sets the registers the
// player starts with. A BASIC loader and its block list are built apart but must agree: the same
// blocks, in the same order, under the same conditions.
constexpr std::uint8_t TokenClear = 0xFD, TokenLoad = 0xEF, TokenCode = 0xAF, TokenRandomize = 0xF9, TokenUsr = 0xC0,
                       TokenVal = 0xB0;
// Both the line's number and the autostart line in the program's header, so the loader runs by
// itself once loaded. It must stay below 256, since the loaders write the high byte of the line
// number as 0.
constexpr int LoaderLine = 10;

// libspectrum's error as the project's failure; nothing when there was none.
std::optional<Failure> failureOf(libspectrum_error error, const char* step) {
    if (error == LIBSPECTRUM_ERROR_NONE) return std::nullopt;
    if (error == LIBSPECTRUM_ERROR_MEMORY) return Failure{Failed::Memory, 0, {}};
    // The step completes the sentence, as in "libspectrum could not write the tape", so callers
    // pass a bare verb phrase.
    return Failure{Failed::Writing, 0, std::string("libspectrum could not ") + step};
}

// VAL "n": the number as text, which the ROM reads when the line runs; it
// saves the five-byte form a typed number carries.
void appendValNumber(std::vector<std::uint8_t>& line, unsigned number) {
    // 24319 becomes VAL, a quote, five digits and a quote: 8 bytes, where a typed number takes 11
    // (five digits, a 0Eh marker and the five-byte form).
    line.push_back(TokenVal);
    line.push_back('"');
    for (const char digit : std::to_string(number)) line.push_back(static_cast<std::uint8_t>(digit));
    line.push_back('"');
}

// LOAD "" CODE with an empty name takes the next CODE block on the tape and puts it at the address
// in its header, so the order of the blocks alone decides what each one loads. The closing colon
// means that another statement has to follow.
void appendLoadCode(std::vector<std::uint8_t>& line) {
    line.push_back(TokenLoad);
    line.push_back('"');
    line.push_back('"');
    line.push_back(TokenCode);
    line.push_back(':');
}

// One block as the ROM's tape routines know it: flag 00h for a header, FFh for data. The payload
// leaves out the flag and the checksum, which withFlagAndChecksum adds.
struct TapeBlock {
    std::uint8_t flag;
    std::vector<std::uint8_t> payload;
};

std::vector<std::uint8_t> withFlagAndChecksum(const TapeBlock& block) {
    std::vector<std::uint8_t> bytes{block.flag};
    bytes.insert(bytes.end(), block.payload.begin(), block.payload.end());
    // The checksum covers the flag too, so the XOR of a whole block, checksum included, is 0. Flag
    // FFh with payload 01h 02h gives FCh.
    std::uint8_t checksum = 0;
    for (const std::uint8_t byte : bytes) checksum ^= byte;
    bytes.push_back(checksum);
    return bytes;
}

// The ROM's 17-byte header: type, ten characters of name, then three words, low byte first. For a
// program the parameters are the autostart line and the offset of its variables; for CODE they are
// the load address and 32768. A length of 6912 (1B00h) is stored as 00h at offset 11 and 1Bh at
// 12.
std::vector<std::uint8_t> header(int type, const char* name, std::size_t length, unsigned parameter1,
                                 unsigned parameter2) {
    // Filling with spaces pads a short name to the ten characters the ROM expects; a longer one is
    // cut below.
    std::vector<std::uint8_t> payload(17, ' ');
    payload[0] = static_cast<std::uint8_t>(type);
    std::memcpy(payload.data() + 1, name, std::min<std::size_t>(10, std::strlen(name)));
    const unsigned words[] = {static_cast<unsigned>(length), parameter1, parameter2};
    for (std::size_t i = 0; i < 3; ++i) {
        payload[11 + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        payload[12 + 2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return payload;
}

// Both ends are Spectrum addresses, not offsets, and the byte at `to` is left out.
std::vector<std::uint8_t> ramRange(const ProgramImage& image, std::uint32_t from, std::uint32_t to) {
    return {image.ram.begin() + (from - RamStart), image.ram.begin() + (to - RamStart)};
}

std::vector<TapeBlock> tapeBlocks(const ProgramImage& image) {
    const std::vector<std::uint8_t> program = basicLoader(image);
    const std::vector<std::uint8_t> frames = ramRange(image, image.framesStart, image.framesEnd);
    const std::vector<std::uint8_t> code = ramRange(image, image.codeStart, image.codeEnd);
    // The program's second parameter equals its length, which tells the ROM that no variables
    // follow the BASIC text.
    std::vector<TapeBlock> blocks{
        {0x00, header(0, "blokaro", program.size(), LoaderLine, static_cast<unsigned>(program.size()))},
        {0xFF, program},
        {0x00, header(3, "frames", frames.size(), image.framesStart, 32768)},
        {0xFF, frames},
        {0x00, header(3, "player", code.size(), image.codeStart, 32768)},
        {0xFF, code},
    };
    // basicLoader adds its third LOAD under this same condition; if the two differed, the loader
    // would wait for a block that never comes or leave one unread.
    if (image.attributesLoaded) {
        constexpr std::uint32_t Attributes = RamStart + ScreenBitmapSize;
        blocks.push_back({0x00, header(3, "colours", ScreenAttributeCount, Attributes, 32768)});
        blocks.push_back({0xFF, ramRange(image, Attributes, Attributes + ScreenAttributeCount)});
    }
    return blocks;
}

using Buffer = std::unique_ptr<libspectrum_byte, decltype(&libspectrum_free)>;

std::vector<std::uint8_t> taken(libspectrum_byte* data, std::size_t length) {
    // Takes ownership before the copy, so libspectrum's buffer is freed even when the vector
    // cannot get its memory.
    const Buffer owner(data, libspectrum_free);
    return {data, data + length};
}

std::vector<std::uint8_t> bankRange(const ProgramImage& image, int bank, std::uint32_t from, std::uint32_t to) {
    // Addresses count from where the bank is seen: 5 at 4000h, 2 at 8000h, the others paged in at
    // C000h. So 5F00h in bank 5 is offset 1F00h.
    const std::uint32_t base = bank == 5 ? 0x4000 : bank == 2 ? 0x8000 : 0xC000;
    const auto& bytes = image.banks[static_cast<std::size_t>(bank)];
    return {bytes.begin() + (from - base), bytes.begin() + (to - base)};
}

// Where the frames in bank 5 begin. The 128K loader's CLEAR goes one byte below, and the 128K
// snapshot's stack starts from the same address.
constexpr std::uint32_t FramesIn5 = 0x5F00;

std::vector<TapeBlock> tapeBlocks128(const ProgramImage& image) {
    const std::vector<std::uint8_t> program = basicLoader128(image);
    std::vector<TapeBlock> blocks{
        {0x00, header(0, "blokaro", program.size(), LoaderLine, static_cast<unsigned>(program.size()))},
        {0xFF, program},
        {0x00, header(3, "screen", ScreenImageSize, RamStart, 32768)},
        {0xFF, bankRange(image, 5, RamStart, RamStart + ScreenImageSize)},
    };
    // bankEnds holds end addresses, not lengths: an end of 6100h makes a block of 512 bytes, and
    // one at or below 5F00h makes none. basicLoader128 repeats this test for its LOAD.
    if (image.bankEnds[5] > FramesIn5) {
        blocks.push_back({0x00, header(3, "frames", image.bankEnds[5] - FramesIn5, FramesIn5, 32768)});
        blocks.push_back({0xFF, bankRange(image, 5, FramesIn5, image.bankEnds[5])});
    }
    blocks.push_back({0x00, header(3, "player", image.bankEnds[2] - 0x8000, 0x8000, 32768)});
    blocks.push_back({0xFF, bankRange(image, 2, 0x8000, image.bankEnds[2])});
    // These blocks have no header to say where they belong, so their order is all that tells the
    // banks apart. An end of 0 marks an empty bank, which gets no block.
    for (const int bank : {0, 1, 3, 4, 6, 7})
        if (const std::uint32_t end = image.bankEnds[static_cast<std::size_t>(bank)]; end != 0)
            blocks.push_back({0xFF, bankRange(image, bank, 0xC000, end)});
    return blocks;
}

Result<std::vector<std::uint8_t>> tapeFile(const ProgramImage& image) {
    const std::unique_ptr<libspectrum_tape, decltype(&libspectrum_tape_free)> tape(libspectrum_tape_alloc(),
                                                                                   libspectrum_tape_free);
    for (const TapeBlock& block : image.machine == Machine::spectrum128 ? tapeBlocks128(image) : tapeBlocks(image)) {
        const std::vector<std::uint8_t> bytes = withFlagAndChecksum(block);
        libspectrum_tape_block* rom = libspectrum_tape_block_alloc(LIBSPECTRUM_TAPE_BLOCK_ROM);
        // Allocated by libspectrum because the block takes the data over, and the tape the block:
        // freeing the tape frees both.
        auto* data = libspectrum_new(libspectrum_byte, bytes.size());
        std::copy(bytes.begin(), bytes.end(), data);
        libspectrum_tape_block_set_data_length(rom, bytes.size());
        libspectrum_tape_block_set_data(rom, data);
        // In milliseconds; the .tap format has no place for pauses, so this does not reach the
        // file.
        libspectrum_tape_block_set_pause(rom, 1000);
        libspectrum_tape_append_block(tape.get(), rom);
    }
    // A null pointer and a zero length make libspectrum allocate the output itself, which is why
    // taken frees it.
    libspectrum_byte* data = nullptr;
    std::size_t length = 0;
    if (auto failure =
            failureOf(libspectrum_tape_write(&data, &length, tape.get(), LIBSPECTRUM_ID_TAPE_TAP), "write the tape"))
        return *failure;
    return taken(data, length);
}

Result<std::vector<std::uint8_t>> snapshotFile(const ProgramImage& image, libspectrum_id_t type) {
    const std::unique_ptr<libspectrum_snap, decltype(&libspectrum_snap_free)> snap(libspectrum_snap_alloc(),
                                                                                   libspectrum_snap_free);
    if (image.machine == Machine::spectrum128) {
        libspectrum_snap_set_machine(snap.get(), LIBSPECTRUM_MACHINE_128);
        for (std::size_t bank = 0; bank < BankCount; ++bank) {
            // The snapshot owns its pages and frees them with itself, so each needs its own
            // libspectrum allocation and cannot point into the image.
            auto* page = libspectrum_new(libspectrum_byte, BankSize);
            std::copy_n(image.banks[bank].begin(), BankSize, page);
            libspectrum_snap_set_pages(snap.get(), static_cast<int>(bank), page);
        }
        // The last value sent to the 128K's paging port, which decides what is seen at C000h when
        // the player starts.
        libspectrum_snap_set_out_128_memoryport(snap.get(), image.paging);
    } else {
        libspectrum_snap_set_machine(snap.get(), LIBSPECTRUM_MACHINE_48);
        // The 48K machine's RAM pages: 5 at 4000h, 2 at 8000h, 0 at C000h.
        constexpr int Pages[] = {5, 2, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            auto* page = libspectrum_new(libspectrum_byte, 0x4000);
            std::copy_n(image.ram.begin() + static_cast<std::ptrdiff_t>(i * 0x4000), 0x4000, page);
            libspectrum_snap_set_pages(snap.get(), Pages[i], page);
        }
    }
    // A snapshot has its memory in place already, so it starts at the player's entry without any
    // BASIC.
    libspectrum_snap_set_pc(snap.get(), image.entry);
    // Below the frames, in memory the player rebuilds: a 48K .sna keeps the
    // program counter on the stack there (the 128K's, on the tables too).
    libspectrum_snap_set_sp(snap.get(), image.machine == Machine::spectrum128 ? 0x5F00 : image.framesStart);
    libspectrum_snap_set_iy(snap.get(), 0x5C3A);
    libspectrum_snap_set_i(snap.get(), 0x3F);
    libspectrum_snap_set_im(snap.get(), 1);
    // Interrupts start disabled, so none can come before the player enables them.
    libspectrum_snap_set_iff1(snap.get(), 0);
    libspectrum_snap_set_iff2(snap.get(), 0);
    // Only the low three bits are the border colour; the mask keeps the MIC and speaker bits at 0.
    libspectrum_snap_set_out_ula(snap.get(), static_cast<libspectrum_byte>(image.border & 7));
    libspectrum_byte* data = nullptr;
    std::size_t length = 0;
    int flags = 0;
    if (auto failure = failureOf(libspectrum_snap_write(&data, &length, &flags, snap.get(), type, nullptr, 0),
                                 "write the snapshot"))
        return *failure;
    return taken(data, length);
}

// The files program writes, in ProgramFile's order: each for either machine,
// the snapshots in the 48K or 128K form the image's machine asks for.
struct ProgramFileFormat {
    ProgramFile kind;
    const char* extension;
    Result<std::vector<std::uint8_t>> (*write)(const ProgramImage& image);
};

// programFileBytes uses the kind as an index here, so a row's place matters as much as its
// contents; inKindOrder stops the build when a row is out of place.
constexpr ProgramFileFormat ProgramFiles[] = {
    {ProgramFile::Tap, "tap", tapeFile},
    {ProgramFile::Sna, "sna",
     [](const ProgramImage& image) { return snapshotFile(image, LIBSPECTRUM_ID_SNAPSHOT_SNA); }},
    {ProgramFile::Z80, "z80",
     [](const ProgramImage& image) { return snapshotFile(image, LIBSPECTRUM_ID_SNAPSHOT_Z80); }},
};

constexpr bool inKindOrder() {
    for (std::size_t i = 0; i < std::size(ProgramFiles); ++i)
        if (static_cast<std::size_t>(ProgramFiles[i].kind) != i) return false;
    return true;
}
static_assert(inKindOrder(), "ProgramFiles holds one row a ProgramFile, in its order");

}  // namespace

// The dot must be gone already: ".tap" matches no row and gives nothing, as does an empty string.
std::optional<ProgramFile> programFileForExtension(std::string_view extension) {
    const std::string lower = lowerCase(std::string(extension));
    for (const ProgramFileFormat& format : ProgramFiles)
        if (lower == format.extension) return format.kind;
    return std::nullopt;
}

std::string programFileExtensions(const char* separator, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < std::size(ProgramFiles); ++i) {
        // `last` goes before the final extension only, so ", " and " or " give ".tap, .sna or
        // .z80".
        if (i > 0) text += i + 1 == std::size(ProgramFiles) ? last : separator;
        text += std::string(".") + ProgramFiles[i].extension;
    }
    return text;
}

std::vector<std::uint8_t> basicLoader(const ProgramImage& image) {
    std::vector<std::uint8_t> text{TokenClear};
    // CLEAR puts RAMTOP just below the frames, which keeps BASIC and its stack out of the memory
    // the blocks load into.
    appendValNumber(text, image.framesStart - 1u);
    text.push_back(':');
    appendLoadCode(text);
    appendLoadCode(text);
    if (image.attributesLoaded) appendLoadCode(text);
    text.push_back(TokenRandomize);
    text.push_back(TokenUsr);
    appendValNumber(text, image.entry);
    // The end-of-line byte counts in the line's length, so it goes in before the size is taken.
    // With two LOADs and five-digit numbers the text is 31 bytes, and the four bytes put in front
    // make 35.
    text.push_back(0x0D);
    // The line number high byte first, then the length of the rest low byte first.
    const std::uint8_t number[] = {0, LoaderLine, static_cast<std::uint8_t>(text.size() & 0xFF),
                                   static_cast<std::uint8_t>(text.size() >> 8)};
    text.insert(text.begin(), std::begin(number), std::end(number));
    return text;
}

std::vector<std::uint8_t> basicLoader128(const ProgramImage& image) {
    std::vector<std::uint8_t> text{TokenClear};
    appendValNumber(text, FramesIn5 - 1u);
    text.push_back(':');
    appendLoadCode(text);
    // Stands between the screen's LOAD and the player's, as the frames' block does on the tape.
    if (image.bankEnds[5] > FramesIn5) appendLoadCode(text);
    appendLoadCode(text);
    text.push_back(TokenRandomize);
    text.push_back(TokenUsr);
    // Calls the tape loader, not the entry as the 48K line does, because the other banks are still
    // on the tape.
    appendValNumber(text, image.tapeLoader);
    text.push_back(0x0D);
    const std::uint8_t number[] = {0, LoaderLine, static_cast<std::uint8_t>(text.size() & 0xFF),
                                   static_cast<std::uint8_t>(text.size() >> 8)};
    text.insert(text.begin(), std::begin(number), std::end(number));
    return text;
}

Result<std::vector<std::uint8_t>> programFileBytes(const ProgramImage& image, ProgramFile kind) {
    // Has to come before any other libspectrum call, so it stands here, ahead of every writer.
    if (auto failure = failureOf(useLibspectrum(), "start")) return *failure;
    return ProgramFiles[static_cast<std::size_t>(kind)].write(image);
}

}  // namespace blokaro
