/*
 * Turns the text of --frames into an inclusive range of frame indices. One parser serves both the
 * check, which reports bad text or a range past the end, and the later lookup, which dereferences
 * the parse result untested and so relies on the check having passed.
 */
#include "cli/frame_range.h"

#include <charconv>

#include "cli/diagnostics.h"

namespace blokaro::cli {

namespace {

std::optional<std::size_t> parseIndex(const std::string& text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Stopping short of the end refuses "3x"; a sign, a space or a number too big for size_t fails
    // too.
    if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<FrameRange> parseFrameRange(const std::string& text) {
    if (text == "all") return FrameRange{0, 0, true};
    const std::size_t dash = text.find('-');
    // Without a dash this takes the whole text; "-5" leaves an empty first part and is refused.
    const auto first = parseIndex(text.substr(0, dash));
    if (!first) return std::nullopt;
    if (dash == std::string::npos) return FrameRange{*first, *first};
    // Splitting at the first dash leaves "5-7" of "3-5-7", which fails here.
    const auto last = parseIndex(text.substr(dash + 1));
    if (!last || *last < *first) return std::nullopt;
    return FrameRange{*first, *last};
}

Result<void> frameRangeProblem(const Arguments& arguments, std::optional<std::size_t> frameCount) {
    const auto text = arguments.value("--frames");
    if (!text) return {};
    const auto range = parseFrameRange(*text);
    if (!range)
        return usageError("--frames must be FIRST or FIRST-LAST, 0-based, FIRST <= LAST, or all: '" +
                          printableName(*text) + "'");
    // Checking last is enough, since first never exceeds it: of 10 frames, 0-9 passes and 5-10
    // does not.
    if (frameCount && !range->all && range->last >= *frameCount)
        return usageError("--frames=" + printableName(*text) + " is out of range: INPUT holds " +
                          std::to_string(*frameCount) +
                          (*frameCount == 1 ? " frame (0)" : " frames (0-" + std::to_string(*frameCount - 1) + ")"));
    return {};
}

FrameRange framesWanted(const Arguments& arguments, std::size_t frameCount) {
    const auto text = arguments.value("--frames");
    const FrameRange range = text ? *parseFrameRange(*text) : FrameRange{0, 0, true};
    // The parsed "all" carries last = 0, so the real end is filled in here: 9 for 10 frames.
    if (range.all) return {0, frameCount - 1, true};
    return range;
}

}  // namespace blokaro::cli
