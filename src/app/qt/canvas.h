#pragma once
// The 512 x 192 picture area: the chunk preview on the left half, the screen
// preview on the right, white until each half is first drawn. Files dropped
// on it are reported by name.
#include <QImage>
#include <QWidget>
#include <string>

#include "render/preview_image.h"

namespace blokaro {

class Canvas final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 512;
    static constexpr int Height = 192;

    explicit Canvas(QWidget* parent);

    // Copies the preview with its top-left corner at (x, 0); parts outside are cut off.
    void drawPreview(int x, const PreviewImage& preview);
    const QImage& image() const { return image_; }

signals:
    // The local file names of one drop, joined by line feeds.
    void filesDropped(const std::string& names);
    // The wheel turned over the canvas: +1 towards the user (the next frame), -1 away.
    void frameStepped(int step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage image_;
    int wheelTurn_ = 0;  // eighths of a degree not yet a whole step
};

}  // namespace blokaro
