// export: chunk or screen frames as assembler source, C or raw binary.
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/frame_range.h"
#include "cli/picture_io.h"
#include "codedata/data_layouts.h"
#include "codedata/data_names.h"
#include "codedata/data_writers.h"
#include "codedata/pattern_tables.h"
#include "export/safe_file.h"
#include "file_system/file_prefix.h"
#include "file_system/path_parts.h"
#include "file_system/picture_file_rules.h"
#include "lz4/lz4_packer.h"
#include "spectrum_readers/spectrum_input.h"
#include "zx0/zx0_packer.h"

namespace blokaro::cli {

namespace {

// An extension that names the kind of frames: the file is read as they are.
bool namesFrameKind(const std::string& input) { return frameDataKind(extensionOf(input), std::nullopt).has_value(); }

// More than any program's worth of frames; also stops a device that never ends.
constexpr std::size_t MaxInputBytes = std::size_t{16} << 20;

const char* kindName(DataKind kind) { return kind == DataKind::Chunk ? "chunk" : "screen"; }

std::string frameWords(DataKind kind) {
    return std::to_string(inputFrameSize(kind)) + "-byte " + kindName(kind) + " frames";
}

std::optional<DataOutput> outputFor(const std::string& output) { return dataOutputForExtension(extensionOf(output)); }

[[nodiscard]] std::optional<std::vector<std::uint8_t>> readWholeInput(const std::string& path,
                                                                      Diagnostics& diagnostics) {
    // A regular file is read at its size (an empty one is refused by
    // readInputStart); anything else up to one byte past the limit.
    const auto size = regularFileSize(path);
    if (size && *size > MaxInputBytes) {
        diagnostics.fail(path, std::to_string(*size) + " bytes, more than the " + std::to_string(MaxInputBytes) +
                                   " that export reads");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size ? static_cast<std::size_t>(*size) : MaxInputBytes + 1);
    const auto start = readInputStart(path, bytes.data(), bytes.size(), diagnostics, false);
    if (!start) return std::nullopt;
    const std::size_t count = start->count;
    if (count > MaxInputBytes) {
        diagnostics.fail(path, "more than the " + std::to_string(MaxInputBytes) + " bytes that export reads");
        return std::nullopt;
    }
    bytes.resize(count);
    return bytes;
}

// Empty when the input's frames suit the layout, else why not.
std::string layoutMismatch(DataLayout layout, DataKind kind) {
    if (layoutKind(layout) == kind) return {};
    return std::string("layout '") + layoutName(layout) + "' is for " + kindName(layoutKind(layout)) +
           " data, and INPUT holds " + kindName(kind) + " frames";
}

Result<void> labelProblem(const std::string& label) {
    if (!isIdentifier(label))
        return usageError("--label must be an identifier (letters, digits and '_', not starting with a digit): '" +
                          printableName(label) + "'");
    if (isReservedWord(label))
        return usageError("--label '" + printableName(label) +
                          "' is a name the assemblers or C compilers reserve; pick another");
    if (label.size() > MaxDataNameLength)
        return usageError("--label is longer than " + std::to_string(MaxDataNameLength) + " characters");
    return {};
}

bool patternsWanted(const Arguments& arguments) { return arguments.value("--layout") == "patterns"; }

std::string dataName(const Arguments& arguments, const std::string& output) {
    const auto label = arguments.value("--label");
    return label ? *label : dataNameForOutput(output);
}

void writePatterns(const Arguments& arguments, Diagnostics& diagnostics) {
    const std::string& output = arguments.operands.at(0);
    const std::string name = dataName(arguments, output);
    std::string text;
    switch (*outputFor(output)) {
    case DataOutput::Binary: {
        const auto bytes = patternTables();
        if (const Result<void> written = writeWholeFile(output, bytes.data(), bytes.size()); !written)
            diagnostics.failWith(output, written.failure());
        return;
    }
    case DataOutput::Assembler:
        text = patternAssemblerSource(name);
        break;
    case DataOutput::CHeader:
        text = patternCSource(name, true);
        break;
    case DataOutput::CSource:
        text = patternCSource(name, false);
        break;
    case DataOutput::Zx0Stream:
        return;  // refused as a usage error
    }
    if (const Result<void> written =
            writeWholeFile(output, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        !written)
        diagnostics.failWith(output, written.failure());
}

Result<void> validatePatterns(const Arguments& arguments) {
    if (arguments.value("--pack") || arguments.value("--frames") || arguments.value("--screen"))
        return usageError(
            "--layout=patterns writes the pattern tables: --pack, --frames and --screen do not go with it");
    const std::string& output = arguments.operands.at(0);
    if (!outputFor(output) || *outputFor(output) == DataOutput::Zx0Stream)
        return usageError("OUTPUT must end in .asm, .inc, .s, .z80, .h, .c or .bin for --layout=patterns: '" +
                          printableName(output) + "'");
    if (const auto label = arguments.value("--label")) return labelProblem(*label);
    return {};
}

// The packings --pack names, each frame packed on its own: a ZX0 stream
// (unpack_zx0.asm), or an LZ4 block and its end mark (unpack_lz4.asm).
struct FramePacker {
    std::string_view option, name;
    Result<std::vector<std::uint8_t>> (*pack)(std::span<const std::uint8_t>);
};
constexpr FramePacker FramePackers[] = {
    {"zx0", "ZX0", [](std::span<const std::uint8_t> frame) { return zx0::tryPack(frame); }},
    {"lz4", "LZ4", lz4::tryPack},
};

const FramePacker* packerWanted(const Arguments& arguments) {
    const auto option = arguments.value("--pack");
    for (const FramePacker& packer : FramePackers)
        if (option == packer.option) return &packer;
    return nullptr;
}

// Each frame packed on its own, back to back, and their sizes.
Result<std::vector<std::uint8_t>> packFrames(const FramePacker& packer, std::span<const std::uint8_t> data,
                                             std::size_t frameSize, std::vector<std::size_t>& sizes) {
    std::vector<std::uint8_t> packed;
    for (std::size_t start = 0; start < data.size(); start += frameSize) {
        BLOKARO_TRY_VALUE(stream, packer.pack(data.subspan(start, frameSize)));
        packed.insert(packed.end(), stream.begin(), stream.end());
        sizes.push_back(stream.size());
    }
    return packed;
}

Result<void> writeOutput(const std::string& output, DataOutput kind, const CodeData& code) {
    std::string text;
    switch (kind) {
    case DataOutput::Binary:
        return writeWholeFile(output, code.bytes.data(), code.bytes.size());
    case DataOutput::Zx0Stream: {
        BLOKARO_TRY_VALUE(stream, zx0::tryPack(code.bytes));
        return writeWholeFile(output, stream.data(), stream.size());
    }
    case DataOutput::Assembler:
        text = assemblerSource(code);
        break;
    case DataOutput::CHeader:
        text = cSource(code, true);
        break;
    case DataOutput::CSource:
        text = cSource(code, false);
        break;
    }
    return writeWholeFile(output, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A file not named .chk or .scr may be a SpectrumFile: its chosen screens
// are the frames. Nothing after a failure; the bytes as they
// are for any other file.
std::optional<std::vector<std::uint8_t>> framesOfSpectrumFile(const std::string& input, std::vector<std::uint8_t> bytes,
                                                              const Arguments& arguments, Diagnostics& diagnostics,
                                                              bool& screens) {
    screens = false;
    // A name or size that says picture is the picture, whatever its first bytes fit.
    if (namesFrameKind(input) || bytes.size() == ChunkImageSize || bytes.size() == ScreenImageSize) return bytes;
    const auto format = recogniseSpectrumFile(bytes.data(), bytes.size());
    if (!format) return bytes;
    const auto chosen =
        chosenSpectrumScreens(input, SpectrumFile{*format, readSpectrumScreens(bytes.data(), bytes.size(), *format)},
                              screenChoiceOf(arguments), diagnostics);
    if (!chosen) return std::nullopt;
    bytes.clear();
    for (const ScreenImage& screen : *chosen) bytes.insert(bytes.end(), screen.begin(), screen.end());
    screens = true;
    return bytes;
}

}  // namespace

std::vector<const char*> exportOperands(const Arguments& arguments) {
    if (patternsWanted(arguments)) return {"OUTPUT"};
    return {"INPUT", "OUTPUT"};
}

Result<void> validateExport(const Arguments& arguments) {
    if (patternsWanted(arguments)) return validatePatterns(arguments);
    BLOKARO_TRY(validateScreenOption(arguments, true));
    if (arguments.operands.size() < 2) return {};
    const std::string& input = arguments.operands[0];
    const std::string& output = arguments.operands[1];
    if (!outputFor(output))
        return usageError("OUTPUT must end in .asm, .inc, .s, .z80, .h, .c, .bin or .zx0: '" + printableName(output) +
                          "'");
    if (const auto pack = arguments.value("--pack");
        *outputFor(output) == DataOutput::Zx0Stream && pack && *pack != "zx0")
        return usageError("a .zx0 OUTPUT is one ZX0 stream of all the frames: --pack=" + *pack + " contradicts it");
    if (const auto label = arguments.value("--label")) {
        BLOKARO_TRY(labelProblem(*label));
    }
    // When the name or size already tells the input's kind, a layout of the
    // other kind is the caller's mistake, not the file's. The argument parser
    // has refused a layout that is not one of the names.
    const auto option = arguments.value("--layout");
    const auto layout = option ? layoutNamed(*option) : std::nullopt;
    const auto size = regularFileSize(input);
    auto kind = frameDataKind(extensionOf(input), size);
    // A tape's size says nothing: its screens are screen frames.
    // (Only a regular file whose size gave a kind is read here: a pipe must be left for the run.)
    const bool barePicture = size == ChunkImageSize || size == ScreenImageSize;
    const bool spectrumFile = kind && !namesFrameKind(input) && !barePicture && [&input] {
        const Result<SpectrumInput> read = readSpectrumInput(input, SlowFileReads::WaitForData);
        return read && read.value().spectrum;
    }();
    if (spectrumFile && kind) kind = DataKind::Screen;
    // A --frames range past the input's frames, when its size tells how many.
    std::optional<std::size_t> frameCount;
    if (!spectrumFile && kind && size && *size > 0 && *size % inputFrameSize(*kind) == 0)
        frameCount = static_cast<std::size_t>(*size / inputFrameSize(*kind));
    BLOKARO_TRY(frameRangeProblem(arguments, frameCount));
    if (!layout || !kind) return {};
    std::string mismatch = layoutMismatch(*layout, *kind);
    // Two screens are also nine chunk frames: the size alone cannot always tell.
    if (!mismatch.empty() && !frameDataKind(extensionOf(input), std::nullopt))
        mismatch += " (by its size; name it .chk or .scr to say which)";
    return usageCheck(mismatch);
}

void runExport(const Arguments& arguments, Diagnostics& diagnostics) {
    if (patternsWanted(arguments)) {
        writePatterns(arguments, diagnostics);
        return;
    }
    const std::string& input = arguments.operands.at(0);
    const std::string& output = arguments.operands.at(1);
    const auto read = readWholeInput(input, diagnostics);
    if (!read) return;
    bool screens = false;
    const auto bytes = framesOfSpectrumFile(input, *read, arguments, diagnostics, screens);
    if (!bytes) return;
    const auto kind = screens ? std::optional{DataKind::Screen} : frameDataKind(extensionOf(input), bytes->size());
    if (!kind) {
        diagnostics.fail(input, std::to_string(bytes->size()) + " bytes, neither a whole number of " +
                                    frameWords(DataKind::Chunk) + " nor of " + frameWords(DataKind::Screen));
        return;
    }
    const std::size_t frameSize = inputFrameSize(*kind);
    if (bytes->size() % frameSize != 0) {
        diagnostics.fail(input, std::to_string(bytes->size()) + " bytes, not a whole number of " + frameWords(*kind));
        return;
    }
    const auto layoutOption = arguments.value("--layout");
    const DataLayout layout = layoutOption ? *layoutNamed(*layoutOption) : defaultLayout(*kind);
    // Reached only by an input whose kind showed once it was read (not a regular file).
    if (const std::string mismatch = layoutMismatch(layout, *kind); !mismatch.empty()) {
        diagnostics.fail(input, mismatch);
        return;
    }

    // Reached with a range past the frames only by an input whose size showed once it was read.
    const std::size_t allFrames = bytes->size() / frameSize;
    if (const Result<void> checked = frameRangeProblem(arguments, allFrames); !checked) {
        diagnostics.failWith(input, checked.failure());
        return;
    }
    const FrameRange range = framesWanted(arguments, allFrames);
    const std::span<const std::uint8_t> chosen = std::span<const std::uint8_t>(*bytes).subspan(
        range.first * frameSize, (range.last - range.first + 1) * frameSize);

    const DataOutput outputKind = *outputFor(output);
    const std::size_t frames = chosen.size() / frameSize;
    const std::size_t layoutSize = layoutFrameSize(layout);
    // One stream unpacks in one piece: into a Z80's memory, or not at all.
    if (outputKind == DataOutput::Zx0Stream && frames * layoutSize > Z80AddressSpace) {
        diagnostics.fail(input, std::to_string(frames) + " frames in layout '" + layoutName(layout) + "' take " +
                                    std::to_string(frames * layoutSize) + " bytes, more than the Z80's " +
                                    std::to_string(Z80AddressSpace) + " to unpack them into; export fewer frames");
        return;
    }
    const FramePacker* packer = outputKind != DataOutput::Zx0Stream ? packerWanted(arguments) : nullptr;
    const bool pack = packer != nullptr;
    if (!pack && !fitsZ80AddressSpace(outputKind, frames, layoutSize)) {
        diagnostics.fail(input, std::to_string(frames) + " frames in layout '" + layoutName(layout) + "' take " +
                                    std::to_string(programBytes(outputKind, frames, layoutSize)) +
                                    " bytes, more than the Z80's " + std::to_string(Z80AddressSpace) +
                                    "; write .bin, pack them (--pack=zx0) or export fewer frames");
        return;
    }

    std::vector<std::uint8_t> data = framesInLayout(layout, chosen);
    std::vector<std::size_t> packedSizes;
    if (pack) {
        Result<std::vector<std::uint8_t>> packed = packFrames(*packer, data, layoutSize, packedSizes);
        if (!packed) {
            diagnostics.failWith(input, packed.failure());
            return;
        }
        data = std::move(packed.value());
        const std::size_t total = packedProgramBytes(outputKind, frames, data.size());
        if (outputKind != DataOutput::Binary && total > Z80AddressSpace) {
            diagnostics.fail(input, std::to_string(frames) + " frames in layout '" + layoutName(layout) + "' take " +
                                        std::to_string(total) + " bytes packed, more than the Z80's " +
                                        std::to_string(Z80AddressSpace) + "; write .bin or export fewer frames");
            return;
        }
    }
    const CodeData code{dataName(arguments, output),
                        splitAtLastSlash(input).name,
                        layout,
                        frames,
                        data,
                        packedSizes,
                        packer != nullptr ? packer->name : "ZX0"};
    if (const Result<void> written = writeOutput(output, outputKind, code); !written)
        diagnostics.failWith(output, written.failure());
}

}  // namespace blokaro::cli
