// Assembler source in the syntax pasmo and z80asm share: labels with a colon,
// db and dw, hexadecimal as $3F and comments after ';'.
#include "codedata/data_writers.h"
#include "codedata/hex_lines.h"

namespace blokaro {

namespace {

constexpr std::size_t TableEntriesPerLine = 8;

// A lone frame takes the bare name; several become name_0, name_1 and so on. The labels and the
// address table both come from here, so they cannot drift apart.
std::string frameLabel(const CodeData& data, std::size_t frame) {
    return data.frameCount == 1 ? data.name : data.name + "_" + std::to_string(frame);
}

}  // namespace

std::string assemblerSource(const CodeData& data) {
    std::string out = "; Data from " + sourceDescription(data) + "\n";
    out += data.name + "_FRAMES: equ " + std::to_string(data.frameCount) + "\n";
    out += data.name + "_FRAME_SIZE: equ " + std::to_string(layoutFrameSize(data.layout)) + "\n";
    for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
        out += frameLabel(data, frame) + ":\n";
        appendHexLines(out, data.frameBytes(frame), "    db ", "$", ",", "\n", "\n");
    }
    // A table of frame addresses, needed only when there are several frames to choose from. The
    // two bytes per entry are counted in programBytes.
    if (data.frameCount > 1) {
        out += data.name + "_frames:\n";
        for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
            out += frame % TableEntriesPerLine == 0 ? "    dw " : ",";
            out += frameLabel(data, frame);
            // Ends the line after its eighth entry or after the last frame: 10 frames give lines
            // of 8 and 2, and 16 give two full lines with no empty one after them.
            if (frame % TableEntriesPerLine == TableEntriesPerLine - 1 || frame + 1 == data.frameCount) out += '\n';
        }
    }
    // One packed size fits in an equ, which takes no memory; several need a table of words that
    // the program can index.
    if (data.packed() && data.frameCount == 1) {
        out += data.name + "_PACKED_SIZE: equ " + std::to_string(data.packedSizes[0]) + "\n";
    } else if (data.packed()) {
        out += data.name + "_sizes:\n";
        for (std::size_t frame = 0; frame < data.frameCount; ++frame) {
            out += frame % TableEntriesPerLine == 0 ? "    dw " : ",";
            out += std::to_string(data.packedSizes[frame]);
            if (frame % TableEntriesPerLine == TableEntriesPerLine - 1 || frame + 1 == data.frameCount) out += '\n';
        }
    }
    return out;
}

}  // namespace blokaro
