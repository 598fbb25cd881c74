#pragma once
// The base of every list window: one query shown in the grid dbgMain, and the operations that the main
// window's dispatcher calls by name (AddNew, EditData, ... FinishToday). Every operation is a virtual slot
// that does nothing here; a window overrides those it offers.
//
// The query is curShortSQL + curFilterSQL + curGroupSQL + curSortSQL (Sql values: texts with their bound
// values); curGroupSQL is empty except in windows that sum their rows.
// A window gives its column table (caption, field, width, alignment and the ORDER BY expression of a
// heading click: sort columns come only from this table), sets its query parts in SetQueryParts() and may
// fill a footer (ShowTotal) and colour rows (dbgMain_FetchRowStyle).
//
// Lifecycle: the object lives for the whole run. Each opening (the first show after a close) runs Form_Load;
// every activation of its MDI sub-window runs Form_Activate (SetToolBar with the window's name); unless the
// window stays open (the sales ledger, the period report) it closes itself when another child window becomes
// active.
#include "Connection.h"
#include "CommandState.h"
#include "Sql.h"
#include "platform/DataGrid.h"
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMdiSubWindow;
class RecordSetModel;

// The look every list grid shares: read-only, 宋体 9 pt, rows 260 twips, whole-row highlight in light green
// with the button-text colour (the sales ledger's two colours, kept here so no window has to be loaded to
// read them), a caption bar, a bold footer on the tool-tip background.
namespace ListGridStyle {
QColor highlightBackground();   // RGB 198, 225, 176
QColor highlightText();         // the system's button-text colour
QFont font();
constexpr int RowHeightTwips = 260;
// Lays out the grid in the shared style: clears its columns, sets the caption and the heading lines, and
// switches the footer row on or off. The caller adds its columns afterwards.
void apply(DataGrid* grid, const QString& caption, int headingLines, bool footer);
}  // namespace ListGridStyle

class ListWindow : public QWidget {
    Q_OBJECT
public:
    struct Column {
        QString field;              // the record-set field shown
        QString caption;
        int width = 1000;           // twips
        Qt::Alignment alignment = Qt::AlignLeft;
        QString sortField;          // ORDER BY expression of a heading click; empty: the column does not sort
        bool hidden = false;        // laid out (its value readable, as the key of column 0) but not shown
        // The text shown and printed for a cell, given its value; unset: the value as stored.
        std::function<QString(const QVariant& value)> displayText;
        // The colour of a cell's text, given its value; unset or invalid: the row's.
        std::function<QColor(const QVariant& value)> textColor;
    };

    // windowName is the object name and the name given to SetToolBar; title the window caption.
    ListWindow(const QString& windowName, const QString& title, QWidget* parent = nullptr);
    ~ListWindow() override;

    DataGrid* dbgMain = nullptr;

    Sql curShortSQL;
    Sql curFilterSQL;
    Sql curGroupSQL;
    Sql curSortSQL;
    Sql curFullSQL;                 // the statement the last refresh opened
    int curSortDirection = 0;       // 1 after an ascending heading sort, 0 after a descending one
    int curBookmark = -1;           // the grid's current row, kept across a refresh
    RecordSetPtr curRecordSet;
    RecordSetPtr rsClone;           // same rows as curRecordSet, moved to read a row without moving the grid

    const std::vector<Column>& columns() const { return mColumns; }
    // The key of the current row: column 0's text; empty when no row is current.
    QString currentID() const;
    // Moves rsClone to the grid's current row (false when there is none).
    bool moveCloneToCurrent();
    // Moves rsClone to a grid bookmark (false when the row does not exist).
    bool moveCloneTo(int bookmark);
    // Whether the window is open (loaded and not closed since).
    bool isLoaded() const { return mLoaded; }
    // Whether it stays open when another child window becomes active.
    bool staysOpen() const { return mStaysOpen; }
    // The MDI sub-window that holds it, or nullptr.
    QMdiSubWindow* subWindow() const;

public slots:
    // The opening steps: lay out the grid, set the query parts, and open the query unless AutoDataRefresh
    // is not "1" (windows that always load skip that test). Runs by itself on the first show after a close.
    virtual void Form_Load();
    // SetToolBar with the window's name.
    virtual void Form_Activate();

