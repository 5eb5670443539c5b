/*
 * Compares the buffer with fixed byte patterns at set offsets; the first match answers true, and a
 * buffer too short for a pattern just fails it.
 */
#include "video/video_signature.h"

#include <cstring>
#include <initializer_list>

namespace blokaro::video {

namespace {

bool startsWith(const std::uint8_t* bytes, std::size_t size, std::size_t at, const char* text) {
    const std::size_t length = std::strlen(text);
    // Size is tested before memcmp reads: "AVI " at 8 needs 12 bytes.
    return size >= at + length && std::memcmp(bytes + at, text, length) == 0;
}

}  // namespace

bool hasVideoSignature(const std::uint8_t* bytes, std::size_t size) {
    for (const char* box : {"ftyp", "moov", "mdat", "free", "skip", "wide"})
        if (startsWith(bytes, size, 4, box)) return true;
    if (size >= 4 && bytes[0] == 0x1A && bytes[1] == 0x45 && bytes[2] == 0xDF && bytes[3] == 0xA3) return true;
    if (startsWith(bytes, size, 0, "RIFF") && startsWith(bytes, size, 8, "AVI ")) return true;
    if (size >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xBA) return true;
    // Transport stream packets are 188 bytes, each opening with 0x47, so the second starts at
    // index 188.
    if (size >= 189 && bytes[0] == 0x47 && bytes[188] == 0x47) return true;
    return startsWith(bytes, size, 0, "FLV\x01") || startsWith(bytes, size, 0, "OggS");
}

}  // namespace blokaro::video
