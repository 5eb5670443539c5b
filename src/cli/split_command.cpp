// split: "Split data and attributes", a screen's bitmap and attributes as two files.
#include "cli/commands.h"
#include "cli/output_checks.h"
#include "cli/picture_io.h"
#include "export/split_screen.h"

namespace blokaro::cli {

Result<void> validateSplit(const Arguments& arguments) {
    BLOKARO_TRY(validateScreenOption(arguments, false));
    if (arguments.operands.size() < 2) return {};
    return splitNameProblem(arguments.operands[1]);
}

void runSplit(const Arguments& arguments, Diagnostics& diagnostics) {
    const std::string& input = arguments.operands.at(0);
    const std::string& name = arguments.operands.at(1);
    const auto picture = readPictureInput(input, diagnostics, screenChoiceOf(arguments));
    if (!picture) return;
    if (picture->kind != PictureKind::Screen) {
        diagnostics.fail(input, "not a screen (split takes a screen)");
        return;
    }
    const ScreenImage screen = screenFrom(*picture, input, diagnostics);
    // Both files or neither: on a failure the other keeps its old content too.
    if (const SplitResult split = saveSplitScreen(screen, name); !split)
        diagnostics.failWith(split.failedFile, split.save.failure());
}

}  // namespace blokaro::cli
