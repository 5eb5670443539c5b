// split: "Split data and attributes", a screen's bitmap and attributes as two files.
#include "cli/commands.h"
#include "cli/picture_files.h"
#include "export/split_files.h"

namespace blokaro::cli {

std::string validateSplit(const Arguments& arguments) { return validateScreenOption(arguments, false); }

void runSplit(const Arguments& arguments, Diagnostics& diagnostics) {
    const std::string& input = arguments.operands.at(0);
    const std::string& name = arguments.operands.at(1);
    const auto recognised = recogniseInput(input, diagnostics, screenChoiceOf(arguments));
    if (!recognised) return;
    if (recognised->kind != PictureKind::Screen) {
        diagnostics.fail(input, "not a screen (split takes a screen)");
        return;
    }
    const auto screen =
        recognised->screens.empty() ? loadScreenFile(input, diagnostics) : std::optional{recognised->screens.front()};
    if (!screen) return;
    // Both files or neither: on a failure the other keeps its old content too.
    const SplitResult split = saveSplitScreen(*screen, name);
    if (!split) diagnostics.failWrite(split.failedFile, split.save);
}

}  // namespace blokaro::cli
