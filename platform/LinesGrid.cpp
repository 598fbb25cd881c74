/*
 * Edits a table of text cells kept as rows of strings, with its shown columns over an array that
 * may hold more, an optional empty new-row line, and key handling that moves between editable
 * cells. LinesGridModel holds the cells and per-column settings and routes every edit through
 * LinesGrid::enterCell, where beforeColUpdate may refuse a value. LinesGridDelegate hands each
 * editor it makes to the grid, which takes the editor's Tab, Backtab and Enter keys, commits the
 * value, then either keeps the editor on a refused cell or moves to the next stop. A drop-down
 * column gets DropDownDelegate, whose editable combo box lists rows of choices.
 */
#include "LinesGrid.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

class LinesGridModel : public QAbstractTableModel {
public:
    explicit LinesGridModel(LinesGrid* grid) : QAbstractTableModel(grid), mGrid(grid) {}

    struct ColumnInfo {
        QString heading;
        bool editable = true;
        bool tabStop = true;
        bool custom = false;
        QColor background;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    // The array's rows, and the empty new-row line below them when the operator may add rows.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: an index with a parent has no rows. The extra line appears only while
        // mAllowAddNew is set.
        return parent.isValid() ? 0 : cells.size() + (mGrid->mAllowAddNew ? 1 : 0);
    }
    // The new-row line is the row whose index equals the number of array rows.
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
            // Custom columns show the grid's formatText of the stored text when the grid has one;
            // EditRole always gives the stored text, so an editor edits the raw value.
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
        // Row headings count from 1; the new-row line shows "*".
        return isNewRow(section) ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
    }

    Qt::ItemFlags flags(const QModelIndex& idx) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Editability is per column and holds for the new-row line too.
        if (idx.isValid() && columns[idx.column()].editable) f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& idx, const QVariant& value, int role) override
    {
        if (!idx.isValid() || role != Qt::EditRole) return false;
        if (isNewRow(idx.row())) {
            // A value typed into the new-row line appends a row; a refused value takes it away again.
            const QString text = value.toString();
            // An empty value on the new-row line adds no row.
            if (text.isEmpty()) return false;
            const int row = cells.size();
            appendRow();
            // The row is appended first, as enterCell takes no row outside the array.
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
        // A new row holds arrayColumns empty strings, shown or not, so cell and setCell reach
        // every array column.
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
        // A negative count gives 0 rows; added rows are empty, and a reset covers shrinking as
        // well as growing.
        cells.resize(qMax(0, rows), QStringList(QVector<QString>(arrayColumns)));
        endResetModel();
    }
    void newRowLineChanged()
    {
        beginResetModel();
        // An empty reset makes the view ask rowCount again after the new-row line was switched.
        endResetModel();
    }

    // Repaints every shown column of the row.
    void changed(int row) { emit dataChanged(index(row, 0), index(row, shown - 1)); }
    void reset(int rows, int arrayCols, int shownCols)
    {
        beginResetModel();
        cells = QVector<QStringList>(rows, QStringList(QVector<QString>(arrayCols)));
        arrayColumns = arrayCols;
        shown = shownCols;
        // Existing column settings are kept up to the new count; added columns get the defaults.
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

// Every column's editor: handed to the grid, which takes its Tab and Enter keys. A message box or pop-up
// opening over the editor does not commit or close it (the check that shows the box is running).
class LinesGridDelegate : public QStyledItemDelegate {
public:
    explicit LinesGridDelegate(LinesGrid* grid) : QStyledItemDelegate(grid), mGrid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = makeEditor(parent, option, index);
        // Every editor is reported to the grid before the view gets it, so the grid tracks it and
        // can filter its keys.
        if (editor) mGrid->adoptEditor(editor, index);
        return editor;
    }

protected:
    virtual QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(watched);
        // A key the grid handled is consumed, so the base delegate neither commits nor closes the
        // editor for it.
        if (editor && event->type() == QEvent::KeyPress && mGrid->editorKey(editor, static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost to another window or a pop-up passes through unhandled: the delegate then
            // neither commits nor closes the editor.
            if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return false;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

    LinesGrid* mGrid;
};

namespace {
// The drop-down column's editor: an editable combo box whose list shows every column of the choices.
class DropDownDelegate : public LinesGridDelegate {
public:
    DropDownDelegate(LinesGrid* grid) : LinesGridDelegate(grid) {}

protected:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dbdProduct"));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        const QVector<QStringList>& choices = mGrid->dropDownChoices();
        // The column count comes from the first choice row; shorter rows leave empty cells, longer
        // ones are cut: {{"A","x"},{"B"}} gives 2 columns with B's second cell empty.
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
        // The edit text, and so the committed value, comes from the first column of the chosen
        // row.
        combo->setModelColumn(0);
        view->resizeColumnsToContents();
        view->setMinimumWidth(360);
        return combo;
    }

    // Only its own combo box is filled or read as one; any other editor is a plain cell's.
    void setEditorData(QWidget* editor, const QModelIndex& idx) const override
    {
        // The combo shows the stored text, not the formatted display text.
        if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setEditText(idx.data(Qt::EditRole).toString());
        else LinesGridDelegate::setEditorData(editor, idx);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& idx) const override
    {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo) return LinesGridDelegate::setModelData(editor, model, idx);
        const QString text = combo->currentText();
        // setData runs only for a changed text, so leaving a cell unchanged does not consult
        // beforeColUpdate.
        if (text != idx.data(Qt::EditRole).toString()) model->setData(idx, text, Qt::EditRole);
    }

public:
    QStringList headings;
};
}  // namespace

LinesGrid::LinesGrid(QWidget* parent) : QTableView(parent), mModel(new LinesGridModel(this))
{
    setModel(mModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No editor opens by merely becoming current: the form can place the current cell while another box has
    // the focus. Typing, F2, a double click or a click on the current cell open it.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The view does not move on Tab; editorKey and focusNextPrevChild move between cells instead.
    setTabKeyNavigation(false);
    setItemDelegate(new LinesGridDelegate(this));
    // A click on a row header picks the row (for Delete) and makes it current.
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        setCurrentIndex(mModel->index(row, qMax(0, currentIndex().column())));
        // Only an array row counts as picked; the new-row line's heading picks nothing.
        mPickedRow = row < rows() ? row : -1;
    });
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
}

