// list: the screens a file holds, one line each, numbered as --screen takes them.
#include <cerrno>

#include "cli/commands.h"
#include "cli/picture_files.h"
#include "spectrum_files/spectrum_input.h"

namespace blokaro::cli {

void printList(const Arguments& arguments, std::ostream& out, Diagnostics& diagnostics) {
    const std::string& input = arguments.operands.at(0);
    // A screen file by its name or size is one screen, as every command reads it.
    if (const PictureKind kind = recogniseDroppedFile(input); kind != PictureKind::Neither) {
        if (!fileOpens(input)) {
            diagnostics.failWithError(input, CannotOpen, errno);
        } else if (kind == PictureKind::Screen) {
            out << "1\tscreen file\n";
        } else {
            diagnostics.failText("no screen in " + printableName(input));
        }
        return;
    }
    const Result<SpectrumInput> result = readSpectrumInput(input, SlowFileReads::WaitForData);
    if (!result) return diagnostics.failWith(input, result.failure());
    const SpectrumInput& read = result.value();
    switch (read.outcome) {
    case SpectrumInput::Outcome::NotSpectrum:
        diagnostics.failText("no screen in " + printableName(input));
        return;
    case SpectrumInput::Outcome::Spectrum:
        break;
    }
    if (!read.spectrum.error.empty()) {
        diagnostics.fail(input, read.spectrum.error);
        return;
    }
    if (read.spectrum.screens.empty()) {
        diagnostics.failText("no screen in " + printableName(input));
        return;
    }
    int number = 1;
    for (const FileScreen& screen : read.spectrum.screens) {
        out << number++ << '\t' << screen.place;
        if (!screen.name.empty()) out << '\t' << printableName(screen.name);
        out << '\n';
    }
}

}  // namespace blokaro::cli
