// to-chunk and to-screen: the conversion and the chunk's "ZX Screen(*.scr)" save.
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/output_checks.h"
#include "cli/picture_files.h"
#include "model/chunk.h"
#include "model/conversion.h"

namespace blokaro::cli {

// A single call's OUTPUT; the batch form names its outputs itself.
std::string validateToChunk(const Arguments& arguments) {
    if (std::string problem = validateScreenOption(arguments, true); !problem.empty()) return problem;
    if (isBatch(arguments) || arguments.operands.size() < 2) return {};
    return outputKindProblem(arguments.operands[1], PictureKind::Chunk);
}

std::string validateToScreen(const Arguments& arguments) {
    if (std::string problem = validateColoursScreenOption(arguments); !problem.empty()) return problem;
    if (isBatch(arguments) || arguments.operands.size() < 2) return {};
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

void convertToScreen(const Arguments& arguments, const std::string& input, const std::string& output,
                     Diagnostics& diagnostics) {
    const auto chunk = loadChunkFile(input, diagnostics);
    if (!chunk) return;

    // Without a colour source the attributes are all DefaultAttribute, as
    // with "Take Colors from attributes" clear.
    const auto coloursFrom = arguments.value("--colours-from");
    const auto colours = loadColourScreen(coloursFrom, diagnostics, screenChoiceOf(arguments));
    if (!colours) return;

    ScreenImage screen{};
    chunkToScreenImage(*chunk, *colours, coloursFrom.has_value(), screen);
    writePicture(output, screen, diagnostics);
}

}  // namespace blokaro::cli
