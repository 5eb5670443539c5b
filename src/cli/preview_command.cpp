// preview: the BMP, JPEG or PNG image that the save commands write of either preview.
#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/picture_io.h"
#include "export/raster_export.h"
#include "render/renderers.h"

namespace blokaro::cli {

namespace {

std::optional<PreviewImage> screenPreviewOf(const PictureInput& picture, const std::string& input,
                                            const Arguments& arguments, Diagnostics& diagnostics) {
    const ScreenImage screen = screenFrom(picture, input, diagnostics);
    PreviewImage preview;
    renderScreenPreview(screen, arguments.has("--black-white") ? PictureMode::BlackWhite : PictureMode::Color, preview);
    return preview;
}

std::optional<PreviewImage> chunkPreviewOf(const PictureInput& picture, const std::string& input,
                                           const Arguments& arguments, Diagnostics& diagnostics) {
    const ChunkImage chunk = chunkFrom(picture, input, diagnostics);
    const auto coloursFrom = arguments.value("--colours-from");
    const auto colours = loadColourScreen(coloursFrom, diagnostics, screenChoiceOf(arguments));
    if (!colours) return std::nullopt;
    PreviewImage preview;
    renderChunkPreview(chunk, *colours, coloursFrom ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome,
                       preview);
    return preview;
}

}  // namespace

Result<void> validatePreview(const Arguments& arguments) {
    BLOKARO_TRY(validateScreenOption(arguments, false));
    // In the batch form --format names the outputs' extension; a single
    // call's OUTPUT carries its own.
    if (isBatch(arguments) != arguments.value("--format").has_value())
        return usageError(isBatch(arguments) ? "--output-dir needs --format=bmp, jpg or png"
                                             : "--format goes with --output-dir");
    if (isBatch(arguments) || arguments.operands.size() < 2 || rasterFormatForName(arguments.operands[1])) return {};
    return usageError("OUTPUT must end in .bmp, .jpg, .jpeg or .png: '" + printableName(arguments.operands[1]) + "'");
}

std::string previewOutputFor(const Arguments& arguments, const std::string& input) {
    return outputInFolder(*arguments.value(OutputDirOption.name), input, *arguments.value("--format"));
}

void runPreview(const Arguments& arguments, Diagnostics& diagnostics) {
    previewOne(arguments, arguments.operands.at(0), arguments.operands.at(1), diagnostics);
}

void previewOne(const Arguments& arguments, const std::string& input, const std::string& output,
                Diagnostics& diagnostics) {
    const auto picture = readPictureInput(input, diagnostics, screenChoiceOf(arguments));
    if (!picture) return;

    // --black-white only concerns a screen and --colours-from only a chunk
    // picture, as the window's two controls each concern one half; the other
    // is ignored, with a warning so a script learns of its mistake.
    const bool screen = picture->kind == PictureKind::Screen;
    if (screen && arguments.value("--colours-from"))
        diagnostics.warn(input, "--colours-from applies to chunk pictures, not to this screen; option ignored");
    if (!screen && arguments.has("--black-white"))
        diagnostics.warn(input, "--black-white applies to screens, not to this chunk picture; option ignored");
    const auto preview = screen ? screenPreviewOf(*picture, input, arguments, diagnostics)
                                : chunkPreviewOf(*picture, input, arguments, diagnostics);
    if (!preview) return;
    if (const Result<void> saved = exportPreview(*preview, output, *rasterFormatForName(output)); !saved)
        diagnostics.failWith(output, saved.failure());
}

}  // namespace blokaro::cli
