#pragma once
// How a grid's cells are drawn: as the style draws them, with each text laid out once and kept.
#include <QStyledItemDelegate>

class DataGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
