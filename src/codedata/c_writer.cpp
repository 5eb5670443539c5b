// C source for gcc and SDCC: the frame count and size as macros and the bytes
// as one const array, which SDCC places with the code.
#include "codedata/data_names.h"
#include "codedata/data_writers.h"
#include "codedata/hex_lines.h"

namespace blokaro {

namespace {

// NAME_H in capitals; "_string" would give glibc's own _STRING_H, so a guard
// in the compiler's names gets DATA before it.
std::string guardFor(const std::string& name) {
    std::string guard = name;
    for (char& c : guard)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    guard += "_H";
    return reservedForTheCompiler(guard) ? "DATA" + guard : guard;
}

}  // namespace

std::string cSource(const CodeData& data, bool withIncludeGuard) {
    const std::size_t frameSize = layoutFrameSize(data.layout);
    const std::string& name = data.name;
    std::string out = "/* Data from " + sourceDescription(data) + " */\n";
    if (withIncludeGuard) out += "#ifndef " + guardFor(name) + "\n#define " + guardFor(name) + "\n";
    out += "\n#define " + name + "_FRAMES " + std::to_string(data.frameCount) + "\n";
    out += "#define " + name + "_FRAME_SIZE " + std::to_string(frameSize) + "\n\n";
    if (data.frameCount == 1) {
        out += "const unsigned char " + name + "[" + name + "_FRAME_SIZE] = {\n";
        appendHexLines(out, data.bytes.first(frameSize), "    ", "0x", ", ", ",\n", "\n");
    } else {
        out += "const unsigned char " + name + "[" + name + "_FRAMES][" + name + "_FRAME_SIZE] = {\n";
        for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
            out += "    /* frame " + std::to_string(frame) + " */\n    {\n";
            appendHexLines(out, data.bytes.subspan(frame * frameSize, frameSize), "        ", "0x", ", ", ",\n", "\n");
            out += frame + 1 == data.frameCount ? "    }\n" : "    },\n";
        }
    }
    out += "};\n";
    if (withIncludeGuard) out += "\n#endif\n";
    return out;
}

}  // namespace blokaro
