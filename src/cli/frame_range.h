#pragma once
// --frames=FIRST[-LAST]|all: a range of frames, 0-based and inclusive, or every one.
#include <cstddef>
#include <optional>
#include <string>

#include "cli/arguments.h"
#include "cli/usage_errors.h"

namespace blokaro::cli {

struct FrameRange {
    std::size_t first = 0;
    std::size_t last = 0;
    bool all = false;  // every frame, however many
};

// Nothing for text that is not FIRST, FIRST-LAST with FIRST <= LAST, or "all".
[[nodiscard]] std::optional<FrameRange> parseFrameRange(const std::string& text);

// The usage error of --frames, if any: its form, or a range past
// `frameCount` frames when that is known.
[[nodiscard]] Result<void> frameRangeProblem(const Arguments& arguments, std::optional<std::size_t> frameCount);

// The range --frames gives for frameCount frames (all of them without it);
// the caller has checked it with frameRangeProblem.
FrameRange framesWanted(const Arguments& arguments, std::size_t frameCount);

}  // namespace blokaro::cli
