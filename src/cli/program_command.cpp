// program: chunk frames as a tape or snapshot that plays them on a 48K or 128K Spectrum.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <tuple>
#include <vector>

#include "cli/commands.h"
#include "cli/frame_range.h"
#include "cli/picture_io.h"
#include "export/safe_file.h"
#include "file_system/path_parts.h"
#include "program/program_image.h"
#include "program/program_writers.h"

namespace blokaro::cli {

namespace {

// Reads a whole-number option in three outcomes: nothing when the option is absent, the number
// when it is within low to high, and low - 1 for anything else. That one value below the range
// stands for every bad text, so callers need to compare with low before they use the result.
std::optional<int> intOption(const Arguments& arguments, const char* name, int low, int high) {
    const auto text = arguments.value(name);
    if (!text) return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, value);
    // from_chars stops at the first character that is no digit, so at != end catches trailing
    // text. With the range 1 to 50, "25" gives 25, while "25x", "" and "51" all give 0; with 0 to
    // 7 a bad text gives -1.
    if (error != std::errc{} || at != end || value < low || value > high) return low - 1;
    return value;
}

Result<void> rangeProblem(const Arguments& arguments, const char* name, int low, int high) {
    const auto value = intOption(arguments, name, low, high);
    // An absent option is no problem. A value below low can only be intOption's mark for a bad
    // text, which also means the option is present and can be quoted in the message.
    if (value && *value < low)
        return usageError(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ": '" + printableName(*arguments.value(name)) + "'");
    return {};
}

// The attributes of the screen that --colours-from names, read as every
// command reads a screen source (a tape's with --screen=N).
[[nodiscard]] std::optional<std::array<std::uint8_t, ScreenAttributeCount>> readAttributes(const Arguments& arguments,
                                                                                           Diagnostics& diagnostics) {
    const auto screen = loadColourScreen(arguments.value("--colours-from"), diagnostics, screenChoiceOf(arguments));
    if (!screen) return std::nullopt;
    std::array<std::uint8_t, ScreenAttributeCount> attributes{};
    // The attributes follow the bitmap in a screen's bytes, so the copy starts ScreenBitmapSize
    // bytes in.
    std::copy_n(screen->begin() + ScreenBitmapSize, ScreenAttributeCount, attributes.begin());
    return attributes;
}

std::string packingWords(const std::optional<FramePacking>& packing) {
    // With no packing asked for, the failure message names none.
    if (!packing) return "";
    switch (*packing) {
    case FramePacking::Raw:
        return " unpacked";
    case FramePacking::Zx0:
        return " ZX0-packed";
    case FramePacking::Lz4:
        return " LZ4-packed";
    }
    return "";
}

// "25 frames a second (every 2nd TV frame)".
std::string rateText(unsigned interval) {
    // 50.0 keeps the division in floating point: interval 2 gives 25 and prints as "25", interval
    // 3 gives 16.67 and prints as "16.7". The interval must be at least 1.
    const double rate = 50.0 / interval;
    char text[16];
    std::snprintf(text, sizeof text, rate == static_cast<int>(rate) ? "%.0f" : "%.1f", rate);
    return std::string(text) + " frames a second (" +
           (interval == 1 ? std::string("every TV frame") : "every " + std::to_string(interval) + " TV frames") + ")";
}

}  // namespace

// Checks what can be known before the input is loaded. runProgram relies on it: it uses the
// numbers and the output's extension without testing them again.
Result<void> validateProgram(const Arguments& arguments) {
    for (const auto& [name, low, high] : {std::tuple{"--fps", 1, 50}, std::tuple{"--border", 0, 7}})
        BLOKARO_TRY(rangeProblem(arguments, name, low, high));
    BLOKARO_TRY(validateColoursScreenOption(arguments));
    // The checks below index both operands, so they wait until both are there.
    if (arguments.operands.size() < 2) return {};
    const std::string& output = arguments.operands[1];
    if (!programFileForExtension(extensionOf(output)))
        return usageError("OUTPUT must end in " + programFileExtensions(", ", " or ") + ": '" + printableName(output) +
                          "'");
    // The file size alone gives the frame count, so a bad range is refused before loading: 3072
    // bytes are 2 frames. An unknown, zero or uneven size passes on no count.
    const auto size = regularFileSize(arguments.operands[0]);
    const auto frames = size && *size % ChunkImageSize == 0 && *size > 0
                            ? std::optional<std::size_t>(static_cast<std::size_t>(*size / ChunkImageSize))
                            : std::nullopt;
    return frameRangeProblem(arguments, frames);
}

