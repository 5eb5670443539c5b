#pragma once
// The words both programs give for why a SpectrumFile (a tape, snapshot or
// +3DOS file) gives no screen: each SpectrumRefusal of the readers as one
// line, which the command line puts after the file's name and the window in
// its status line or an "Error" box. One wording, so that the two agree.
#include <cstdint>
#include <string>

#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

// "no screen 3: the TAP tape holds 2 screens": a number past a file's
// screens, for every file that holds screens (holder: "TAP tape", "screen file").
[[nodiscard]] std::string noSuchScreen(std::uint64_t number, const std::string& holder, std::uint64_t count);

// "damaged TAP tape: block 3 fails its checksum"; libspectrumWords are the
// failure's detail, libspectrum's own words where it gave any.
[[nodiscard]] std::string spectrumRefusalText(const SpectrumRefusal& refusal, const std::string& libspectrumWords);

}  // namespace blokaro
