// import: the pictures the decoders read, every frame of an animation, into
// chunk pictures, screens, previews or a GIF of the previews.
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "cli/clip_inputs.h"
#include "cli/clip_workers.h"
#include "cli/commands.h"
#include "cli/import_outputs.h"
#include "cli/picture_io.h"
#include "colour/colour_error.h"
#include "colour/screen_converter.h"
#include "export/safe_file.h"
#include "image/image_decoder.h"
#include "levels/picture_to_chunk.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

constexpr std::uint16_t DefaultDelay = 4;  // 25 frames a second

std::optional<std::uint16_t> delayFrom(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// 0.2 to 5 as a plain decimal number ("1", "2.2", "0.45").
std::optional<double> gammaFrom(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !(value >= MinGamma && value <= MaxGamma)) return std::nullopt;
    return value;
}

bool asScreen(const Arguments& arguments) { return arguments.value("--as") == "screen"; }

Fit fitFrom(const Arguments& arguments) {
    const auto fit = arguments.value("--fit");
    if (fit == "cover") return Fit::Cover;
    if (fit == "stretch") return Fit::Stretch;
    return Fit::Contain;
}

ScreenOptions screenOptionsFrom(const Arguments& arguments) {
    ScreenOptions options;
    if (const auto dither = arguments.value("--dither")) options.dither = *screenDitherNamed(*dither);
    options.invert = arguments.has("--invert");
    options.fit = fitFrom(arguments);
    return options;
}

ChunkingOptions chunkingOptionsFrom(const Arguments& arguments) {
    ChunkingOptions options;
    if (const auto dither = arguments.value("--dither")) options.dither = *ditherNamed(*dither);
    if (const auto gamma = arguments.value("--gamma")) options.tone.gamma = *gammaFrom(*gamma);
    options.invert = arguments.has("--invert");
    options.fit = fitFrom(arguments);
    return options;
}

// --colours-from is read as every command reads it.
std::optional<ImportColours> coloursFrom(const Arguments& arguments, Diagnostics& diagnostics) {
    ImportColours colours;
    const auto path = arguments.value("--colours-from");
    if (!path) return colours;
    const auto screen = loadColourScreen(path, diagnostics, screenChoiceOf(arguments));
    if (!screen) return std::nullopt;
    colours.screen = *screen;
    colours.fromScreen = true;
    return colours;
}

void warnAboutUnusedOptions(const Arguments& arguments, const ImportOutput& output, const std::string& path,
                            Diagnostics& diagnostics) {
    if (arguments.value("--delay") && output.kind != ImportOutputKind::Gif)
        diagnostics.warn(path, "--delay applies to .gif output; option ignored");
    // A warning about --colours-from names its file, the one it is about.
    const auto colours = arguments.value("--colours-from");
    if (colours && output.kind == ImportOutputKind::Chunk)
        diagnostics.warn(*colours, "--colours-from does not apply to chunk pictures; option ignored");
    if (asScreen(arguments)) {
        if (colours) diagnostics.warn(*colours, "--colours-from does not apply to --as=screen; option ignored");
        if (arguments.value("--gamma")) diagnostics.warn(path, "--gamma applies to --as=chunk; option ignored");
        if (arguments.has("--normalize")) diagnostics.warn(path, "--normalize applies to --as=chunk; option ignored");
    } else if (arguments.has("--report")) {
        diagnostics.warn(path, "--report applies to --as=screen; option ignored");
    }
}

// Decodes every input into the sink in order, up to the first failure. A
// failure of the input itself points failedInput at it; the sink's own is
// the output's.
// A clip's frames are converted by the workers side by side instead.
Result<void> decodeAll(const ImportInputs& inputs, PictureSink& sink, video::ClipWorkers& workers,
                       const std::string*& failedInput) {
    for (std::size_t i = 0; i < inputs.paths().size(); ++i) {
        bool outputFailed = false;
        if (Result<void> decoded = inputs.decode(i, sink, workers, outputFailed); !decoded) {
            if (outputFailed) return decoded;
            failedInput = &inputs.paths()[i];
            return importInputFailure(decoded.failure());
        }
    }
    return {};
}

// The delay a clip's frames give a GIF, unless --delay says one for all.
std::function<void(std::uint16_t)> delaySetter(const Arguments& arguments, std::function<void(std::uint16_t)> set) {
    if (arguments.value("--delay")) return {};
    return set;
}

std::string twoPlaces(double value) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(2);
    text << value;
    return text.str();
}

