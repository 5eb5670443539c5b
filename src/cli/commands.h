#pragma once
// One function per command; each reports its failures through diagnostics.
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/diagnostics.h"
#include "cli/output_checks.h"
#include "cli/usage_errors.h"

namespace blokaro::cli {

void runToChunk(const Arguments& arguments, Diagnostics& diagnostics);
void runToScreen(const Arguments& arguments, Diagnostics& diagnostics);
void runPreview(const Arguments& arguments, Diagnostics& diagnostics);
void runGif(const Arguments& arguments, Diagnostics& diagnostics);
void runEdit(const Arguments& arguments, Diagnostics& diagnostics);
void runSplit(const Arguments& arguments, Diagnostics& diagnostics);
void runImport(const Arguments& arguments, Diagnostics& diagnostics);
void runExport(const Arguments& arguments, Diagnostics& diagnostics);
void runProgram(const Arguments& arguments, Diagnostics& diagnostics);
void printList(const Arguments& arguments, std::ostream& out, Diagnostics& diagnostics);

// One input to one output, as the single call does it; the batch form runs it for every input.
void convertToChunk(const Arguments& arguments, const std::string& input, const std::string& output,
                    Diagnostics& diagnostics);
void convertToScreen(const Arguments& arguments, const std::string& input, const std::string& output,
                     Diagnostics& diagnostics);
void previewOne(const Arguments& arguments, const std::string& input, const std::string& output,
                Diagnostics& diagnostics);
// An empty output puts the GIF beside the input.
void gifOne(const Arguments& arguments, const std::string& input, const std::string& output, Diagnostics& diagnostics);
void editOne(const Arguments& arguments, const std::string& input, const std::string& output, Diagnostics& diagnostics);

// The output of an input in the batch's folder.
std::string chunkOutputFor(const Arguments& arguments, const std::string& input);
std::string screenOutputFor(const Arguments& arguments, const std::string& input);
std::string previewOutputFor(const Arguments& arguments, const std::string& input);
std::string gifOutputFor(const Arguments& arguments, const std::string& input);
std::string editOutputFor(const Arguments& arguments, const std::string& input);

// What edit writes: a chunk picture or a screen, by the edit chosen.
Written editWrites(const Arguments& arguments, const std::string& output);

// Usage checks that need more than the option table (usage_errors.h).
[[nodiscard]] Result<void> validateToChunk(const Arguments& arguments);
[[nodiscard]] Result<void> validateToScreen(const Arguments& arguments);
[[nodiscard]] Result<void> validateGif(const Arguments& arguments);
[[nodiscard]] Result<void> validateSplit(const Arguments& arguments);
[[nodiscard]] Result<void> validatePreview(const Arguments& arguments);
[[nodiscard]] Result<void> validateEdit(const Arguments& arguments);
[[nodiscard]] Result<void> validateImport(const Arguments& arguments);
[[nodiscard]] Result<void> validateExport(const Arguments& arguments);
[[nodiscard]] Result<void> validateProgram(const Arguments& arguments);
// INPUT OUTPUT, or OUTPUT alone for --layout=patterns.
std::vector<const char*> exportOperands(const Arguments& arguments);

// import: an existing OUTPUT that is a picture import reads is kept unless --force.
[[nodiscard]] Result<void> refuseImportOutput(const Arguments& arguments);

}  // namespace blokaro::cli
