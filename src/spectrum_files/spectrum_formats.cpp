#include "spectrum_files/spectrum_formats.h"

#include <cstring>
#include <string_view>

#include "spectrum_files/plus3dos_file.h"

namespace blokaro {

namespace {

bool startsWith(const std::uint8_t* bytes, std::size_t size, std::string_view signature, std::size_t at = 0) {
    return size >= at + signature.size() && std::memcmp(bytes + at, signature.data(), signature.size()) == 0;
}

unsigned word(const std::uint8_t* bytes, std::size_t at) { return bytes[at] | unsigned{bytes[at + 1]} << 8; }

struct Signature {
    SpectrumFormat format;
    std::string_view text;
    std::size_t at;
};

constexpr Signature Signatures[] = {
    {SpectrumFormat::Tzx, {"ZXTape!\x1a", 8}, 0},
    {SpectrumFormat::Pzx, "PZXT", 0},
    {SpectrumFormat::Csw, {"Compressed Square Wave\x1a", 23}, 0},
    {SpectrumFormat::Szx, "ZXST", 0},
    {SpectrumFormat::Plus3Dos, Plus3DosSignature, 0},
    {SpectrumFormat::Wav, "WAVE", 8},
};

std::optional<SpectrumFormat> bySignature(const std::uint8_t* bytes, std::size_t size) {
    for (const Signature& signature : Signatures) {
        if (signature.format == SpectrumFormat::Wav && !startsWith(bytes, size, "RIFF")) continue;
        if (startsWith(bytes, size, signature.text, signature.at)) return signature.format;
    }
    return std::nullopt;
}

// Blocks of a length word and that many bytes, from the first byte to the
// last: a damaged first block still marks a tape, whose reading names the damage.
bool blocksFillFile(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 2) {
        const std::size_t length = word(bytes, at);
        if (length < 2 || length > size - at - 2) return false;
        at += 2 + length;
    }
    return at == size;
}

// A TAP is blocks of a length word and that many bytes, each as the ROM saves
// it: a flag byte, the data and an XOR checksum over both. The first block
// decides: a 19-byte header (flag 0) or a data block (flag 255), complete and
// with the right checksum, or with a wrong one when the blocks fill the file
// exactly. A damage further on is libspectrum's or the screen reader's to name.
bool looksLikeTap(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) return false;
    const std::size_t length = word(bytes, 0);
    if (length < 2 || length > size - 2) return false;
    const std::uint8_t flag = bytes[2];
    if (flag == 0x00) {
        if (length != 19 || bytes[3] > 3) return false;
    } else if (flag != 0xFF) {
        return false;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum ^= bytes[2 + i];
    return sum == 0 || blocksFillFile(bytes, size);
}

// The registers of a Z80 snapshot's first 30 bytes: the interrupt flip-flops
// are 0 (off), or 1 or 255 (on, as emulators write them), and the interrupt
// mode 0 to 2.
bool plausibleFlipFlop(std::uint8_t value) { return value == 0 || value == 1 || value == 0xFF; }
bool plausibleZ80Registers(const std::uint8_t* bytes) {
    return plausibleFlipFlop(bytes[27]) && plausibleFlipFlop(bytes[28]) && (bytes[29] & 3) != 3;
}

constexpr std::size_t Z80HeaderSize = 30;
constexpr std::size_t Ram48 = 49152;

// A compressed version 1 body: the 48K run-length coded (ED ED count byte
// for a run, any other byte as it is), then the end marker 00 ED ED 00 as
// the file's last four bytes. Believed only when the whole body decodes so:
// a picture whose first bytes happen to fit the header does not.
bool decodesAsVersion1Body(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::uint8_t EndMarker[] = {0x00, 0xED, 0xED, 0x00};
    if (size < Z80HeaderSize + sizeof EndMarker) return false;
    const std::size_t end = size - sizeof EndMarker;
    if (std::memcmp(bytes + end, EndMarker, sizeof EndMarker) != 0) return false;
    std::size_t at = Z80HeaderSize;
    std::size_t decoded = 0;
    while (at < end && decoded < Ram48) {
        if (end - at >= 4 && bytes[at] == 0xED && bytes[at + 1] == 0xED) {
            decoded += bytes[at + 2];
            at += 4;
        } else {
            ++decoded;
            ++at;
        }
    }
    return at == end && decoded == Ram48;
}

// Version 1 has its PC at 6 and one 48K block, compressed (bit 5 of byte 12)
// or exactly 48K. Versions 2 and 3 have 0 there and the length of their
// second header (23, 54 or 55) at 30.
bool looksLikeZ80(const std::uint8_t* bytes, std::size_t size) {
    if (size < Z80HeaderSize + 2 || !plausibleZ80Registers(bytes)) return false;
    if (word(bytes, 6) != 0) {
        const std::uint8_t flags = bytes[12] == 0xFF ? 1 : bytes[12];
        if ((flags & 0x20) == 0) return size == Z80HeaderSize + Ram48;
        return decodesAsVersion1Body(bytes, size);
    }
    const unsigned extra = word(bytes, 30);
    return (extra == 23 || extra == 54 || extra == 55) && size >= Z80HeaderSize + 2 + extra;
}

// An SNA has no signature: a 27-byte header and 48K, and for the 128K
// machines 4 bytes and five or six more pages. Its interrupt mode is 0 to 2
// and its border 0 to 7.
bool looksLikeSna(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t Sna48 = 27 + Ram48;
    if (size != Sna48 && size != Sna48 + 4 + 5 * 16384 && size != Sna48 + 4 + 6 * 16384) return false;
    return bytes[25] <= 2 && bytes[26] <= 7;
}

}  // namespace

std::optional<SpectrumFormat> recogniseSpectrumFile(const std::uint8_t* bytes, std::size_t size) {
    if (const auto format = bySignature(bytes, size)) return format;
    if (looksLikeTap(bytes, size)) return SpectrumFormat::Tap;
    if (looksLikeZ80(bytes, size)) return SpectrumFormat::Z80;
    if (looksLikeSna(bytes, size)) return SpectrumFormat::Sna;
    return std::nullopt;
}

std::optional<SpectrumFormat> spectrumSignature(const std::uint8_t* bytes, std::size_t size) {
    return bySignature(bytes, size);
}

const char* spectrumFormatName(SpectrumFormat format) {
    switch (format) {
    case SpectrumFormat::Tap:
        return "TAP tape";
    case SpectrumFormat::Tzx:
        return "TZX tape";
    case SpectrumFormat::Pzx:
        return "PZX tape";
    case SpectrumFormat::Csw:
        return "CSW tape";
    case SpectrumFormat::Wav:
        return "WAV tape";
    case SpectrumFormat::Sna:
        return "SNA snapshot";
    case SpectrumFormat::Z80:
        return "Z80 snapshot";
    case SpectrumFormat::Szx:
        return "SZX snapshot";
    case SpectrumFormat::Plus3Dos:
        return "+3DOS file";
    }
    return "Spectrum file";
}

SpectrumFileClass classOf(SpectrumFormat format) {
    switch (format) {
    case SpectrumFormat::Sna:
    case SpectrumFormat::Z80:
    case SpectrumFormat::Szx:
        return SpectrumFileClass::Snapshot;
    case SpectrumFormat::Plus3Dos:
        return SpectrumFileClass::Plus3Dos;
    case SpectrumFormat::Tap:
    case SpectrumFormat::Tzx:
    case SpectrumFormat::Pzx:
    case SpectrumFormat::Csw:
    case SpectrumFormat::Wav:
        break;
    }
    return SpectrumFileClass::Tape;
}

}  // namespace blokaro
