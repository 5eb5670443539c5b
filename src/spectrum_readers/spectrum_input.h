#pragma once
// Reading a named file that the picture rules leave open (no .scr or .chk
// name, not 6912 or 1536 bytes long) to see whether it is a tape, a snapshot
// or a +3DOS file, and its screens when it is.
#include <cstdint>
#include <string>
#include <vector>

#include "file_system/file_prefix.h"
#include "spectrum_readers/spectrum_screens.h"

namespace blokaro {

// The most read of a file: more than any tape or snapshot of the machine.
inline constexpr std::size_t MaxSpectrumFileSize = std::size_t{16} << 20;

struct SpectrumInput {
    enum class Outcome {
        NotSpectrum,  // start holds the file's first bytes
        Spectrum,     // a file in format: screens holds its screens, or why they could not be read, and
                      // start the whole file (unless longer: too long to read)
    };
    Outcome outcome = Outcome::NotSpectrum;
    std::vector<std::uint8_t> start;  // the file, or its first bytes: at least ScreenImageSize when it is longer
    bool longer = false;              // the file holds more than start
    SpectrumFormat format = SpectrumFormat::Tap;
    Result<FileScreens> screens = FileScreens{};
};

// Reads the whole file (up to MaxSpectrumFileSize, a pipe to its end) and
// recognises it by content. A longer file is a Spectrum file only by its
// signature, and then too long to read.
// A file that cannot be opened or read fails as an Opening or a Reading.
[[nodiscard]] Result<SpectrumInput> readSpectrumInput(const std::string& path, SlowFileReads reads);

}  // namespace blokaro
