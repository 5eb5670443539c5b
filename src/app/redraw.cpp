/*
 * Turns the current control states into modes, then renders or converts with them and draws the
 * previews. The chunk preview reads the chunk that the conversion writes, so both chains convert
 * before they draw it. The screen preview does not read the chunk and can come first or last.
 */
#include "app/redraw.h"

#include "model/conversion.h"
#include "render/renderers.h"

namespace blokaro {

void redrawScreenCanvas(Platform& platform, AppState& state) {
    const auto mode =
        platform.isControlOn(Control::PictureBlackWhiteRadio) ? PictureMode::BlackWhite : PictureMode::Color;
    renderScreenPreview(state.screen, mode, state.screenPreview);
    // 256 is half of the 512-pixel canvas width, so this preview starts where the chunk's half
    // ends.
    platform.drawOnCanvas(256, state.screenPreview);
}

void redrawChunkCanvas(Platform& platform, AppState& state) {
    const auto mode =
        platform.isControlOn(Control::TakeColoursCheck) ? ChunkColorMode::FromAttributes : ChunkColorMode::Monochrome;
    renderChunkPreview(state.chunk, state.screen, mode, state.chunkPreview);
    platform.drawOnCanvas(0, state.chunkPreview);
}

void autoconvertChunk(Platform& platform, AppState& state) {
    const auto mode =
        platform.isControlOn(Control::OverflowAndRadio) ? OverflowMode::Subtract15 : OverflowMode::ClampTo15;
    convertScreenToChunk(state.screen, state.chunk, platform.isControlOn(Control::AutoconvertCheck), mode);
}

void showLoadedScreen(Platform& platform, AppState& state) {
    redrawScreenCanvas(platform, state);
    autoconvertChunk(platform, state);
    redrawChunkCanvas(platform, state);
}

void showEditedScreen(Platform& platform, AppState& state) {
    autoconvertChunk(platform, state);
    // Needed even with autoconversion off: with colours taken from attributes, this preview
    // depends on the edited screen too.
    redrawChunkCanvas(platform, state);
    redrawScreenCanvas(platform, state);
}

}  // namespace blokaro
