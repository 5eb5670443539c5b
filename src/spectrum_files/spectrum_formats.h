#pragma once
// The Spectrum's own files told apart by their content: the signature of the
// formats that have one, the structure of those that have none (a TAP's first
// block, a Z80 or SNA header and size). The name is never looked at.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace blokaro {

enum class SpectrumFormat { Tap, Tzx, Pzx, Csw, Wav, Sna, Z80, Szx, Plus3Dos };

// The format the bytes (a whole file) are in, or none for anything else.
[[nodiscard]] std::optional<SpectrumFormat> recogniseSpectrumFile(const std::uint8_t* bytes, std::size_t size);

// The format whose signature the first bytes of a file carry, if any: a file
// too long to be read whole can still be named as one.
[[nodiscard]] std::optional<SpectrumFormat> spectrumSignature(const std::uint8_t* bytes, std::size_t size);

// "TZX tape", "Z80 snapshot", "+3DOS file", ...
const char* spectrumFormatName(SpectrumFormat format);

enum class SpectrumFileClass { Tape, Snapshot, Plus3Dos };
SpectrumFileClass classOf(SpectrumFormat format);

}  // namespace blokaro
