#pragma once
// A 48K Spectrum program that plays chunk frames: the player's code, its
// parameters and the frames (raw, or each packed as a ZX0 stream) laid out
// in the machine's memory, ready to be written as a tape or a snapshot.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "model/chunk.h"
#include "model/screen.h"

namespace blokaro {

enum class FramePacking { Raw, Zx0 };

struct ProgramOptions {
    int fps = 25;    // 1..50
    int border = 0;  // 0..7
    // The attributes to show the frames in; without them every attribute is
    // DefaultAttribute, filled by the player.
    std::optional<std::array<std::uint8_t, ScreenAttributeCount>> attributes;
    // Nothing: raw when every frame fits so, else ZX0.
    std::optional<FramePacking> packing;
};

inline constexpr std::uint32_t RamStart = 0x4000;
inline constexpr std::uint32_t RamSize = 0xC000;  // 4000h-FFFFh

struct ProgramImage {
    std::array<std::uint8_t, RamSize> ram{};  // from RamStart on
    std::uint16_t entry = 0;                  // where the program starts
    // The two blocks a tape loads: the frames below the player, then the
    // player's code at the top of memory; each end is one past the last byte.
    std::uint16_t framesStart = 0;
    std::uint32_t framesEnd = 0;
    std::uint16_t codeStart = 0;
    std::uint32_t codeEnd = 0;
    bool attributesLoaded = false;  // ram's attributes come with it (a tape block of their own)
    int border = 0;
    FramePacking packing = FramePacking::Raw;
    std::size_t frameCount = 0;
};

struct ProgramBuild {
    std::optional<ProgramImage> image;  // nothing when not every frame fits
    FramePacking packing = FramePacking::Raw;
    std::size_t framesThatFit = 0;  // of the given frames, from the first, in that packing
};

// Frames that fit raw above the player.
std::size_t rawFrameCapacity();

// The program for frames (one at least) and valid options.
ProgramBuild buildProgram(std::span<const ChunkImage> frames, const ProgramOptions& options);

}  // namespace blokaro