void LinesGrid::setShape(int rows, int arrayColumns, int shownColumns)
{
    // Shown columns are capped at the array's: setShape(5, 4, 6) shows 4. All cells start empty.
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
    // After the removal the same index holds the following row, cut to the last row: deleting row
    // 2 of 3 without a new-row line makes row 1 current; with no rows left nothing is made
    // current.
    const int next = qMin(row, mModel->rowCount() - 1);
    if (next >= 0) setCurrentIndex(mModel->index(next, col));
    return true;
}

int LinesGrid::arrayColumns() const { return mModel->arrayColumns; }

void LinesGrid::setColumn(int col, const QString& heading, bool editable, int width)
{
    if (col < 0 || col >= mModel->columns.size()) return;
    mModel->columns[col].heading = heading;
    mModel->columns[col].editable = editable;
    // A width of 0 or less keeps the column's current width.
    emit mModel->headerDataChanged(Qt::Horizontal, col, col);
    if (width > 0) setColumnWidth(col, width);
}

void LinesGrid::setTabStop(int col, bool on)
{
    if (col >= 0 && col < mModel->columns.size()) mModel->columns[col].tabStop = on;
}

void LinesGrid::setCurrentCell(int row, int col)
{
    const QModelIndex idx = mModel->index(row, col);
    if (idx.isValid()) setCurrentIndex(idx);
}

QString LinesGrid::heading(int col) const
{
    return (col >= 0 && col < mModel->columns.size()) ? mModel->columns[col].heading : QString();
}

