// The table a grid shows its rows in (DataGridView.h), with the style it draws them in, and the footer row.
#include "DataGridView.h"
#include "DataGrid.h"
#include "DataGridModel.h"
#include <QCoreApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>

namespace {

// The application's style, except that the panel of a row that is neither selected nor alternate is not
// drawn: the table view asks for it under every cell it paints, and the styles that leave it empty (the
// common one's way) work out their colours on every call all the same.
class RowPanelStyle : public QProxyStyle {
public:
    static RowPanelStyle* shared()
    {
        static RowPanelStyle* style = [] {
            auto* s = new RowPanelStyle;
            s->setParent(QCoreApplication::instance());   // goes with the application
            const QString base = s->baseStyle()->name();
            s->mSkipsEmptyRows = base.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
                                 base.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
            return s;
        }();
        return style;
    }

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* option, QPainter* p, const QWidget* w) const override
    {
        if (pe == PE_PanelItemViewRow && mSkipsEmptyRows) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && !(item->state & State_Selected) && !(item->features & QStyleOptionViewItem::Alternate)) return;
        }
        QProxyStyle::drawPrimitive(pe, option, p, w);
    }

private:
    bool mSkipsEmptyRows = false;
};

}  // namespace

DataGridView::DataGridView(QWidget* parent) : QTableView(parent)
{
    setGridStyle(Qt::NoPen);
    setStyle(RowPanelStyle::shared());
}

// The lines under each row and right of each column within the painted region, as the table view draws them for
// a grid without spans, left to right.
template <typename Rule>
void DataGridView::drawGrid(const QRegion& region, Rule rule) const
{
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    if (hh->count() == 0 || vh->count() == 0) return;
    const int lastX = hh->length() - hh->offset() - 1;
    const int lastY = vh->length() - vh->offset() - 1;
    for (QRect area : region) {
        area.setBottom(qMin(area.bottom(), lastY));
        area.setRight(qMin(area.right(), lastX));
        if (!area.isValid()) continue;
        int left = hh->visualIndexAt(area.left());
        int right = hh->visualIndexAt(area.right());
        if (left == -1) left = 0;
        if (right == -1) right = hh->count() - 1;
        int bottom = vh->visualIndexAt(area.bottom());
        if (bottom == -1) bottom = vh->count() - 1;
        const int top = vh->visualIndexAt(area.top());
        if (top == -1 || top > bottom) continue;
        while (bottom > top && vh->isSectionHidden(vh->logicalIndex(bottom))) --bottom;
        for (int v = top; v <= bottom; ++v) {
            const int row = vh->logicalIndex(v);
            if (vh->isSectionHidden(row)) continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            rule(area.left(), y, area.right(), y);
        }
        for (int v = left; v <= right; ++v) {
            const int col = hh->logicalIndex(v);
            if (hh->isSectionHidden(col)) continue;
            const int x = columnViewportPosition(col) + columnWidth(col) - 1;
            rule(x, area.top(), x, area.bottom());
        }
    }
}

void DataGridView::paintEvent(QPaintEvent* e)
{
    if (gridModel) gridModel->clearCache();
    QTableView::paintEvent(e);
    const bool ownLines = showGrid() && gridStyle() == Qt::NoPen;
    if (!ownLines && !emptyRows) return;

    QHeaderView* vh = verticalHeader();
    QHeaderView* hh = horizontalHeader();
    QPainter p(viewport());
    // The colour the table rules its rows with (asked without an option, the style answers white).
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gc = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    auto rule = [&](int x1, int y1, int x2, int y2) { p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), gc); };
    if (ownLines) drawGrid(e->region(), rule);
    if (!emptyRows) return;
    const int rh = vh->defaultSectionSize();
    if (rh <= 0) return;
    const int rows = model() ? model()->rowCount() : 0;
    int y = rows > 0 ? vh->sectionViewportPosition(rows - 1) + vh->sectionSize(rows - 1) : 0;
    const int h = viewport()->height();
    if (y >= h) return;
    int right = 0;
    for (int v = 0; v < hh->count(); ++v) {
        int li = hh->logicalIndex(v);
        if (hh->isSectionHidden(li)) continue;
        int x = hh->sectionViewportPosition(li) + hh->sectionSize(li) - 1;
        right = qMax(right, x);
        rule(x, y, x, h);
    }
    for (int yy = y + rh - 1; yy < h; yy += rh) rule(0, yy, right, yy);
}

DataGridFooter::DataGridFooter(DataGrid* grid, QTableView* view) : QWidget(grid), mGrid(grid), mView(view) {}

int DataGridFooter::offset() const
{
    return mView->viewport()->mapTo(mGrid, QPoint(0, 0)).x() - mapTo(mGrid, QPoint(0, 0)).x();
}

QRect DataGridFooter::cellRect(int col) const
{
    QHeaderView* hh = mView->horizontalHeader();
    if (!isVisible() || col < 0 || col >= hh->count() || hh->isSectionHidden(col)) return {};
    return QRect(offset() + hh->sectionViewportPosition(col), 0, hh->sectionSize(col), height());
}

void DataGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int left = offset();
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
        p.drawText(r.adjusted(3, 0, -3, 0), int(mGrid->column(col).alignment | Qt::AlignVCenter),
                   mGrid->footerText(col));
    }
}
