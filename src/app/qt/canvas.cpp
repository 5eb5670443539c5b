/*
 * Keeps the picture in an off-screen RGB image that drawPreview changes and paintEvent copies to
 * the widget, so a repaint needs nothing from the callers. The drag and drop handlers share one
 * check that takes file URLs as copies, and a drop that passes it goes out as filesDropped. Wheel
 * turns gather in wheelTurn_ until they make whole steps.
 */
#include "app/qt/canvas.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "app/qt/uri_list.h"

namespace blokaro {

namespace {

// Files are only ever copied from the desktop, never moved or linked.
bool offerCopy(QDropEvent* event) {
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    // Set before accepting, since accept() alone would confirm the action the source proposed,
    // which may be a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

Canvas::Canvas(QWidget* parent) : QWidget(parent), image_(Width, Height, QImage::Format_RGB888) {
    image_.fill(Qt::white);
    setFixedSize(Width, Height);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the image covers every pixel
}

void Canvas::drawPreview(int x, const PreviewImage& preview) {
    // Clips sideways: at x = -10, left is 0 and copying starts at preview column 10. Rows are not
    // clipped, so a preview must not be taller than the canvas.
    const int left = std::max(x, 0);
    const int right = std::min(x + PreviewImage::Width, Width);
    if (left >= right) return;
    const auto bytes = static_cast<std::size_t>(right - left) * 3;
    for (int y = 0; y < PreviewImage::Height; ++y) {
        std::memcpy(image_.scanLine(y) + static_cast<std::size_t>(left) * 3,
                    preview.row(y) + static_cast<std::size_t>(left - x) * 3, bytes);
    }
    update(QRect(left, 0, right - left, PreviewImage::Height));
}

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void Canvas::dragEnterEvent(QDragEnterEvent* event) { offerCopy(event); }

void Canvas::dragMoveEvent(QDragMoveEvent* event) { offerCopy(event); }

void Canvas::dropEvent(QDropEvent* event) {
    if (!offerCopy(event)) return;
    const std::string names = droppedFileNames(*event->mimeData());
    if (!names.empty()) emit filesDropped(names);
}

}  // namespace blokaro

namespace blokaro {

// One step a notch (15 degrees, 120 eighths); a fine-grained wheel or touch
// pad adds up its small turns to whole notches.
void Canvas::wheelEvent(QWheelEvent* event) {
    constexpr int Notch = 120;
    wheelTurn_ += event->angleDelta().y();
    event->accept();
    // Turns of -50, -50 and -50 add up to -150: one step forward, with -30 kept for the next
    // event.
    while (wheelTurn_ <= -Notch) {
        wheelTurn_ += Notch;
        emit frameStepped(1);
    }
    while (wheelTurn_ >= Notch) {
        wheelTurn_ -= Notch;
        emit frameStepped(-1);
    }
}

}  // namespace blokaro
