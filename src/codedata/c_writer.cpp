// C source for gcc and SDCC: the frame count and size as macros and the bytes
// as one const array, which SDCC places with the code.
#include "codedata/data_names.h"
#include "codedata/data_writers.h"
#include "codedata/hex_lines.h"

namespace blokaro {

// NAME_H in capitals; "_string" would give glibc's own _STRING_H, so a guard
// in the compiler's names gets DATA before it.
std::string cIncludeGuard(const std::string& name) {
    std::string guard = name;
    for (char& c : guard)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    guard += "_H";
    return reservedForTheCompiler(guard) ? "DATA" + guard : guard;
}

namespace {

// The packed frames back to back, with their sizes and offsets.
void appendPacked(std::string& out, const CodeData& data) {
    const std::string& name = data.name;
    out += "#define " + name + "_PACKED_BYTES " + std::to_string(data.bytes.size()) + "\n\n";
    out += "const unsigned char " + name + "[" + name + "_PACKED_BYTES] = {\n";
    for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
        out += "    /* frame " + std::to_string(frame) + " */\n";
        appendHexLines(out, data.frameBytes(frame), "    ", "0x", ", ", ",\n",
                       frame + 1 == data.frameCount ? "\n" : ",\n");
    }
    out += "};\n";
    std::string sizes;
    std::string offsets;
    std::size_t offset = 0;
    for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
        const char* separator = frame == 0 ? "" : frame % 8 == 0 ? ",\n    " : ", ";
        sizes += separator + std::to_string(data.packedSizes[frame]);
        offsets += separator + std::to_string(offset);
        offset += data.packedSizes[frame];
    }
    out += "const unsigned short " + name + "_SIZES[" + name + "_FRAMES] = {\n    " + sizes + "\n};\n";
    out += "const unsigned short " + name + "_OFFSETS[" + name + "_FRAMES] = {\n    " + offsets + "\n};\n";
}

}  // namespace

std::string cSource(const CodeData& data, bool withIncludeGuard) {
    const std::size_t frameSize = layoutFrameSize(data.layout);
    const std::string& name = data.name;
    std::string out = "/* Data from " + sourceDescription(data) + " */\n";
    if (withIncludeGuard) out += "#ifndef " + cIncludeGuard(name) + "\n#define " + cIncludeGuard(name) + "\n";
    out += "\n#define " + name + "_FRAMES " + std::to_string(data.frameCount) + "\n";
    out += "#define " + name + "_FRAME_SIZE " + std::to_string(frameSize) + "\n";
    if (data.packed()) {
        appendPacked(out, data);
    } else if (data.frameCount == 1) {
        out += "\n";
        out += "const unsigned char " + name + "[" + name + "_FRAME_SIZE] = {\n";
        appendHexLines(out, data.bytes.first(frameSize), "    ", "0x", ", ", ",\n", "\n");
    } else {
        out += "\nconst unsigned char " + name + "[" + name + "_FRAMES][" + name + "_FRAME_SIZE] = {\n";
        for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
            out += "    /* frame " + std::to_string(frame) + " */\n    {\n";
            appendHexLines(out, data.bytes.subspan(frame * frameSize, frameSize), "        ", "0x", ", ", ",\n", "\n");
            out += frame + 1 == data.frameCount ? "    }\n" : "    },\n";
        }
    }
    if (!data.packed()) out += "};\n";
    if (withIncludeGuard) out += "\n#endif\n";
    return out;
}

}  // namespace blokaro
