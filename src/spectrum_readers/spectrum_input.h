#pragma once
// Reading a named file that the picture rules leave open (no .scr or .chk
// name, not 6912 or 1536 bytes long) to see whether it is a SpectrumFile, and
// its screens when it is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_system/file_prefix.h"
#include "spectrum_readers/spectrum_screens.h"

namespace blokaro {

// The most read of a file: more than any tape or snapshot of the machine.
inline constexpr std::size_t MaxSpectrumFileSize = std::size_t{16} << 20;

// A tape, a snapshot or a +3DOS file, told by its content: its format and
// the screens it holds, or why they could not be read.
struct SpectrumFile {
    SpectrumFormat format = SpectrumFormat::Tap;
    Result<FileScreens> screens = FileScreens{};
};

struct SpectrumInput {
    std::optional<SpectrumFile> spectrum;  // none for any other file: start then holds its first bytes
    std::vector<std::uint8_t> start;       // the file, or its first bytes: at least ScreenImageSize when it is longer
    bool longer = false;                   // the file holds more than start
};

// Reads the whole file (up to MaxSpectrumFileSize, a pipe to its end) and
// recognises it by content. A longer file is a SpectrumFile only by its
// signature, and then too long to read.
// A file that cannot be opened or read fails as an Opening or a Reading.
[[nodiscard]] Result<SpectrumInput> readSpectrumInput(const std::string& path, SlowFileReads reads);

}  // namespace blokaro
