#include "app/qt/control_font.h"

#include <QAbstractButton>
#include <QFontMetrics>

namespace blokaro {

QFont controlFont(int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    // Uses the condensed face where installed; otherwise the toolkit narrows the regular one.
    font.setStretch(QFont::SemiCondensed);
    return font;
}

bool labelFits(const QAbstractButton& button) {
    return button.sizeHint().width() <= button.width() && QFontMetrics(button.font()).height() <= button.height();
}

}  // namespace blokaro