void LinesGrid::setColumnBackground(int col, const QColor& color)
{
    // Stored only; no signal is emitted for it.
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
    // Any array column can be read, shown or not.
    if (row < 0 || row >= rows() || col < 0 || col >= arrayColumns()) return {};
    return mModel->cells[row][col];
}

void LinesGrid::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= rows() || col < 0 || col >= arrayColumns()) return;
    // Neither beforeColUpdate nor afterColUpdate runs for a value set here.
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
    // One dataChanged covers every row and shown column.
    if (rows() > 0) emit mModel->dataChanged(mModel->index(0, 0), mModel->index(rows() - 1, mModel->shown - 1));
}

void LinesGrid::setDropDown(int col, const QStringList& headings, const QVector<QStringList>& choices)
{
    mChoiceHeadings = headings;
    mChoices = choices;
    // A new delegate is made only when the drop-down moves to another column; otherwise the
    // existing one gets the new headings. The choices are always replaced and read when an editor
    // opens.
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
    mRefused = false;
    // Without beforeColUpdate every value is accepted.
    if (beforeColUpdate && !beforeColUpdate(row, col, text)) {
        // Refused: the cell keeps its value and stays the current one, its editor open. A key's commit puts
        // the editor back itself; a commit because the operator clicked elsewhere returns once that click is
        // done with.
        mRefused = true;
        mRefusedRow = row;
        mRefusedCol = col;
        // The return is queued only for a commit not made by a key, in a shown column, and at most
        // once until it runs; singleShot with 0 runs it after the current event is done.
        if (!mKeyCommit && col < mModel->shown && !mReturnQueued) {
            mReturnQueued = true;
            QTimer::singleShot(0, this, &LinesGrid::returnToRefused);
        }
        return false;
    }
    // An accepted value is stored, its row repainted, and afterColUpdate emitted after the store.
    mModel->cells[row][col] = text;
    mModel->changed(row);
    emit afterColUpdate(row, col);
    return true;
}

void LinesGrid::returnToRefused()
{
    mReturnQueued = false;
    const QModelIndex idx = mModel->index(mRefusedRow, mRefusedCol);
    // By then the cell may be gone or the grid hidden, and nothing is done.
    if (!idx.isValid() || !isVisible()) return;
    setCurrentIndex(idx);
    setFocus(Qt::OtherFocusReason);
    edit(idx);
}

void LinesGrid::adoptEditor(QWidget* editor, const QModelIndex& index)
{
    mEditor = editor;
    mEditorIndex = index;
    // An editable combo box types into its line edit, which sees the keys before the combo box does.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        if (QLineEdit* line = combo->lineEdit()) line->installEventFilter(this);
    // Tracking is cleared only while this editor is still the tracked one, since a later editor
    // may have taken its place.
    connect(editor, &QObject::destroyed, this, [this, editor] {
        if (mEditor != editor) return;
        mEditor = nullptr;
        mEditorIndex = QPersistentModelIndex();
    });
}

bool LinesGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reaching a child of the tracked editor, such as a combo's line edit, are handled as the
    // editor's own.
    if (event->type() == QEvent::KeyPress && mEditor && watched != mEditor && watched->parent() == mEditor
        && editorKey(mEditor, static_cast<QKeyEvent*>(event)))
        return true;
    return QTableView::eventFilter(watched, event);
}

