// edit: the window's whole-picture edits, each on the kind it belongs to.
#include <algorithm>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/output_checks.h"
#include "cli/picture_io.h"
#include "model/edits.h"
#include "spectrum_readers/spectrum_input.h"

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

Result<void> validateEdit(const Arguments& arguments) {
    BLOKARO_TRY(validateScreenOption(arguments, true));
    const int count = countEdits(arguments);
    if (count == 1) {
        if (isBatch(arguments) || arguments.operands.size() < 2) return {};
        // An OUTPUT that is INPUT named for a tape is a tape: the kind the edit
        // writes is not what is wrong with it.
        const std::string& input = arguments.operands[0];
        const std::string& output = arguments.operands[1];
        Result<void> checked = outputKindProblem(output, chosenEdit(arguments).kind);
        if (!checked && !inputIdentity(input).empty() && inputIdentity(input) == inputIdentity(output))
            return usageError(sameFileText(output, input));
        return checked;
    }
    return usageError(count == 0 ? "choose one edit: --invert, --swap-halves, --invert-data, --invert-all or --optimize"
                                 : "choose only one edit");
}

Written editWrites(const Arguments& arguments, const std::string&) {
    return {chosenEdit(arguments).kind == PictureKind::Chunk ? Written::Kind::ChunkPictures : Written::Kind::Screens};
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

namespace {

// A bare file of several frames, read whole: the chosen frames edited in
// place (every one for --screen=all). Written over INPUT, the other frames
// and any bytes after the last frame (a ULA+ palette) go back as they were;
// written elsewhere, OUTPUT holds the chosen frames only.
void editFrames(const EditRow& edit, const ScreenChoice& choice, const std::string& input, const std::string& output,
                bool overInput, Diagnostics& diagnostics) {
    const Result<SpectrumInput> read = readSpectrumInput(input, SlowFileReads::WaitForData);
    if (!read) return diagnostics.failWith(input, read.failure());
    if (read.value().longer) {
        diagnostics.fail(input, "more than " + std::to_string(MaxSpectrumFileSize) + " bytes; too long to edit");
        return;
    }
    std::vector<std::uint8_t> bytes = read.value().start;
    const std::size_t frameSize = edit.kind == PictureKind::Chunk ? ChunkImageSize : ScreenImageSize;
    const std::size_t frames = bytes.size() / frameSize;
    const std::size_t first = choice.all ? 0 : static_cast<std::size_t>(choice.number - 1);
    const std::size_t last = choice.all ? frames : first + 1;
    if (first >= frames) {
        const char* name = edit.kind == PictureKind::Chunk ? "chunk picture" : "screen";
        diagnostics.fail(input, "no " + std::string(name) + " " + std::to_string(choice.number) + ": the " +
                                    (edit.kind == PictureKind::Chunk ? "chunk" : "screen") + " file holds " +
                                    std::to_string(frames) + " " + name + (frames == 1 ? "" : "s"));
        return;
    }
    for (std::size_t frame = first; frame < last; ++frame) {
        std::uint8_t* at = bytes.data() + frame * frameSize;
        if (edit.kind == PictureKind::Chunk) {
            ChunkImage chunk;
            std::copy(at, at + frameSize, chunk.begin());
            edit.editChunk(chunk);
            std::copy(chunk.begin(), chunk.end(), at);
        } else {
            ScreenImage screen = newScreenImage();
            std::copy(at, at + frameSize, screen.begin());
            edit.editScreen(screen);
            std::copy(screen.begin(), screen.end(), at);
        }
    }
    const std::uint8_t* from = overInput ? bytes.data() : bytes.data() + first * frameSize;
    const std::size_t size = overInput ? bytes.size() : (last - first) * frameSize;
    if (const Result<void> saved = writeWholeFile(output, from, size); !saved)
        diagnostics.failWith(output, saved.failure());
}

}  // namespace

void editOne(const Arguments& arguments, const std::string& input, const std::string& output,
             Diagnostics& diagnostics) {
    const EditRow& edit = chosenEdit(arguments);
    const ScreenChoice choice = screenChoiceOf(arguments);
    const auto picture = readPictureInput(input, diagnostics, choice);
    if (!picture) return;
    if (picture->kind != edit.kind) {
        diagnostics.fail(input, std::string(edit.kind == PictureKind::Chunk ? "not a chunk picture" : "not a screen") +
                                    " (" + edit.option + " edits " +
                                    (edit.kind == PictureKind::Chunk ? "chunk pictures" : "screens") + ")");
        return;
    }

    // The whole input is read before the output is opened, so OUTPUT may be
    // INPUT; but a SpectrumFile's screens written back bare would lose the
    // rest of it.
    const std::string identity = inputIdentity(input);
    const bool overInput = !identity.empty() && identity == outputDestination(output);
    if (picture->fromSpectrumFile) {
        if (overInput) return diagnostics.failText(sameFileText(output, input));
        // The screens of a tape are edited frame by frame, into one file.
        std::vector<ScreenImage> screens = picture->screens;
        for (ScreenImage& screen : screens) edit.editScreen(screen);
        return writeFrames(output, screens, diagnostics);
    }
    // A regular file longer than one picture, or a frame past the first, is
    // read whole; one picture (or a pipe) by its first bytes, as the window reads it.
    const std::size_t frameSize = edit.kind == PictureKind::Chunk ? ChunkImageSize : ScreenImageSize;
    const auto size = regularFileSize(input);
    const bool oneFrame = !choice.all && choice.number == 1;
    const bool wholeFile = size && (*size >= frameSize ? overInput || !oneFrame : choice.number > 1 && !choice.all);
    if (wholeFile) return editFrames(edit, choice, input, output, overInput, diagnostics);
    if (!size && choice.number > 1 && !choice.all) {
        diagnostics.fail(input, "--screen=N picks a frame of a regular file; this is not one");
        return;
    }
    if (edit.kind == PictureKind::Chunk) {
        ChunkImage chunk = chunkFrom(*picture, input, diagnostics);
        edit.editChunk(chunk);
        writePicture(output, chunk, diagnostics);
    } else {
        ScreenImage screen = screenFrom(*picture, input, diagnostics);
        edit.editScreen(screen);
        writePicture(output, screen, diagnostics);
    }
}

}  // namespace blokaro::cli
