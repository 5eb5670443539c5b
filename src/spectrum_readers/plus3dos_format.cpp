/*
 * Checks a +3DOS header and copies out the 6912-byte screen behind it. hasPlus3DosHeader only
 * answers yes or no, while readPlus3DosScreen turns the first test that fails into a refusal
 * carrying the numbers found. Both rest on plus3DosChecksum, which reads 127 bytes without knowing
 * the size, so each tests the size first.
 */
#include "spectrum_readers/plus3dos_format.h"

#include <algorithm>

#include "spectrum_readers/spectrum_refusal.h"

namespace blokaro {

namespace {

// Goes from the last byte down, so the first ends up lowest: 80 1B 00 00 gives 0x1B80, which is
// 7040.
std::uint32_t littleEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// The header's fields at their offsets: the whole file's length at 11, then
// the BASIC header: type at 15 (3 is CODE), data length at 16. Byte 127 is
// the sum of the 127 before it.
constexpr std::size_t FileLengthAt = 11;
constexpr std::size_t TypeAt = 15;
constexpr std::size_t DataLengthAt = 16;
constexpr std::uint8_t CodeType = 3;

}  // namespace

std::uint8_t plus3DosChecksum(const std::uint8_t* header) {
    // At most 127 * 255 = 32385, so the sum cannot overflow; a sum of 300 is kept as 44.
    unsigned sum = 0;
    for (std::size_t i = 0; i < Plus3DosHeaderSize - 1; ++i) sum += header[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

bool hasPlus3DosHeader(const std::uint8_t* bytes, std::size_t size) {
    return size >= Plus3DosHeaderSize && std::equal(Plus3DosSignature.begin(), Plus3DosSignature.end(), bytes) &&
           plus3DosChecksum(bytes) == bytes[Plus3DosHeaderSize - 1];
}

Result<ScreenImage> readPlus3DosScreen(const std::uint8_t* bytes, std::size_t size) {
    const auto refuse = [](SpectrumProblem problem, std::uint64_t number, std::uint64_t count = 0) {
        return spectrumFailure({problem, SpectrumFormat::Plus3Dos, number, count});
    };
    if (size < Plus3DosHeaderSize) return refuse(SpectrumProblem::Plus3DosHeaderShort, size);
    if (const std::uint8_t sum = plus3DosChecksum(bytes); sum != bytes[Plus3DosHeaderSize - 1])
        return refuse(SpectrumProblem::Plus3DosChecksum, bytes[Plus3DosHeaderSize - 1], sum);
    const std::uint32_t fileLength = littleEndian(bytes + FileLengthAt, 4);
    const std::uint32_t dataLength = littleEndian(bytes + DataLengthAt, 2);
    if (bytes[TypeAt] != CodeType || dataLength != ScreenImageSize)
        return refuse(SpectrumProblem::Plus3DosNoScreen, bytes[TypeAt], dataLength);
    // This is the length the header claims; the next test is on the bytes really present.
    if (fileLength != Plus3DosHeaderSize + ScreenImageSize)
        return refuse(SpectrumProblem::Plus3DosFileLength, fileLength);
    // Bytes past 7040 are ignored. The size is at least 128 by now, so the subtraction cannot
    // wrap: 5000 bytes report 4872.
    if (size < Plus3DosHeaderSize + ScreenImageSize)
        return refuse(SpectrumProblem::Plus3DosCutShort, size - Plus3DosHeaderSize);
    ScreenImage screen{};
    std::copy_n(bytes + Plus3DosHeaderSize, ScreenImageSize, screen.begin());
    return screen;
}

}  // namespace blokaro
