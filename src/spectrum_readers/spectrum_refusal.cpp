/*
 * Packs a SpectrumRefusal into the cause of an Input failure and finds it there again by its type.
 */
#include "spectrum_readers/spectrum_refusal.h"

#include <utility>

namespace blokaro {

Failure spectrumFailure(SpectrumRefusal refusal, std::string libspectrumWords) {
    return Failure{Failed::Input, 0, std::move(libspectrumWords), refusal};
}

const SpectrumRefusal* spectrumRefusalOf(const Failure& failure) {
    return std::any_cast<SpectrumRefusal>(&failure.cause);
}

}  // namespace blokaro
