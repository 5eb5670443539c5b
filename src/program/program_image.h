#pragma once
// A 48K Spectrum program that plays chunk frames: the player's code, its
// parameters and the frames laid out in the machine's memory as records,
// each in the form its turn allows (raw, a thread of routines, the changes
// from the frame on the screen, either of them ZX0- or LZ4-packed), ready to be
// written as a tape or a snapshot.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

// Raw: never packed; Zx0, Lz4: every frame packed in that form.
enum class FramePacking { Raw, Zx0, Lz4 };

enum class Machine { spectrum48, spectrum128 };

// The record's form, as the player's FORM_ values number them.
// Bit 0 packed, bit 1 a thread, bit 2 (of a packed one) LZ4 rather than ZX0.
enum class FrameForm : std::uint8_t { Raw = 0, Zx0 = 1, Thread = 2, ThreadZx0 = 3, Lz4 = 5, ThreadLz4 = 7 };
inline constexpr std::size_t FrameFormCount = 8;
// A form's bits, as both players read them: bit 0 packed, bit 1 a thread,
// bit 2 the packer LZ4 rather than ZX0.
inline bool packedForm(FrameForm form) { return (static_cast<unsigned>(form) & 1) != 0; }
inline bool threadForm(FrameForm form) { return (static_cast<unsigned>(form) & 2) != 0; }
inline bool lz4Form(FrameForm form) { return (static_cast<unsigned>(form) & 4) != 0; }

struct ProgramOptions {
    int fps = 25;    // 1..50: a frame every round(50 / fps) TV frames
    int border = 0;  // 0..7
    // The attributes to show the frames in; without them every attribute is
    // DefaultAttribute, filled by the player.
    std::optional<std::array<std::uint8_t, ScreenAttributeCount>> attributes;
    // Nothing: unpacked forms where they fit, else every frame packed, each
    // in ZX0 or, where ZX0's unpacking cannot keep the rate (or LZ4 is
    // smaller), LZ4. A value: only that packing.
    std::optional<FramePacking> packing;
    bool delta = true;   // frames as the changes from the frame on the screen where smaller or faster
    bool slower = true;  // a steady rate below the asked one where the asked one cannot be kept
    Machine machine = Machine::spectrum48;
};

inline constexpr std::uint32_t RamStart = 0x4000;
inline constexpr std::uint32_t RamSize = 0xC000;  // 4000h-FFFFh

inline constexpr std::size_t BankSize = 0x4000;
inline constexpr std::size_t BankCount = 8;
// Where the 128K's frames in bank 5 start: above the pattern tables the
// player builds at 5B00h-5EFFh, as the 48K's frames do.
inline constexpr std::uint16_t Bank5FramesStart = 0x5F00;

struct ProgramImage {
    Machine machine = Machine::spectrum48;
    std::array<std::uint8_t, RamSize> ram{};  // from RamStart on (the 48K's)
    // The 128K's eight banks, and port 7FFD's value when it starts.
    std::vector<std::array<std::uint8_t, BankSize>> banks;
    std::uint8_t paging = 0;
    // Of each bank, one past its last byte in use, as an address with the
    // bank in its place (bank 5 at 4000h, 2 at 8000h, the others at C000h);
    // 0 for one the program does not use. A tape loads up to there.
    std::array<std::uint32_t, BankCount> bankEnds{};
    std::uint16_t tapeLoader = 0;  // where a 128K tape's BASIC line starts the code
    std::uint16_t entry = 0;       // where the program starts
    // The two blocks a tape loads: the frames below the player, then the
    // player's code at the top of memory; each end is one past the last byte.
    std::uint16_t framesStart = 0;
    std::uint32_t framesEnd = 0;
    std::uint16_t codeStart = 0;
    std::uint32_t codeEnd = 0;
    bool attributesLoaded = false;  // ram's attributes come with it (a tape block of their own)
    int border = 0;
    std::size_t frameCount = 0;
};

// One record as the player plays it.
struct FrameRecord {
    FrameForm form = FrameForm::Raw;
    bool changes = false;      // the changes from the frame before, not the whole frame
    std::size_t frame = 0;     // the frame it shows
    std::size_t bytes = 0;     // the record's size in memory
    std::uint64_t finish = 0;  // T-states from its turn's TV frame start to its end, contended
    unsigned delay = 0;        // TV frames from the turn of the record before
    unsigned pad = 0;          // wait units before the draw
};

struct ProgramBuild {
    std::optional<ProgramImage> image;  // nothing when not every frame fits
    std::size_t framesThatFit = 0;      // of the given frames, from the first, with the same options
    unsigned interval = 0;              // TV frames from one frame's showing to the next's
    unsigned askedInterval = 0;         // what the fps asked for
    std::vector<FrameRecord> records;   // the first pass, then (when there is one) the loop's last record
    std::array<std::size_t, FrameFormCount> formCounts{};
    std::size_t changeRecords = 0;
};

// TV frames a frame for frames a second: 50 / fps to the nearest, 1 at least.
unsigned intervalForFps(int fps);

// Frames that fit raw above the player, and as whole threads below the
// thread's routines; each one's record in bytes.
std::size_t rawFrameCapacity();
std::size_t wholeThreadCapacity();
std::size_t rawRecordBytes();
std::size_t wholeThreadRecordBytes();

// The 128K's: whole frames, each copied from its bank and drawn into the
// hidden screen (program_image_128.cpp).
ProgramBuild buildProgram128(std::span<const ChunkImage> frames, const ProgramOptions& options);
std::size_t rawFrameCapacity128();

// The program for frames (one at least) and valid options.
ProgramBuild buildProgram(std::span<const ChunkImage> frames, const ProgramOptions& options);

}  // namespace blokaro
