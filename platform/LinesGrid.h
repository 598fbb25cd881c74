#pragma once
// An editable grid over an in-memory array of text cells. The array has a fixed number of rows unless the
// grid lets the operator add rows (an empty new-row line below the last row: a value entered there appends a
// row) and delete them (Ctrl+Delete on the current row, or Delete after a click on the row's header).
// Every typed or picked value passes a check before it is accepted; a column may offer a drop-down of
// choices and may have its shown text computed from its value.
//
// Keys: typing starts editing the current cell. Tab and Enter commit the cell and move to the next tab stop
// (to the right, then the next row's first); Shift+Tab goes back to the previous editable cell. A refused value
// keeps the cell current with its editor open. Enter never leaves the grid (so it never presses a dialog's
// default button); Tab leaves it from the last stop, or from a row whose first cell is empty (no more lines).
#include <QColor>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>

class LinesGridModel;
class LinesGridDelegate;
class QKeyEvent;

class LinesGrid : public QTableView {
    Q_OBJECT
public:
    explicit LinesGrid(QWidget* parent = nullptr);

    // Sizes the array (rows x arrayColumns, all cells empty); the first shownColumns columns are shown.
    void setShape(int rows, int arrayColumns, int shownColumns);
    int rows() const;
    int arrayColumns() const;
    // Gives the array this many rows: rows below are dropped, new rows are empty, the others kept.
    void setRows(int rows);

    // Whether the operator may append rows (the new-row line) and delete rows.
    void setAllowAddNew(bool on);
    bool allowAddNew() const { return mAllowAddNew; }
    void setAllowDelete(bool on) { mAllowDelete = on; }
    bool allowDelete() const { return mAllowDelete; }
    // Deletes a row of the array as the operator does (only when deleting is allowed); rowDeleted follows.
    bool deleteRow(int row);

    void setColumn(int col, const QString& heading, bool editable, int width = -1);
    // Whether Tab and Enter stop at an editable column (they do unless switched off).
    void setTabStop(int col, bool on);
    // Makes a cell the current one without opening its editor.
    void setCurrentCell(int row, int col);
    QString heading(int col) const;
    void setColumnBackground(int col, const QColor& color);
    void setColumnAlignment(int col, Qt::Alignment alignment);
    // Marked columns show formatText(col, value) in place of the value.
    void setCustomDisplay(int col, bool on);

    // The array. Program writes pass no check.
    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);
    QStringList rowCells(int row) const;
    void clearCells();

    // A drop-down of choices for a column: each choice is a row of texts under the headings; picking one
    // enters its first text into the cell. The cell also takes typed text.
    void setDropDown(int col, const QStringList& headings, const QVector<QStringList>& choices);
    const QVector<QStringList>& dropDownChoices() const { return mChoices; }

    // Enters text into a cell as the operator does (typed or picked): the check runs first; when it accepts,
    // the cell takes the text and afterColUpdate follows. Returns whether the value was accepted.
    bool enterCell(int row, int col, const QString& text);

    // The check before a value is accepted: false refuses it (the cell keeps its value and stays current).
    // The check may change other cells of the row.
    std::function<bool(int row, int col, const QString& text)> beforeColUpdate;
    // Shown text of a marked column.
    std::function<QString(int col, const QString& value)> formatText;

signals:
    void afterColUpdate(int row, int col);
    // A row was deleted by the operator (its cells are gone; the rows below moved up).
    void rowDeleted(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class LinesGridModel;
    friend class LinesGridDelegate;
    enum class Move { Enter, Tab, Backtab };
    void adoptEditor(QWidget* editor, const QModelIndex& index);
    // Tab, Shift+Tab or Enter pressed in an open editor: true when the key was taken.
    bool editorKey(QWidget* editor, QKeyEvent* key);
    void moveFrom(const QModelIndex& from, Move how);
    QModelIndex nextStop(const QModelIndex& from, bool forward) const;
    bool isStop(int col, bool forward) const;
    void returnToRefused();

    QWidget* mEditor = nullptr;
    QPersistentModelIndex mEditorIndex;   // the cell mEditor edits (the current cell may have moved since)
    bool mKeyCommit = false;        // a key's commit runs: it handles a refusal itself
    bool mRefused = false;          // the last entered value was refused
    int mRefusedRow = -1, mRefusedCol = -1;
    bool mReturnQueued = false;
    LinesGridModel* mModel = nullptr;
    int mDropDownCol = -1;
    QStringList mChoiceHeadings;
    QVector<QStringList> mChoices;
    bool mAllowAddNew = false;
    bool mAllowDelete = false;
    int mPickedRow = -1;   // the row whose header was clicked last
};
