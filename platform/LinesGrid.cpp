#include "LinesGrid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

class LinesGridModel : public QAbstractTableModel {
public:
    explicit LinesGridModel(LinesGrid* grid) : QAbstractTableModel(grid), mGrid(grid) {}

    struct ColumnInfo {
        QString heading;
        bool editable = true;
        bool custom = false;
        QColor background;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cells.size(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown; }

    QVariant data(const QModelIndex& idx, int role) const override
    {
        if (!idx.isValid()) return {};
        const QString& v = cells[idx.row()][idx.column()];
        const ColumnInfo& c = columns[idx.column()];
        switch (role) {
        case Qt::DisplayRole:
            return (c.custom && mGrid->formatText) ? mGrid->formatText(idx.column(), v) : v;
        case Qt::EditRole: return v;
        case Qt::BackgroundRole: return c.background.isValid() ? QVariant(c.background) : QVariant();
        case Qt::TextAlignmentRole: return int(c.alignment);
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return section < columns.size() ? columns[section].heading : QVariant();
        return section + 1;
    }

    Qt::ItemFlags flags(const QModelIndex& idx) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (idx.isValid() && columns[idx.column()].editable) f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& idx, const QVariant& value, int role) override
    {
        if (!idx.isValid() || role != Qt::EditRole) return false;
        return mGrid->enterCell(idx.row(), idx.column(), value.toString());
    }

    void changed(int row) { emit dataChanged(index(row, 0), index(row, shown - 1)); }
    void reset(int rows, int arrayCols, int shownCols)
    {
        beginResetModel();
        cells = QVector<QStringList>(rows, QStringList(QVector<QString>(arrayCols)));
        arrayColumns = arrayCols;
        shown = shownCols;
        columns.resize(shownCols);
        endResetModel();
    }

    QVector<QStringList> cells;
    QVector<ColumnInfo> columns;
    int arrayColumns = 0;
    int shown = 0;

private:
    LinesGrid* mGrid;
};

namespace {
// The drop-down column's editor: an editable combo box whose list shows every column of the choices.
class DropDownDelegate : public QStyledItemDelegate {
public:
    DropDownDelegate(LinesGrid* grid) : QStyledItemDelegate(grid), mGrid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dbdProduct"));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        const QVector<QStringList>& choices = mGrid->dropDownChoices();
        const int cols = choices.isEmpty() ? 1 : int(choices.first().size());
        auto* model = new QStandardItemModel(int(choices.size()), cols, combo);
        model->setHorizontalHeaderLabels(headings);
        for (int r = 0; r < choices.size(); ++r)
            for (int c = 0; c < cols && c < choices[r].size(); ++c) model->setItem(r, c, new QStandardItem(choices[r][c]));
        auto* view = new QTableView(combo);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        combo->setModel(model);
        combo->setView(view);
        combo->setModelColumn(0);
        view->resizeColumnsToContents();
        view->setMinimumWidth(360);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& idx) const override
    {
        static_cast<QComboBox*>(editor)->setEditText(idx.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& idx) const override
    {
        const QString text = static_cast<QComboBox*>(editor)->currentText();
        if (text != idx.data(Qt::EditRole).toString()) model->setData(idx, text, Qt::EditRole);
    }

    QStringList headings;

private:
    LinesGrid* mGrid;
};
}  // namespace

LinesGrid::LinesGrid(QWidget* parent) : QTableView(parent), mModel(new LinesGridModel(this))
{
    setModel(mModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
}

void LinesGrid::setShape(int rows, int arrayColumns, int shownColumns)
{
    mModel->reset(rows, arrayColumns, qMin(shownColumns, arrayColumns));
}

int LinesGrid::rows() const { return mModel->cells.size(); }
int LinesGrid::arrayColumns() const { return mModel->arrayColumns; }

void LinesGrid::setColumn(int col, const QString& heading, bool editable, int width)
{
    if (col < 0 || col >= mModel->columns.size()) return;
    mModel->columns[col].heading = heading;
    mModel->columns[col].editable = editable;
    emit mModel->headerDataChanged(Qt::Horizontal, col, col);
    if (width > 0) setColumnWidth(col, width);
}

QString LinesGrid::heading(int col) const
{
    return (col >= 0 && col < mModel->columns.size()) ? mModel->columns[col].heading : QString();
}

void LinesGrid::setColumnBackground(int col, const QColor& color)
{
    if (col >= 0 && col < mModel->columns.size()) mModel->columns[col].background = color;
}

void LinesGrid::setColumnAlignment(int col, Qt::Alignment alignment)
{
    if (col >= 0 && col < mModel->columns.size()) mModel->columns[col].alignment = alignment;
}

void LinesGrid::setCustomDisplay(int col, bool on)
{
    if (col >= 0 && col < mModel->columns.size()) mModel->columns[col].custom = on;
}

QString LinesGrid::cell(int row, int col) const
{
    if (row < 0 || row >= rows() || col < 0 || col >= arrayColumns()) return {};
    return mModel->cells[row][col];
}

void LinesGrid::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= rows() || col < 0 || col >= arrayColumns()) return;
    mModel->cells[row][col] = text;
    mModel->changed(row);
}

QStringList LinesGrid::rowCells(int row) const
{
    return (row >= 0 && row < rows()) ? mModel->cells[row] : QStringList();
}

void LinesGrid::clearCells()
{
    for (int r = 0; r < rows(); ++r)
        for (QString& c : mModel->cells[r]) c.clear();
    if (rows() > 0) emit mModel->dataChanged(mModel->index(0, 0), mModel->index(rows() - 1, mModel->shown - 1));
}

void LinesGrid::setDropDown(int col, const QStringList& headings, const QVector<QStringList>& choices)
{
    mChoiceHeadings = headings;
    mChoices = choices;
    if (mDropDownCol != col) {
        auto* delegate = new DropDownDelegate(this);
        delegate->headings = headings;
        setItemDelegateForColumn(col, delegate);
        mDropDownCol = col;
    } else if (auto* d = dynamic_cast<DropDownDelegate*>(itemDelegateForColumn(col))) {
        d->headings = headings;
    }
}

bool LinesGrid::enterCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= rows() || col < 0 || col >= arrayColumns()) return false;
    if (beforeColUpdate && !beforeColUpdate(row, col, text)) {
        // Refused: the cell keeps its value and stays the current one.
        if (col < mModel->shown) setCurrentIndex(mModel->index(row, col));
        return false;
    }
    mModel->cells[row][col] = text;
    mModel->changed(row);
    emit afterColUpdate(row, col);
    return true;
}