bool LinesGrid::editorKey(QWidget* editor, QKeyEvent* key)
{
    // Shift and the keypad flag are ignored here; any Ctrl, Alt or Meta leaves the key to the
    // editor. Shift with Tab counts as Backtab below.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) return false;
    Move how;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) how = Move::Enter;
    else if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        how = Move::Backtab;
    else if (key->key() == Qt::Key_Tab) how = Move::Tab;
    else return false;
    // With the list open, Enter is left to the list to pick its row; Tab closes the list and goes
    // on.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()->isVisible()) {
        if (how == Move::Enter) return false;   // the open list takes its choice first
        combo->hidePopup();
    }

    // The editor's own cell: the program may have moved the current cell while the editor stayed open.
    const QModelIndex from = editor == mEditor && mEditorIndex.isValid() ? QModelIndex(mEditorIndex) : currentIndex();
    // mKeyCommit stays set during the commit, so a refusal in enterCell does not also queue
    // returnToRefused.
    mKeyCommit = true;
    mRefused = false;
    // The commit reaches enterCell through the delegate's setModelData and the model's setData,
    // which sets mRefused on a refusal.
    commitData(editor);
    mKeyCommit = false;
    if (mRefused) {
        // The editor stays, showing the cell's kept value, all of it selected for the next try, and its cell is
        // the current one again.
        if (currentIndex() != from) setCurrentIndex(from);
        if (QAbstractItemDelegate* d = itemDelegateForIndex(from)) d->setEditorData(editor, from);
        QWidget* typing = editor->focusProxy() ? editor->focusProxy() : editor;
        if (auto* line = qobject_cast<QLineEdit*>(typing)) line->selectAll();
        typing->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // An accepted value closes the editor with no hint; the grid makes the move itself.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    moveFrom(from, how);
    return true;
}

bool LinesGrid::isStop(int col, bool forward) const
{
    if (col < 0 || col >= mModel->shown) return false;
    const auto& c = mModel->columns[col];
    // Forward moves stop at editable columns that are tab stops; backward moves at every editable
    // column.
    return c.editable && (c.tabStop || !forward);
}

QModelIndex LinesGrid::nextStop(const QModelIndex& from, bool forward) const
{
    const int cols = mModel->shown;
    // Cells are numbered row * cols + column and scanned across rows: with 4 columns, cell (1, 3)
    // is 7 and the next forward is 8, cell (2, 0). An invalid start begins just before the first
    // or after the last cell; the new-row line is never a stop.
    int pos = from.isValid() ? from.row() * cols + from.column() : (forward ? -1 : rows() * cols);
    for (pos += forward ? 1 : -1; pos >= 0 && pos < rows() * cols; pos += forward ? 1 : -1)
        if (isStop(pos % cols, forward)) return mModel->index(pos / cols, pos % cols);
    return QModelIndex();
}

void LinesGrid::moveFrom(const QModelIndex& from, Move how)
{
    // A row without its first cell is no line: Tab from there goes on to the controls after the grid, and
    // Enter stays.
    const bool emptyLine = from.isValid() && from.column() == 0 && cell(from.row(), 0).trimmed().isEmpty();
    // An empty first cell ends the line: Tab and Enter find no target there, Backtab still moves
    // back.
    const QModelIndex to = how != Move::Backtab && emptyLine ? QModelIndex() : nextStop(from, how != Move::Backtab);
    if (!to.isValid()) {
        // Without a target, Tab and Backtab leave the grid through QWidget's own focus chain, past
        // this class's override; Enter keeps the cell current.
        if (how != Move::Enter) QWidget::focusNextPrevChild(how == Move::Tab);
        else if (from.isValid()) setCurrentIndex(from);
        return;
    }
    setCurrentIndex(to);
    // The editor opens at once on the cell moved to.
    edit(to);
}

void LinesGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter belongs to the grid, not to the dialog's default button.
        moveFrom(currentIndex(), Move::Enter);
        event->accept();
        return;
    }
    // Only outside editing, so Delete inside an editor stays with the editor.
    if (mAllowDelete && event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        // Rows picked by their row headers go with Delete; the current row with Ctrl+Delete.
        const int row = currentIndex().row();
        const bool picked = row == mPickedRow || (event->modifiers() & Qt::ControlModifier);
        if (picked && row >= 0 && row < rows()) {
            // The pick is cleared, so a further Delete needs a new pick or Ctrl.
            mPickedRow = -1;
            deleteRow(row);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool LinesGrid::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab while the grid itself has the focus move between its cells.
    if (hasFocus() && rows() > 0) {
        moveFrom(currentIndex(), next ? Move::Tab : Move::Backtab);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
