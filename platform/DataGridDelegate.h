#pragma once
// How a grid's cells are drawn: as the style draws them, with each text laid out once and kept, and a cell
// drawn again kept as a picture of its pixels.
#include <QStyledItemDelegate>

class DataGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Cells put down, in every grid so far, from the kept pictures of their pixels (cells drawn before).
    static qint64 cellsDrawnFromPictures();
};
