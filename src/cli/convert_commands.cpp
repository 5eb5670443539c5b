// to-chunk and to-screen: the conversion and the chunk's "ZX Screen(*.scr)" save.
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/frame_range.h"
#include "cli/output_checks.h"
#include "cli/picture_io.h"
#include "model/chunk.h"
#include "model/conversion.h"

namespace blokaro::cli {

// A single call's OUTPUT; the batch form names its outputs itself.
Result<void> validateToChunk(const Arguments& arguments) {
    BLOKARO_TRY(validateScreenOption(arguments, true));
    if (isBatch(arguments) || arguments.operands.size() < 2) return {};
    return outputKindProblem(arguments.operands[1], PictureKind::Chunk);
}

Result<void> validateToScreen(const Arguments& arguments) {
    BLOKARO_TRY(validateColoursScreenOption(arguments));
    if (isBatch(arguments) || arguments.operands.size() < 2) return frameRangeProblem(arguments, std::nullopt);
    // A range past INPUT's frames, when its size tells how many.
    const auto size = regularFileSize(arguments.operands[0]);
    const auto frames = size && *size > 0 && *size % ChunkImageSize == 0
                            ? std::optional<std::size_t>(static_cast<std::size_t>(*size / ChunkImageSize))
                            : std::nullopt;
    BLOKARO_TRY(frameRangeProblem(arguments, frames));
    return outputKindProblem(arguments.operands[1], PictureKind::Screen);
}

void runToChunk(const Arguments& arguments, Diagnostics& diagnostics) {
    convertToChunk(arguments, arguments.operands.at(0), arguments.operands.at(1), diagnostics);
}

void runToScreen(const Arguments& arguments, Diagnostics& diagnostics) {
    convertToScreen(arguments, arguments.operands.at(0), arguments.operands.at(1), diagnostics);
}

std::string chunkOutputFor(const Arguments& arguments, const std::string& input) {
    return outputInFolder(*arguments.value(OutputDirOption.name), input, "chk");
}

std::string screenOutputFor(const Arguments& arguments, const std::string& input) {
    return outputInFolder(*arguments.value(OutputDirOption.name), input, "scr");
}

void convertToChunk(const Arguments& arguments, const std::string& input, const std::string& output,
                    Diagnostics& diagnostics) {
    const auto screens = loadScreens(input, diagnostics, screenChoiceOf(arguments));
    if (!screens) return;

    // "If overflow color AND 15" stores a full block as 1.
    const OverflowMode mode =
        arguments.value("--overflow") == "and" ? OverflowMode::Subtract15 : OverflowMode::ClampTo15;
    // Several screens of a tape (--screen=all) are chunk frames back to back.
    std::vector<ChunkImage> chunks(screens->size());
    for (std::size_t i = 0; i < screens->size(); ++i) convertScreenToChunk((*screens)[i], chunks[i], true, mode);
    writeFrames(output, chunks, diagnostics);
}

namespace {

// The chunk pictures to expand: the first bytes of INPUT as Chunk > "Open"
// reads them, or with --frames the frames it names of a file of several.
std::optional<std::vector<ChunkImage>> chunksToExpand(const Arguments& arguments, const std::string& input,
                                                      Diagnostics& diagnostics) {
    if (!arguments.value("--frames")) {
        const auto chunk = loadChunkFile(input, diagnostics);
        if (!chunk) return std::nullopt;
        return std::vector<ChunkImage>{*chunk};
    }
    auto frames = loadChunkFrames(input, "to-screen", diagnostics);
    if (!frames) return std::nullopt;
    if (const Result<void> checked = frameRangeProblem(arguments, frames->size()); !checked) {
        diagnostics.failWith(input, checked.failure());
        return std::nullopt;
    }
    const FrameRange range = framesWanted(arguments, frames->size());
    return std::vector<ChunkImage>(frames->begin() + static_cast<std::ptrdiff_t>(range.first),
                                   frames->begin() + static_cast<std::ptrdiff_t>(range.last + 1));
}

}  // namespace

void convertToScreen(const Arguments& arguments, const std::string& input, const std::string& output,
                     Diagnostics& diagnostics) {
    const auto chunks = chunksToExpand(arguments, input, diagnostics);
    if (!chunks) return;

    // Without a colour source the attributes are all DefaultAttribute, as
    // with "Take Colors from attributes" clear.
    const auto coloursFrom = arguments.value("--colours-from");
    const auto colours = loadColourScreen(coloursFrom, diagnostics, screenChoiceOf(arguments));
    if (!colours) return;

    // Several frames are their screens back to back.
    std::vector<ScreenImage> screens(chunks->size());
    for (std::size_t i = 0; i < chunks->size(); ++i)
        chunkToScreenImage((*chunks)[i], *colours, coloursFrom.has_value(), screens[i]);
    writeFrames(output, screens, diagnostics);
}

}  // namespace blokaro::cli
