#pragma once
// How far a screen preview is from the picture it was made from: the mean
// CIE76 distance per pixel, in CIELAB (D65) from linear light.
#include "colour/linear_frame.h"
#include "render/preview_image.h"

namespace blokaro {

struct ColourError {
    double blurred = 0;  // both pictures blurred first, as the eye sees a dither from a distance
    double plain = 0;    // pixel against pixel
};

// The blur is a Gaussian of sigma 1 pixel in linear light, its taps to three
// pixels either side, the nearest edge pixel standing in beyond the border.
ColourError meanColourError(const LinearFrame& source, const PreviewImage& preview);

// The preview's pixels in linear light.
void linearPreview(const PreviewImage& preview, LinearFrame& frame);

}  // namespace blokaro
