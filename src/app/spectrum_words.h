#pragma once
// The window's words for why a dropped SpectrumFile, or the one the GIF
// export reads, gives no screen: each SpectrumRefusal of the readers as one
// line of the status or of an "Error" box, in the command line's words.
#include <cstdint>
#include <string>

#include "result/result.h"
#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

// "damaged TAP tape: block 3 fails its checksum"; libspectrumWords are the
// failure's detail, libspectrum's own words where it gave any.
[[nodiscard]] std::string spectrumRefusalText(const SpectrumRefusal& refusal, const std::string& libspectrumWords);

// Why a file gives no screen: a SpectrumRefusal's words, else the explanation.
[[nodiscard]] std::string fileFailureText(const Failure& failure);

}  // namespace blokaro
