#pragma once
// The command line's words for why a SpectrumFile (a tape, snapshot or
// +3DOS file) gives no screen: each SpectrumRefusal of the readers as one line.
#include <cstdint>
#include <string>

#include "result/result.h"
#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro::cli {

// "no screen 3: the TAP tape holds 2 screens": a number past a file's
// screens, for every file that holds screens (holder: "TAP tape", "screen file").
[[nodiscard]] std::string noSuchScreen(std::uint64_t number, const std::string& holder, std::uint64_t count);

// "damaged TAP tape: block 3 fails its checksum"; libspectrumWords are the
// failure's detail, libspectrum's own words where it gave any.
[[nodiscard]] std::string spectrumRefusalText(const SpectrumRefusal& refusal, const std::string& libspectrumWords);

// Why an input does not fit: a SpectrumRefusal's words, else the detail.
[[nodiscard]] std::string inputFailureText(const Failure& failure);

}  // namespace blokaro::cli
