// The table a grid shows its rows in, and the footer row under it (DataGridView.h).
#include "DataGridView.h"
#include "DataGrid.h"
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

DataGridView::DataGridView(QWidget* parent) : QTableView(parent) {}

void DataGridView::paintEvent(QPaintEvent* e)
{
    // The table paints its own rows first; the extra rules are drawn on top, only when emptyRows
    // is set and the grid lines are shown.
    QTableView::paintEvent(e);
    if (!emptyRows || !showGrid()) return;
    QHeaderView* vh = verticalHeader();
    QHeaderView* hh = horizontalHeader();
    const int rh = vh->defaultSectionSize();
    // Rules are spaced by the default row height; a size of zero or less would make the last loop
    // never advance.
    if (rh <= 0) return;
    const int rows = model() ? model()->rowCount() : 0;
    // top is the bottom edge of the last row in viewport coordinates, or 0 with no rows; once that
    // lies below the viewport there is nothing left to rule.
    const int top = rows > 0 ? vh->sectionViewportPosition(rows - 1) + vh->sectionSize(rows - 1) : 0;
    const int h = viewport()->height();
    if (top >= h) return;
    // The pen the table draws its grid with.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter p(viewport());
    p.setPen(QPen(color, 1, gridStyle()));
    int right = 0;
    for (int v = 0; v < hh->count(); ++v) {
        const int col = hh->logicalIndex(v);
        if (hh->isSectionHidden(col)) continue;
        // Each visible column, in visual order, gets a vertical rule on its last pixel; right
        // keeps the rightmost, so the horizontal rules stop at the last column.
        const int x = hh->sectionViewportPosition(col) + hh->sectionSize(col) - 1;
        right = qMax(right, x);
        p.drawLine(x, top, x, h);
    }
    // Like the table's own rules, each falls on a row's last pixel: top 100 and rh 24 give rules
    // at 123, 147, 171 and so on.
    for (int y = top + rh - 1; y < h; y += rh) p.drawLine(0, y, right, y);
}

DataGridFooter::DataGridFooter(DataGrid* grid, QTableView* view) : QWidget(grid), mGrid(grid), mView(view) {}

int DataGridFooter::offset() const
{
    // The horizontal gap between the footer's left edge and the table viewport's, both mapped into
    // the grid; adding it to the heading's section positions puts each footer cell under its
    // column.
    return mView->viewport()->mapTo(mGrid, QPoint(0, 0)).x() - mapTo(mGrid, QPoint(0, 0)).x();
}

QRect DataGridFooter::cellRect(int col) const
{
    QHeaderView* hh = mView->horizontalHeader();
    // An empty rectangle makes paintEvent skip the cell: footer hidden, index out of range, or
    // column hidden.
    if (!isVisible() || col < 0 || col >= hh->count() || hh->isSectionHidden(col)) return {};
    return QRect(offset() + hh->sectionViewportPosition(col), 0, hh->sectionSize(col), height());
}

void DataGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int left = offset();
    // Clipped to the viewport's width, so cells scrolled partly out of the table are cut at the
    // same edge as the table's own.
    p.setClipRect(QRect(left, 0, mView->viewport()->width(), height()));
    QFont f = mGrid->font();
    f.setBold(true);
    p.setFont(f);
    QStyleOption option;
    option.initFrom(mView);
    const QRgb gc = QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, mView));
    for (int col = 0; col < mGrid->columnCount(); ++col) {
        QRect r = cellRect(col);
        if (r.isEmpty()) continue;
        p.fillRect(r, palette().color(QPalette::ToolTipBase));
        p.setPen(QColor::fromRgba(gc));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ToolTipText));
        p.drawText(r.adjusted(kTextInset, 0, -kTextInset, 0), int(mGrid->column(col).alignment | Qt::AlignVCenter),
                   mGrid->footerText(col));
    }
}
