#pragma once
// The controls' labels must be readable whole inside their fixed boxes, which
// are narrow for the toolkit's usual font: they get a small, slightly
// condensed DejaVu Sans instead.
#include <QFont>

class QAbstractButton;

namespace blokaro {

inline constexpr int LargestControlFontPixels = 10;
inline constexpr int SmallestControlFontPixels = 7;

QFont controlFont(int pixelSize);

// Whether indicator, spacing and the whole label fit the button's box.
bool labelFits(const QAbstractButton& button);

}  // namespace blokaro
