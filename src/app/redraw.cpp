#include "app/redraw.h"

#include "app/controls.h"
#include "model/conversion.h"
#include "render/renderers.h"

namespace blokaro {

void renderScreenPreview(Platform& platform, AppState& state) {
    const auto mode = platform.isControlOn(PictureBlackWhiteRadio) ? PictureMode::BlackWhite : PictureMode::Color;
    renderScreenPreview(state.screen, mode, state.screenPreview);
    platform.drawOnCanvas(256, state.screenPreview);
}

void renderChunkPreview(Platform& platform, AppState& state) {
    const auto mode =
        platform.isControlOn(TakeColorsCheck) ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome;
    renderChunkPreview(state.chunk, state.screen, mode, state.chunkPreview);
    platform.drawOnCanvas(0, state.chunkPreview);
}

void convertScreenToChunk(Platform& platform, AppState& state) {
    const auto mode = platform.isControlOn(OverflowAndRadio) ? OverflowMode::Subtract15 : OverflowMode::ClampTo15;
    convertScreenToChunk(state.screen, state.chunk, platform.isControlOn(AutoconvertCheck), mode, state.lines);
}

void showLoadedScreen(Platform& platform, AppState& state) {
    renderScreenPreview(platform, state);
    convertScreenToChunk(platform, state);
    renderChunkPreview(platform, state);
}

void showEditedScreen(Platform& platform, AppState& state) {
    convertScreenToChunk(platform, state);
    renderChunkPreview(platform, state);
    renderScreenPreview(platform, state);
}

}  // namespace blokaro
