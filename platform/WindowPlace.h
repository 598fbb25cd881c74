#pragma once
// Places a window at the centre of its owner window, or of the screen's work area when it has none, frame
// included (the toolkit's own placement leaves room for a title bar above and so sits higher).
class QWidget;

void CentreWindow(QWidget* window, QWidget* owner = nullptr);
