#pragma once
// Runs one command of the command-line tool per iteration on generated screen files.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "generated_screens.h"

namespace blokaro::bench {

// operandsFor turns the screen file of an iteration into the command's operands.
template <typename OperandsFor>
void runCommandPerScreen(benchmark::State& state, bool flashing, OperandsFor operandsFor,
                         void (*command)(const cli::Arguments&, cli::Diagnostics&)) {
    test::ScratchFolder folder;
    writeScreenFiles(generatedScreens(ScreenCount, flashing), folder);
    std::ostringstream messages;
    cli::Diagnostics diagnostics(messages);
    cli::Arguments arguments;
    std::size_t n = 0;
    for (auto _ : state) {
        arguments.operands = operandsFor(screenFileFor(folder, n++));
        command(arguments, diagnostics);
    }
    if (diagnostics.anyFailed() || !messages.str().empty()) state.SkipWithError(messages.str().c_str());
}

}  // namespace blokaro::bench