// Every frame into a colour screen; with --report the mean colour error of
// each frame and of all of them, printed once the output is written.
void runScreenImport(const Arguments& arguments, const std::vector<std::string>& paths, const std::string& outputPath,
                     const ImportOutput& output, std::uint16_t delay, Diagnostics& diagnostics) {
    const bool report = arguments.has("--report");
    PictureToScreen converter(screenOptionsFrom(arguments));
    auto preview = std::make_unique<PreviewImage>();
    std::string lines;
    ColourError total, error;
    std::size_t frameCount = 0;
    const std::string* failedInput = nullptr;
    FrameWriter<ScreenImage>* writer = nullptr;
    ImportInputs inputs(arguments, paths,
                        delaySetter(arguments,
                                    [&writer](std::uint16_t next) {
                                        if (writer != nullptr) writer->setDelay(next);
                                    }),
                        delay);
    inputs.showProgressOn(diagnostics);
    const Result<void> written = writeFileSafely(outputPath, [&](std::FILE* stream) -> Result<void> {
        const auto frames = makeScreenFrameWriter(output, stream, delay);
        writer = frames.get();
        auto add = [&](const ScreenImage& screen, const ColourError& measured) {
            ++frameCount;
            if (report) {
                total.blurred += measured.blurred;
                total.plain += measured.plain;
                lines += "frame " + std::to_string(frameCount) + ": blurred error " + twoPlaces(measured.blurred) +
                         ", plain error " + twoPlaces(measured.plain) + "\n";
            }
            return frames->add(screen);
        };
        // Each picture is scaled as its rows are decoded, never held whole.
        ScreenSink sink(converter, [&](const ScreenImage& screen) {
            // A repeated frame has the error of the one before.
            if (report && !converter.repeated()) {
                renderScreenPreview(screen, PictureMode::Color, *preview);
                error = meanColourError(converter.source(), *preview);
            }
            return add(screen, error);
        });
        ScreenWorkers workers(screenOptionsFrom(arguments), report, clipWorkerCount(), add);
        if (Result<void> decoded = decodeAll(inputs, sink, workers, failedInput); !decoded) return decoded;
        return frames->finish();
    });
    if (!written) {
        diagnostics.failWith(failedInput != nullptr ? *failedInput : outputPath, written.failure());
    } else if (report && frameCount > 0) {
        const auto n = static_cast<double>(frameCount);
        std::cout << lines << "all " << frameCount << (frameCount == 1 ? " frame" : " frames") << ": blurred error "
                  << twoPlaces(total.blurred / n) << ", plain error " << twoPlaces(total.plain / n) << '\n';
    }
}

// Read, not measured: files under /proc say 0 bytes and hold more.
bool isEmptyRegularFile(const std::string& path) {
    if (!regularFileSize(path)) return false;
    std::uint8_t byte = 0;
    const Result<FileStart> start = readFileStart(path, &byte, 1, SlowFileReads::WaitForData, false);
    return start && start.value().count == 0;
}

// --normalize: the darkest and brightest cell of every frame of every input,
// found by decoding them all once before the frames are converted.
std::optional<BrightnessRange> brightnessRangeOf(const ImportInputs& inputs, Fit fit, Diagnostics& diagnostics) {
    BrightnessSurvey survey(fit);
    for (std::size_t i = 0; i < inputs.paths().size(); ++i) {
        const std::string& input = inputs.paths()[i];
        struct stat info {};
        if (::stat(input.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            diagnostics.fail(input, "--normalize reads each INPUT twice, which a pipe or device does not allow");
            return std::nullopt;
        }
        if (Result<void> decoded = inputs.decode(i, survey); !decoded) {
            diagnostics.failWith(input, importInputFailure(decoded.failure()));
            return std::nullopt;
        }
    }
    return survey.range();
}

}  // namespace

