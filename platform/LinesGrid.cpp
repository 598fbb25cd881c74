#include "LinesGrid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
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

    // The array's rows, and the empty new-row line below them when the operator may add rows.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : cells.size() + (mGrid->mAllowAddNew ? 1 : 0);
    }
    bool isNewRow(int row) const { return row == cells.size(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown; }

    QVariant data(const QModelIndex& idx, int role) const override
    {
        if (!idx.isValid()) return {};
        if (isNewRow(idx.row())) {
            if (role == Qt::BackgroundRole) return data(index(0, idx.column()), role);
            if (role == Qt::TextAlignmentRole) return int(columns[idx.column()].alignment);
            return {};
        }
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
        return isNewRow(section) ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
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
        if (isNewRow(idx.row())) {
            // A value typed into the new-row line appends a row; a refused value takes it away again.
            const QString text = value.toString();
            if (text.isEmpty()) return false;
            const int row = cells.size();
            appendRow();
            if (mGrid->enterCell(row, idx.column(), text)) return true;
            removeRowAt(row);
            return false;
        }
        return mGrid->enterCell(idx.row(), idx.column(), value.toString());
    }

    void appendRow()
    {
        const int row = cells.size();
        beginInsertRows({}, row, row);
        cells.push_back(QStringList(QVector<QString>(arrayColumns)));
        endInsertRows();
    }
    void removeRowAt(int row)
    {
        beginRemoveRows({}, row, row);
        cells.removeAt(row);
        endRemoveRows();
    }
    void resize(int rows)
    {
        beginResetModel();
        cells.resize(qMax(0, rows), QStringList(QVector<QString>(arrayColumns)));
        endResetModel();
    }
    void newRowLineChanged()
    {
        beginResetModel();
        endResetModel();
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
    // A click on a row header picks the row (for Delete) and makes it current.
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        setCurrentIndex(mModel->index(row, qMax(0, currentIndex().column())));
        mPickedRow = row < rows() ? row : -1;
    });
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
}

void LinesGrid::setShape(int rows, int arrayColumns, int shownColumns)
{
    mModel->reset(rows, arrayColumns, qMin(shownColumns, arrayColumns));
}

int LinesGrid::rows() const { return mModel->cells.size(); }

void LinesGrid::setRows(int rows) { mModel->resize(rows); }

void LinesGrid::setAllowAddNew(bool on)
{
    if (mAllowAddNew == on) return;
    mAllowAddNew = on;
    mModel->newRowLineChanged();
}

bool LinesGrid::deleteRow(int row)
{
    if (!mAllowDelete || row < 0 || row >= rows()) return false;
    if (state() == QAbstractItemView::EditingState) closePersistentEditor(currentIndex());
    const int col = qMax(0, currentIndex().column());
    mModel->removeRowAt(row);
    emit rowDeleted(row);
    const int next = qMin(row, mModel->rowCount() - 1);
    if (next >= 0) setCurrentIndex(mModel->index(next, col));
    return true;
}

void LinesGrid::keyPressEvent(QKeyEvent* event)
{
    if (mAllowDelete && event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        // Rows picked by their row headers go with Delete; the current row with Ctrl+Delete.
        const int row = currentIndex().row();
        const bool picked = row == mPickedRow || (event->modifiers() & Qt::ControlModifier);
        if (picked && row >= 0 && row < rows()) {
            mPickedRow = -1;
            deleteRow(row);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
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
