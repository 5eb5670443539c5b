#pragma once
// A program image as the files a Spectrum or an emulator loads: a tape with
// a BASIC loader that starts it, or a 48K snapshot that is already running.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/program_image.h"
#include "result/result.h"

namespace blokaro {

enum class ProgramFile { Tap, Sna, Z80 };

// By an extension without its dot, in any case: "tap", "sna", "z80".
[[nodiscard]] std::optional<ProgramFile> programFileForExtension(std::string_view extension);
// The extensions with their dots, for texts: ".tap, .sna or .z80".
[[nodiscard]] std::string programFileExtensions(const char* separator, const char* last);

// The BASIC line that loads the frames' block, the player's (and, after
// them, the attribute block when there is one) and runs the player, as the
// ROM stores it.
std::vector<std::uint8_t> basicLoader(const ProgramImage& image);

// The 128K's: CLEAR, the CODE blocks of bank 5's screen, bank 5's frames
// (when it holds any) and bank 2, then the player's tape loader, which
// loads the other banks from headerless blocks.
std::vector<std::uint8_t> basicLoader128(const ProgramImage& image);

// The whole file, or libspectrum's failure to make it (out of memory, or a
// Writing failure whose detail names the step).
Result<std::vector<std::uint8_t>> programFileBytes(const ProgramImage& image, ProgramFile kind);

}  // namespace blokaro
