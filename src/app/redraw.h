#pragma once
// The steps the handlers chain: each reads the controls it depends on at the
// moment it runs.
#include "app/app_state.h"
#include "app/platform.h"

namespace blokaro {

void renderScreenPreview(Platform& platform, AppState& state);
void renderChunkPreview(Platform& platform, AppState& state);
void convertScreenToChunk(Platform& platform, AppState& state);

// After a screen was loaded: screen preview, conversion, chunk preview.
void showLoadedScreen(Platform& platform, AppState& state);
// After the screen was edited: conversion, chunk preview, screen preview.
void showEditedScreen(Platform& platform, AppState& state);

}  // namespace blokaro
