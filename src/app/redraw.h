#pragma once
// The steps the handlers chain: each reads the controls it depends on at the
// moment it runs.
#include "app/app_state.h"
#include "app/platform.h"

namespace blokaro {

// Renders the screen preview in the mode of the "Picture black-white" radio
// and copies it onto the right half of the canvas.
void redrawScreenCanvas(Platform& platform, AppState& state);
// Renders the chunk preview in the colours "Take Colors from attributes"
// chooses and copies it onto the left half of the canvas.
void redrawChunkCanvas(Platform& platform, AppState& state);
// Converts the screen into the chunk while "Autoconvert from picture" is
// ticked, with the overflow rule of the selected radio; else does nothing.
void autoconvertChunk(Platform& platform, AppState& state);

// After a screen was loaded: screen preview, conversion, chunk preview.
void showLoadedScreen(Platform& platform, AppState& state);
// After the screen was edited: conversion, chunk preview, screen preview.
void showEditedScreen(Platform& platform, AppState& state);

}  // namespace blokaro