    // The ListWindow operations. Here: nothing, except DataRefresh and the two grid prints.
    virtual void AddNew() {}
    virtual void EditData() {}
    virtual void DeleteData() {}
    virtual void DeleteAll() {}
    virtual void DataRefresh();
    virtual void ShowFilter() {}
    virtual void PrintPreview();
    virtual void PrintReport();
    virtual void PrintSale() {}
    virtual void InMoney() {}
    virtual void InAllMoney() {}
    virtual void OutMoney() {}
    virtual void OutAllMoney() {}
    virtual void OutAmount() {}
    virtual void OutAllAmount() {}
    virtual void InAmount() {}
    virtual void InAllAmount() {}
    virtual void InContainer() {}
    virtual void InAllContainer() {}
    virtual void OutContainer() {}
    virtual void OutAllContainer() {}
    virtual void FinishToday() {}

    // Grid events.
    virtual void dbgMain_HeadClick(int col);
    virtual void dbgMain_DblClick();            // EditData

protected:
    // --- What a window supplies -------------------------------------------------------------------------
    // The columns, set once in the constructor.
    void setColumns(std::vector<Column> columns) { mColumns = std::move(columns); }
    void setGridCaption(const QString& caption) { mGridCaption = caption; }
    void setHeadingLines(int lines) { mHeadingLines = lines; }
    void setFooter(bool on) { mFooter = on; }
    void setStaysOpen(bool on) { mStaysOpen = on; }
    void setLoadsAlways(bool on) { mLoadsAlways = on; }
    // For a window that reads no list of its own: its load marks it open without running a query.
    void markLoaded() { mLoaded = true; }
    // The list title printed centred in the page header ("\t" + title).
    void setPrintTitle(const QString& title) { mPrintTitle = title; }

    // Sets curShortSQL and curSortSQL (and a default curFilterSQL, or curGroupSQL, where the window has one);
    // at each load.
    virtual void SetQueryParts() = 0;
    // Lays out the grid: the shared style and the column table.
    virtual void SetMyDBGrid();
    // Fills the footer after a load or refresh.
    virtual void ShowTotal() {}
    // The style of a row, given its bookmark (rsClone may be moved to it).
    virtual void dbgMain_FetchRowStyle(int bookmark, DataGrid::RowStyle& style);
    // Shows the failure box of a grid print or preview.
    virtual void printFailed(bool preview);

    // --- Helpers ----------------------------------------------------------------------------------------
    // Totals of the given columns over the whole result the list shows: the rows that curShortSQL +
    // curFilterSQL select (all of them when the filter is empty), summed as Currency in one pass over the rows
    // just read, so they always agree with the list and cost no second query. "0" for an empty list.
    QStringList GetColTotals(const std::vector<int>& cols) const;
    // Opens the editor of the list's rows modally (show returns when it has closed): actionType 1 for a new row,
    // 2 for the current row, or the notice "请先选定您要编辑的记录！" when there is none. A new editor object each
    // time, so that its loading does not empty what an earlier opening typed. Afterwards the list is refreshed
    // when AutoDataRefresh is on.
    template <class Editor> void OpenEditor(int actionType, QWidget* parent, void (Editor::*show)())
    {
        long id = 0;
        if (actionType == 2 && !rowToEdit(&id)) return;
        Editor editor(parent);
        editor.mActionType = actionType;
        editor.mCurID = id;
        (editor.*show)();
        refreshAfterEditor();
    }
    // True when the operator holds the right; otherwise shows the refusal and returns false.
    static bool CheckRight(Right right);
    // Shows an information box titled title.
    static void Notice(const QString& text, const QString& title);
    // True when the question (Yes/No, question icon unless given) is answered Yes.
    static bool Ask(const QString& text, const QString& title, int icon = 32 /* MsgBox::Question */);

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // The statement of the query parts, joined in their order.
    Sql fullSQL() const { return curShortSQL + curFilterSQL + curGroupSQL + curSortSQL; }

private:
    bool rowToEdit(long* id) const;
    void refreshAfterEditor();
    void bindRecordSet(RecordSetPtr rs);
    // Reads the rows of the full query with the wait cursor, binds them and shows the footer; false when the
    // query failed.
    bool readRows();
    void printGrid(bool preview);
    void attachToMdiArea();
    void onSubWindowActivated(QMdiSubWindow* w);

    std::vector<Column> mColumns;
    QString mGridCaption;
    QString mPrintTitle;
    int mHeadingLines = 1;
    bool mFooter = false;
    bool mStaysOpen = false;
    bool mLoadsAlways = false;
    bool mLoaded = false;
    RecordSetModel* mModel = nullptr;
    QPointer<QObject> mArea;   // the MDI area whose activations this window follows
};