void runProgram(const Arguments& arguments, Diagnostics& diagnostics) {
    const std::string& input = arguments.operands.at(0);
    const std::string& output = arguments.operands.at(1);
    // Any number of frames is read: whether those taken fit is the memory's to say.
    const auto frames = loadChunkFrames(input, "program", diagnostics);
    if (!frames) return;
    // The same check again, now with the count really loaded, which validateProgram may not have
    // had. It has to come before the span below is cut from the frames.
    if (const Result<void> checked = frameRangeProblem(arguments, frames->size()); !checked) {
        diagnostics.failWith(input, checked.failure());
        return;
    }
    ProgramOptions options;
    // value_or only covers an absent option; a bad text would come through as low - 1, which
    // validateProgram has already refused.
    options.fps = intOption(arguments, "--fps", 1, 50).value_or(25);
    options.border = intOption(arguments, "--border", 0, 7).value_or(0);
    // Any word other than "none" and "lz4" selects ZX0. Without --pack the packing stays as
    // ProgramOptions sets it.
    if (const auto pack = arguments.value("--pack"))
        options.packing = *pack == "none" ? FramePacking::Raw : *pack == "lz4" ? FramePacking::Lz4 : FramePacking::Zx0;
    options.delta = arguments.value("--delta").value_or("on") != "off";
    options.slower = !arguments.has("--strict");
    if (arguments.value("--machine") == "128") options.machine = Machine::spectrum128;
    const std::string memory = options.machine == Machine::spectrum128 ? "128K" : "48K";
    if (arguments.value("--colours-from")) {
        options.attributes = readAttributes(arguments, diagnostics);
        // Colours that were asked for but could not be read end the command, so no program is
        // written without them.
        if (!options.attributes) return;
    }
    const FrameRange range = framesWanted(arguments, frames->size());
    // Both ends of the range are included, hence the + 1: frames 2 to 5 are 4 frames. The span
    // only points into frames, which has to stay alive until the build is done.
    const std::span<const ChunkImage> wanted(frames->data() + range.first, range.last - range.first + 1);

    const ProgramBuild build = buildProgram(wanted, options);
    // Without an image nothing is written; the message gives the rate asked for and how many
    // frames would fit.
    if (!build.image) {
        diagnostics.fail(input, std::to_string(wanted.size()) + " frames do not fit in " + memory +
                                    packingWords(options.packing) + " at " + rateText(build.askedInterval) +
                                    (options.slower ? " or slower" : "") + ": " + std::to_string(build.framesThatFit) +
                                    " of them fit" + (build.framesThatFit == 0 ? ": none is drawn in that time" : ""));
        return;
    }
    // A different interval is still a success: the user is told the rate that was reached, and the
    // file is written below.
    if (build.interval != build.askedInterval)
        diagnostics.warn(input, "frames " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                    " play at " + rateText(build.interval) + ", not " + rateText(build.askedInterval) +
                                    ": no form of them is drawn in time and fits in " + memory + " (--strict refuses)");
    const auto bytes = programFileBytes(*build.image, *programFileForExtension(extensionOf(output)));
    if (!bytes) {
        diagnostics.failWith(output, bytes.failure());
        return;
    }
    if (const Result<void> written = writeWholeFile(output, bytes.value().data(), bytes.value().size()); !written)
        diagnostics.failWith(output, written.failure());
}

}  // namespace blokaro::cli
