/*
 * Maps a file extension to an output kind, works out how much Z80 memory that output takes, and
 * finds and describes the frames to be written. The size functions need only counts, so a size can
 * be checked before any text is built. Packed and unpacked frames take separate paths, because
 * packed ones vary in length.
 */
#include "codedata/data_writers.h"

#include "codedata/hex_lines.h"
#include "file_system/picture_file_rules.h"

namespace blokaro {

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        // Where char is signed, 0xE9 would be negative; as unsigned it is 233, above 0x7E, and
        // becomes \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E || c == '*' || c == '?') {
            // '*' could close a C comment and '?' start a trigraph.
            out += "\\x";
            appendHexByte(out, byte);
        } else {
            out += c;
        }
    }
}

}  // namespace

std::optional<DataOutput> dataOutputForExtension(std::string_view extension) {
    const std::string lower = lowerCase(std::string(extension));
    if (lower == "asm" || lower == "inc" || lower == "s" || lower == "z80") return DataOutput::Assembler;
    if (lower == "h") return DataOutput::CHeader;
    if (lower == "c") return DataOutput::CSource;
    if (lower == "bin") return DataOutput::Binary;
    if (lower == "zx0") return DataOutput::Zx0Stream;
    return std::nullopt;
}

std::size_t programBytes(DataOutput output, std::size_t frameCount, std::size_t frameSize) {
    // Each table entry is a two-byte address: three 100-byte frames take 300 + 6 = 306 bytes.
    const std::size_t table = output == DataOutput::Assembler && frameCount > 1 ? 2 * frameCount : 0;
    return frameCount * frameSize + table;
}

std::size_t packedProgramBytes(DataOutput output, std::size_t frameCount, std::size_t packedBytes) {
    switch (output) {
    case DataOutput::Assembler:
        return packedBytes + (frameCount > 1 ? 4 * frameCount : 0);
    case DataOutput::CHeader:
    case DataOutput::CSource:
        // Two bytes of size and two of offset per frame, counted even for a single frame, unlike
        // assembler.
        return packedBytes + 4 * frameCount;
    case DataOutput::Binary:
    case DataOutput::Zx0Stream:
        break;
    }
    return packedBytes;
}

std::span<const std::uint8_t> CodeData::frameBytes(std::size_t frame) const {
    if (!packed()) return bytes.subspan(frame * layoutFrameSize(layout), layoutFrameSize(layout));
    std::size_t start = 0;
    // Packed frames have no common stride, so earlier sizes are summed: with sizes 10, 7 and 12,
    // frame 2 starts at 17. The frame must be below packedSizes.size().
    for (std::size_t f = 0; f < frame; ++f) start += packedSizes[f];
    return bytes.subspan(start, packedSizes[frame]);
}

bool fitsZ80AddressSpace(DataOutput output, std::size_t frameCount, std::size_t frameSize) {
    if (output == DataOutput::Binary || output == DataOutput::Zx0Stream) return true;
    // Checked before multiplying, so a huge count cannot wrap around.
    if (frameCount > Z80AddressSpace) return false;
    return programBytes(output, frameCount, frameSize) <= Z80AddressSpace;
}

std::string sourceDescription(const CodeData& data) {
    std::string text = "\"";
    appendEscaped(text, data.sourceName);
    text += "\", layout ";
    text += layoutName(data.layout);
    text += ", " + std::to_string(data.frameCount) + (data.frameCount == 1 ? " frame" : " frames") + " of " +
            std::to_string(layoutFrameSize(data.layout)) + " bytes";
    if (data.packed()) {
        text += data.frameCount == 1 ? ", packed with " : ", each packed with ";
        text += data.packerName;
    }
    return text;
}

}  // namespace blokaro
