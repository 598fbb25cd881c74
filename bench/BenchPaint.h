#pragma once
// Draws the visible part of a list (row styles included) as the screen would, into a picture kept from one run
// to the next as a window keeps its surface. (A repaint() of a window the offscreen platform never exposed draws
// nothing, and grab() would time filling a new picture each run besides.)
#include <QImage>
#include <QWidget>

namespace BenchPaint {

inline void visible(QWidget* viewport)
{
    static QImage surface;
    if (surface.size() != viewport->size()) surface = QImage(viewport->size(), QImage::Format_RGB32);
    viewport->render(&surface);
}

}  // namespace BenchPaint
