#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "export/temporary_files.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // A file-size limit, a closed pipe or an interrupt ends a save cleanly,
    // never leaving a temporary file.
    blokaro::installSaveSignalHandlers();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = blokaro::cli::runCli(arguments, std::cout, std::cerr);
    // Help or version text that did not reach its reader is a failure too.
    if (!std::cout.flush()) {
        std::cerr << "blokaro-cli: cannot write to standard output\n";
        return status == 0 ? 1 : status;
    }
    // Messages that did not reach standard error (a pipe whose reader is
    // gone) leave the run unreported: not a success.
    if (!std::cerr.flush()) return status == 0 ? 1 : status;
    return status;
}
