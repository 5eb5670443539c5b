// list: the screens a file holds, one line each, numbered as --screen takes them.
#include <cerrno>

#include "cli/commands.h"
#include "cli/picture_io.h"
#include "spectrum_readers/plus3dos_screen_file.h"
#include "spectrum_readers/spectrum_input.h"

namespace blokaro::cli {

void printList(const Arguments& arguments, std::ostream& out, Diagnostics& diagnostics) {
    const std::string& input = arguments.operands.at(0);
    // A screen file by its name or size is one screen, as every command reads it.
    if (const PictureKind kind = pictureKindByRules(input); kind != PictureKind::Neither) {
        if (!fileOpens(input)) {
            diagnostics.failWithError(input, CannotOpen, errno);
        } else if (regularFileSize(input) == std::optional<std::uint64_t>{0}) {
            diagnostics.fail(input, EmptyFile);
        } else if (kind == PictureKind::Screen) {
            // A file of several whole screens holds one after another, as the window steps through them.
            const std::size_t count = screensInFile(input);
            if (count == 1) out << "1\tscreen file\n";
            for (std::size_t i = 0; i < count && count > 1; ++i)
                out << i + 1 << "\tscreen file at byte " << i * ScreenImageSize << '\n';
        } else {
            diagnostics.failText("no screen in " + printableName(input));
        }
        return;
    }
    const Result<SpectrumInput> result = readSpectrumInput(input, SlowFileReads::WaitForData);
    if (!result) return diagnostics.failWith(input, result.failure());
    const SpectrumInput& read = result.value();
    if (!read.spectrum) {
        if (read.start.empty() && !read.longer) return diagnostics.fail(input, EmptyFile);
        diagnostics.failText("no screen in " + printableName(input));
        return;
    }
    const Result<FileScreens>& screens = read.spectrum->screens;
    if (!screens) return diagnostics.failWith(input, screens.failure());
    if (screens.value().empty()) {
        diagnostics.failText("no screen in " + printableName(input));
        return;
    }
    int number = 1;
    for (const FileScreen& screen : screens.value()) {
        out << number++ << '\t' << screen.place;
        if (!screen.name.empty()) out << '\t' << printableName(screen.name);
        out << '\n';
    }
}

}  // namespace blokaro::cli
