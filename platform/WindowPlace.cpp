#include "WindowPlace.h"

#include <QScreen>
#include <QWidget>

void CentreWindow(QWidget* window, QWidget* owner)
{
    if (owner) owner = owner->window();
    QScreen* screen = owner ? owner->screen() : window->screen();
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry() : screen->availableGeometry();
    // Before the window manager has framed the window its frame is not known: then only the window counts.
    const QSize frame = window->frameGeometry().size().expandedTo(window->size());
    QPoint at = area.center() - QPoint(frame.width() / 2, frame.height() / 2);
    const QRect work = screen->availableGeometry();
    at.setX(qBound(work.left(), at.x(), qMax(work.left(), work.right() - frame.width())));
    at.setY(qBound(work.top(), at.y(), qMax(work.top(), work.bottom() - frame.height())));
    window->move(at);
}
