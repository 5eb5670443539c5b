#pragma once
// A check of a command's arguments (each command's validate...): nothing
// when they are fine, else a usage error, an Input failure whose detail is
// the whole text, which the command line prints after the command's name.
#include <string>
#include <utility>

#include "result/result.h"

namespace blokaro::cli {

[[nodiscard]] inline Failure usageError(std::string text) { return {Failed::Input, 0, std::move(text)}; }

// A problem text of a library that words none as "" (codedata's layoutMismatch) as a check.
[[nodiscard]] inline Result<void> usageCheck(std::string problem) {
    if (problem.empty()) return {};
    return usageError(std::move(problem));
}

}  // namespace blokaro::cli
