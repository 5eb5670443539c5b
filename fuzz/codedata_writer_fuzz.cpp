// Every layout and writer over arbitrary bytes: the layouts keep every input
// byte, the names are always usable and no file name can break the source.
// Input: a layout byte, a frame count byte, a name length byte, the name,
// then the frame bytes, repeated to fill whole frames.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "codedata/data_layouts.h"
#include "codedata/data_names.h"
#include "codedata/data_writers.h"
#include "model/screen.h"

namespace {

using namespace blokaro;

void check(bool condition) {
    if (!condition) std::abort();
}

std::size_t linesOf(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) {
        check(c == '\n' || (c >= 0x20 && c <= 0x7E));  // nothing but printable ASCII lines
        if (c == '\n') ++lines;
    }
    check(!text.empty() && text.back() == '\n');
    return lines;
}

// The layout's bytes, restored to the input frame where the layout holds all of it.
void checkLayoutKeepsTheFrame(DataLayout layout, const std::uint8_t* in, const std::uint8_t* out) {
    switch (layout) {
    case DataLayout::Packed:
    case DataLayout::Screen:
        for (std::size_t i = 0; i < layoutFrameSize(layout); ++i) check(out[i] == in[i]);
        return;
    case DataLayout::PackedHigh:
        for (std::size_t i = 0; i < 1536; ++i) check(((out[i] >> 4) | ((out[i] & 15) << 4)) == in[i]);
        return;
    case DataLayout::Bytes:
        for (std::size_t i = 0; i < 1536; ++i) check(out[2 * i] < 16 && (out[2 * i] | (out[2 * i + 1] << 4)) == in[i]);
        return;
    case DataLayout::Linear: {
        std::vector<bool> seen(6144, false);
        for (int y = 0; y < 192; ++y) {
            const std::size_t start = lineOffset(y);
            const std::size_t row = 32 * static_cast<std::size_t>(y);
            for (std::size_t c = 0; c < 32; ++c) {
                check(out[row + c] == in[start + c]);
                seen[start + c] = true;
            }
        }
        for (const bool s : seen) check(s);
        for (std::size_t i = 6144; i < 6912; ++i) check(out[i] == in[i]);
        return;
    }
    case DataLayout::Bitmap:
        for (std::size_t i = 0; i < 6144; ++i) check(out[i] == in[i]);
        return;
    case DataLayout::Attributes:
        for (std::size_t i = 0; i < 768; ++i) check(out[i] == in[6144 + i]);
        return;
    }
    check(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const DataLayout layout = AllDataLayouts[data[0] % std::size(AllDataLayouts)];
    const std::size_t frames = 1 + data[1] % 3;
    const std::size_t nameLength = std::min<std::size_t>(data[2], size - 3);
    const std::string fileName(reinterpret_cast<const char*>(data + 3), nameLength);
    const std::uint8_t* payload = data + 3 + nameLength;
    const std::size_t payloadSize = size - 3 - nameLength;

    const std::size_t inSize = inputFrameSize(layoutKind(layout));
    std::vector<std::uint8_t> input(frames * inSize);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = payloadSize == 0 ? 0 : payload[i % payloadSize];

    const std::vector<std::uint8_t> bytes = framesInLayout(layout, input);
    const std::size_t frameSize = layoutFrameSize(layout);
    check(bytes.size() == frames * frameSize);
    for (std::size_t f = 0; f < frames; ++f)
        checkLayoutKeepsTheFrame(layout, input.data() + f * inSize, bytes.data() + f * frameSize);

    const std::string name = dataNameForOutput(fileName);
    check(isIdentifier(name) && !isReservedWord(name) && name.size() <= MaxDataNameLength);
    check(frameDataKind("", size).has_value() == (size % 1536 == 0 || size % 6912 == 0));

    const CodeData code{name, fileName, layout, frames, bytes};
    const std::size_t lines = (frameSize + 15) / 16;
    // The comment and the two equ lines, a label and the db lines per frame, then the table and its dw lines.
    const std::size_t tableLines = frames > 1 ? 1 + (frames + 7) / 8 : 0;
    check(linesOf(assemblerSource(code)) == 3 + frames * (1 + lines) + tableLines);
    const std::string header = cSource(code, true);
    const std::string source = cSource(code, false);
    const std::size_t frameLines = frames > 1 ? frames * (lines + 3) : lines;
    check(linesOf(header) == 1 + 2 + 4 + 1 + frameLines + 1 + 2);
    check(linesOf(source) == 1 + 4 + 1 + frameLines + 1);
    // The only comment closer on the first line is its own, and no trigraph anywhere.
    check(header.find("*/") == header.find('\n') - 2);
    check(header.find("??") == std::string::npos);
    return 0;
}
