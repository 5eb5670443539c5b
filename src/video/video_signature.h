#pragma once
// Whether a file's first bytes look like a video container, cheaply and
// without FFmpeg: the command line starts the helper only for those, and
// the helper's own probe then decides.
#include <cstddef>
#include <cstdint>

namespace blokaro::video {

// Bytes the test reads at most.
inline constexpr std::size_t VideoSignatureSize = 189;

// MP4 and MOV (an ISO box: ftyp, moov, mdat, free, skip, wide at byte 4),
// Matroska and WebM (EBML), AVI (RIFF ... AVI), MPEG program and transport
// streams (a transport stream by its first two packets), FLV and Ogg.
bool hasVideoSignature(const std::uint8_t* bytes, std::size_t size);

}  // namespace blokaro::video
