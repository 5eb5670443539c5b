#pragma once
// One function per command; each reports its failures through diagnostics.
#include <string>

#include "cli/arguments.h"
#include "cli/diagnostics.h"

namespace blokaro::cli {

void runToChunk(const Arguments& arguments, Diagnostics& diagnostics);
void runToScreen(const Arguments& arguments, Diagnostics& diagnostics);
void runPreview(const Arguments& arguments, Diagnostics& diagnostics);
void runGif(const Arguments& arguments, Diagnostics& diagnostics);
void runEdit(const Arguments& arguments, Diagnostics& diagnostics);
void runSplit(const Arguments& arguments, Diagnostics& diagnostics);
void runExport(const Arguments& arguments, Diagnostics& diagnostics);

// Usage checks that need more than the option table.
std::string validatePreview(const Arguments& arguments);
std::string validateEdit(const Arguments& arguments);
std::string validateExport(const Arguments& arguments);

}  // namespace blokaro::cli