Result<void> validateImport(const Arguments& arguments) {
    BLOKARO_TRY(validateColoursScreenOption(arguments));
    if (const auto delay = arguments.value("--delay"); delay && !delayFrom(*delay))
        return usageError("invalid value '" + printableName(*delay) +
                          "' for --delay (choose 1 to 65535 hundredths of a second)");
    if (const auto gamma = arguments.value("--gamma"); gamma && !gammaFrom(*gamma))
        return usageError("invalid value '" + printableName(*gamma) + "' for --gamma (choose 0.2 to 5)");
    BLOKARO_TRY(clipOptionProblem(arguments));
    if (arguments.operands.size() < 2) return {};
    const auto output = importOutputFor(arguments.operands.back());
    if (asScreen(arguments) && output && output->kind == ImportOutputKind::Chunk)
        return usageError("--as=screen writes .scr, .png, .bmp, .jpg, .jpeg or .gif, not a chunk picture: '" +
                          printableName(arguments.operands.back()) + "'");
    if (output) return {};
    return usageError("OUTPUT must end in .chk, .scr, .png, .bmp, .jpg, .jpeg or .gif: '" +
                      printableName(arguments.operands.back()) + "'");
}

Result<void> refuseImportOutput(const Arguments& arguments) {
    if (anyClipOption(arguments)) {
        bool anyVideo = false;
        for (std::size_t i = 0; i + 1 < arguments.operands.size(); ++i)
            anyVideo = anyVideo || isVideoInput(arguments.operands[i]);
        if (!anyVideo)
            return usageError("--fps, --start and --duration choose the frames of a video INPUT, and no INPUT is one");
    }
    const std::string& output = arguments.operands.back();
    if (arguments.has("--force") || !regularFileSize(output)) return {};
    // A shell's glob of frames ends in a frame: taken as OUTPUT, it would go.
    std::uint8_t signature[SignatureSize] = {};
    const auto count = readFilePrefixCount(output, signature, sizeof signature, SlowFileReads::WaitForData);
    const auto kind = count ? recogniseImage(signature, count.value()) : std::nullopt;
    if (!kind) return {};
    return usageError("OUTPUT '" + printableName(output) + "' is a " + imageKindName(*kind) +
                      " picture that import reads; give --force to replace it");
}

void runImport(const Arguments& arguments, Diagnostics& diagnostics) {
    const std::vector<std::string> paths(arguments.operands.begin(), arguments.operands.end() - 1);
    const std::string& outputPath = arguments.operands.back();
    const ImportOutput output = *importOutputFor(outputPath);

    // Cheap checks first, so a missing file is named before any work is done.
    for (const std::string& input : paths) {
        if (isEmptyRegularFile(input)) {
            diagnostics.fail(input, EmptyFile);
        } else if (isVideoInput(input)) {
            continue;
        } else if (const Result<void> checked = checkImageFile(input); !checked) {
            diagnostics.failWith(input, importInputFailure(checked.failure()));
        }
    }
    const auto colours = coloursFrom(arguments, diagnostics);
    if (diagnostics.anyFailed() || !colours) return;
    warnAboutUnusedOptions(arguments, output, outputPath, diagnostics);
    const auto delay = arguments.value("--delay");
    if (asScreen(arguments))
        return runScreenImport(arguments, paths, outputPath, output, delay ? *delayFrom(*delay) : DefaultDelay,
                               diagnostics);
    FrameWriter<ChunkImage>* writer = nullptr;
    ImportInputs inputs(arguments, paths,
                        delaySetter(arguments,
                                    [&writer](std::uint16_t next) {
                                        if (writer != nullptr) writer->setDelay(next);
                                    }),
                        delay ? *delayFrom(*delay) : DefaultDelay);
    inputs.showProgressOn(diagnostics);

    ChunkingOptions options = chunkingOptionsFrom(arguments);
    if (arguments.has("--normalize")) {
        options.tone.stretch = brightnessRangeOf(inputs, options.fit, diagnostics);
        if (!options.tone.stretch) return;
    }
    PictureToChunk converter(options);
    const std::string* failedInput = nullptr;
    // Frame by frame onto the stream of the save rule: on any failure the
    // output is not written and an existing file keeps its content.
    const Result<void> written = writeFileSafely(outputPath, [&](std::FILE* stream) -> Result<void> {
        const auto frames = makeFrameWriter(output, stream, *colours, delay ? *delayFrom(*delay) : DefaultDelay);
        writer = frames.get();
        // Each picture is measured as its rows are decoded, never held whole.
        const auto add = [&frames](const ChunkImage& chunk) { return frames->add(chunk); };
        ChunkingSink sink(converter, add);
        ChunkWorkers workers(options, clipWorkerCount(), add);
        if (Result<void> decoded = decodeAll(inputs, sink, workers, failedInput); !decoded) return decoded;
        return frames->finish();
    });
    if (!written) diagnostics.failWith(failedInput != nullptr ? *failedInput : outputPath, written.failure());
}

}  // namespace blokaro::cli
