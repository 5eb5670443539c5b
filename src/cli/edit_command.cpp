// edit: the window's whole-picture edits, each on the kind it belongs to.
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/output_checks.h"
#include "cli/picture_files.h"
#include "model/edits.h"

namespace blokaro::cli {

namespace {

// A row sets only the function pointer that matches its kind and leaves the other null. editOne
// picks the pointer by kind and calls it without a null test, so a new row must keep the two in
// step.
struct EditRow {
    const char* option;
    PictureKind kind;
    void (*editChunk)(ChunkImage&);
    void (*editScreen)(ScreenImage&);
};

const EditRow EditRows[] = {
    {"--invert", PictureKind::Chunk, invertChunk, nullptr},
    {"--swap-halves", PictureKind::Chunk, swapChunkHalves, nullptr},
    {"--invert-data", PictureKind::Screen, nullptr, [](ScreenImage& s) { invertBitmap(s); }},
    {"--invert-all", PictureKind::Screen, nullptr, [](ScreenImage& s) { invertDataAndAttributes(s); }},
    {"--optimize", PictureKind::Screen, nullptr, optimizeScreen},
};

// Counts table rows whose option is present, so --invert with --swap-halves gives 2 and
// validateEdit refuses the pair.
int countEdits(const Arguments& arguments) {
    int count = 0;
    for (const EditRow& row : EditRows) count += arguments.has(row.option) ? 1 : 0;
    return count;
}

const EditRow& chosenEdit(const Arguments& arguments) {
    for (const EditRow& row : EditRows)
        if (arguments.has(row.option)) return row;
    return EditRows[0];  // validateEdit has made sure one is chosen
}

}  // namespace

std::string validateEdit(const Arguments& arguments) {
    if (std::string problem = validateScreenOption(arguments, true); !problem.empty()) return problem;
    const int count = countEdits(arguments);
    if (count == 1) {
        // A batch has no OUTPUT operand to check, since editOutputFor builds each name with the
        // extension of the edit's kind. With fewer than two operands there is no output name to
        // look at either.
        if (isBatch(arguments) || arguments.operands.size() < 2) return {};
        return outputKindProblem(arguments.operands[1], chosenEdit(arguments).kind);
    }
    return count == 0 ? "choose one edit: --invert, --swap-halves, --invert-data, --invert-all or --optimize"
                      : "choose only one edit";
}

// A chunk edit writes a chunk picture, a screen edit a screen.
std::string editOutputFor(const Arguments& arguments, const std::string& input) {
    // The folder option's value is dereferenced unchecked, so this may be called only when that
    // option was given.
    return outputInFolder(*arguments.value(OutputDirOption.name), input,
                          chosenEdit(arguments).kind == PictureKind::Chunk ? "chk" : "scr");
}

void runEdit(const Arguments& arguments, Diagnostics& diagnostics) {
    editOne(arguments, arguments.operands.at(0), arguments.operands.at(1), diagnostics);
}

void editOne(const Arguments& arguments, const std::string& input, const std::string& output,
             Diagnostics& diagnostics) {
    const EditRow& edit = chosenEdit(arguments);
    const auto picture = readPictureInput(input, diagnostics, screenChoiceOf(arguments));
    if (!picture) return;
    // This test must come before the edit, because the row's pointer for the other kind is null.
    // For a screen given to --invert the reason reads "not a chunk picture (--invert edits chunk
    // pictures)", and the output is left untouched.
    if (picture->kind != edit.kind) {
        diagnostics.fail(input, std::string(edit.kind == PictureKind::Chunk ? "not a chunk picture" : "not a screen") +
                                    " (" + edit.option + " edits " +
                                    (edit.kind == PictureKind::Chunk ? "chunk pictures" : "screens") + ")");
        return;
    }

    // The whole input is read before the output is opened, so OUTPUT may be INPUT.
    if (edit.kind == PictureKind::Chunk) {
        ChunkImage chunk = chunkFrom(*picture, input, diagnostics);
        edit.editChunk(chunk);
        writePicture(output, chunk, diagnostics);
    } else {
        // The screens of a tape are edited frame by frame, into one file.
        std::vector<ScreenImage> screens = picture->screens;
        // An input without a list of screens becomes a list of one, so the same loop and writer
        // serve a single screen and a tape. The edits work on this copy, as the picture read is
        // const.
        if (screens.empty()) screens.push_back(screenFrom(*picture, input, diagnostics));
        for (ScreenImage& screen : screens) edit.editScreen(screen);
        writeFrames(output, screens, diagnostics);
    }
}

}  // namespace blokaro::cli
