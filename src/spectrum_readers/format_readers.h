#pragma once
// The screen readers the formats' table (spectrum_formats.cpp) names, one
// for each kind of content; libspectrum's for tapes and snapshots, told the
// format's id by their template argument. Inside spectrum_readers only.
#include <libspectrum.h>

#include <cstddef>
#include <cstdint>

#include "result/result.h"
#include "spectrum_readers/file_screens.h"
#include "spectrum_readers/spectrum_formats.h"

namespace blokaro {

Result<FileScreens> readTapeScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format,
                                    libspectrum_id_t id);
Result<FileScreens> readSnapshotScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format,
                                        libspectrum_id_t id);
// A sampled tape's refusal (SpectrumProblem::Sampled).
Result<FileScreens> refuseSampledTape(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format);
// The screen after a +3DOS header (plus3dos_format.h), "data".
Result<FileScreens> readPlus3DosScreens(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format);

template <libspectrum_id_t Id>
Result<FileScreens> readTape(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format) {
    return readTapeScreens(bytes, size, format, Id);
}

template <libspectrum_id_t Id>
Result<FileScreens> readSnapshot(const std::uint8_t* bytes, std::size_t size, SpectrumFormat format) {
    return readSnapshotScreens(bytes, size, format, Id);
}

}  // namespace blokaro
