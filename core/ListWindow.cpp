/*
 * Implements the base of the list windows. The grid dbgMain shows, through a RecordSetModel, the
 * record set of the query that fullSQL() joins from the cur*SQL parts. It also holds the shared
 * grid style, grid printing and the message-box helpers. The first show after a close runs
 * Form_Load: the grid is laid out, the subclass sets its query parts, and the rows are read. Each
 * activation of the window's MDI sub-window runs Form_Activate. DataRefresh and heading clicks
 * re-read the whole query and try to restore the grid's bookmark. curRecordSet and rsClone are
 * always bound together, and the clone is moved to read rows without moving the grid.
 */
#include "ListWindow.h"

#include "PrintSetup.h"
#include "RecordSetModel.h"
#include "mDatabase.h"
#include "platform/BusyCursor.h"
#include "platform/MsgBox.h"
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

// ---------------------------------------------------------------------------------------------------------
// The shared list-grid style

QColor ListGridStyle::highlightBackground() { return QColor(198, 225, 176); }

// Read from the application palette at each call, so grids styled after a palette change take the
// new colour.
QColor ListGridStyle::highlightText() { return QApplication::palette().color(QPalette::ButtonText); }

QFont ListGridStyle::font()
{
    QFont f(QStringLiteral("宋体"));
    // The families are tried in this order, and the first one installed on the system is used for
    // the grid text.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(9);
    return f;
}

void ListGridStyle::apply(DataGrid* grid, const QString& caption, int headingLines, bool footer)
{
    grid->setGridFont(font());
    grid->setRowHeightTwips(RowHeightTwips);
    grid->setHighlightColors(highlightBackground(), highlightText());
    // SetMyDBGrid runs this at every load, so the columns and heading pictures of an earlier
    // layout are removed first and the new column table starts from nothing.
    grid->clearColumns();
    grid->clearHeadingPictures();
    grid->setHeadingLines(headingLines);
    grid->setCaption(caption);
    grid->setFooterVisible(footer);
    grid->clearFooterTexts();
}

// ---------------------------------------------------------------------------------------------------------
// ListWindow

ListWindow::ListWindow(const QString& windowName, const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(windowName);
    setWindowTitle(title);
    dbgMain = new DataGrid(this);
    // SetPrintInfo() without arguments finds the grid of the active child by this object name, so
    // the name must stay "dbgMain".
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    auto* lay = new QVBoxLayout(this);   // the grid fills the client area
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(dbgMain);
    // Parented to the window, so the model is deleted with it.
    mModel = new RecordSetModel(this);
    dbgMain->setModel(mModel);
    // Each row's style goes to the virtual dbgMain_FetchRowStyle, which a subclass overrides to
    // colour rows. The captured this stays valid because the grid is a child widget destroyed with
    // the window.
    dbgMain->setRowStyleCallback([this](int bookmark, DataGrid::RowStyle& style) {
        dbgMain_FetchRowStyle(bookmark, style);
    });
    connect(dbgMain, &DataGrid::HeadClick, this, &ListWindow::dbgMain_HeadClick);
    connect(dbgMain, &DataGrid::DblClick, this, &ListWindow::dbgMain_DblClick);
}

ListWindow::~ListWindow() = default;

QMdiSubWindow* ListWindow::subWindow() const
{
    // Walks up the whole parent chain rather than checking only the direct parent, so the nearest
    // enclosing QMdiSubWindow is found even through intermediate widgets.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
    return nullptr;
}

QString ListWindow::currentID() const
{
    // A negative Bookmark() means no current row. Otherwise the key is column 0's text with blanks
    // trimmed, so " 42 " gives "42".
    return dbgMain->Bookmark() < 0 ? QString() : dbgMain->text(0).trimmed();
}

bool ListWindow::rowToEdit(long* id) const
{
    // toLong fails on an empty or non-numeric key. That covers both "no current row" and a key
    // that is not a number: *id becomes 0, the notice is shown, and false is returned.
    bool ok = false;
    *id = currentID().toLong(&ok);
    if (!ok) Notice(QStringLiteral("请先选定您要编辑的记录！"), QStringLiteral("提示"));
    return ok;
}

void ListWindow::refreshAfterEditor()
{
    // Only when AutoDataRefresh() holds does the list re-read after an editor closes. Otherwise
    // the edits appear at the next manual refresh.
    if (AutoDataRefresh()) DataRefresh();
}

bool ListWindow::moveCloneTo(int bookmark)
{
    // False when no rows are bound (rsClone is null), when the bookmark is negative, or when
    // setAbsolutePosition rejects it as beyond the clone's row count. The bookmark is used as a
    // position in the clone's unfiltered view.
    return rsClone && bookmark >= 0 && rsClone->setAbsolutePosition(bookmark);
}

bool ListWindow::moveCloneToCurrent() { return moveCloneTo(dbgMain->Bookmark()); }

void ListWindow::SetMyDBGrid()
{
    // The style first clears the grid, so the columns below are the only ones afterwards.
    ListGridStyle::apply(dbgMain, mGridCaption, mHeadingLines, mFooter);
    std::vector<DataGrid::Column> columns;
    columns.reserve(mColumns.size());
    for (const Column& c : mColumns) {
        DataGrid::Column gc;
        gc.field = c.field;
        gc.caption = c.caption;
        gc.width = c.width;
        gc.alignment = c.alignment;
        // A hidden column is still added to the grid, just not shown, so its value (for example
        // column 0's key) stays readable.
        gc.visible = !c.hidden;
        gc.displayText = c.displayText;
        gc.textColor = c.textColor;
        columns.push_back(std::move(gc));
    }
    dbgMain->addColumns(columns);
}

void ListWindow::Form_Load()
{
    // Set before anything else, so a show event arriving while the rows are read finds the window
    // loaded and does not start a second Form_Load.
    mLoaded = true;
    // The result of an earlier opening goes first: building the columns would measure its values in vain.
    bindRecordSet(nullptr);
    SetMyDBGrid();
    SetQueryParts();
    // With neither flag the grid is laid out but empty until the operator refreshes.
    if (!mLoadsAlways && !AutoDataRefresh()) return;
    readRows();
}

// The toolbar is chosen by the object name passed to the constructor.
void ListWindow::Form_Activate() { SetToolBar(objectName()); }

void ListWindow::bindRecordSet(RecordSetPtr rs)
{
    // Both record-set pointers are set before the model is bound, so row-style callbacks fired
    // during binding already reach the new rows through rsClone. With nullptr all three references
    // let go of the old result.
    curRecordSet = rs;
    // Clone shares the same row table, so no rows are copied. The clone has its own position and
    // no filter, which is why moveCloneTo can treat a grid bookmark as its position.
    rsClone = rs ? rs->Clone() : nullptr;
    mModel->setRecordSet(rs);   // binding makes the first row current
}

bool ListWindow::readRows()
{
    // Stored before opening, so curFullSQL names the statement tried even when opening it fails.
    curFullSQL = fullSQL();
    // The wait cursor lasts until readRows returns, on either path.
    const BusyCursor busy;
    RecordSetPtr rs = OpenRecordset(curFullSQL);
    if (!rs) return false;
    bindRecordSet(rs);
    // Called after binding, so footer totals (GetColTotals) sum the rows just read.
    ShowTotal();
    return true;
}

void ListWindow::DataRefresh()
{
    // Saved before the release below, because binding nullptr leaves the grid with no current row.
    curBookmark = dbgMain->Bookmark();
    // Let go of the previous result before the new one is read, so two large lists never coexist.
    bindRecordSet(nullptr);
    if (!readRows()) return;   // the grid stays empty and the footer as it was
    if (curBookmark >= 0) dbgMain->setBookmark(curBookmark);   // a row that no longer exists is ignored
}

void ListWindow::dbgMain_HeadClick(int col)
{
    // Clicks outside the column table, or on a column without a sortField, change nothing.
    if (col < 0 || col >= int(mColumns.size()) || mColumns[size_t(col)].sortField.isEmpty()) return;
    // One direction is shared by all columns. The first click on any heading sorts ascending (0
    // becomes 1). A click on another column after that sorts descending, because the flag simply
    // flips.
    curSortDirection = curSortDirection == 0 ? 1 : 0;
    // The whole ORDER BY is replaced, and its text comes only from the column table.
    curSortSQL = Sql(QStringLiteral(" ORDER BY ") + mColumns[size_t(col)].sortField +
                     (curSortDirection == 1 ? QStringLiteral(" Asc") : QStringLiteral(" Desc")));
    dbgMain->ShowSortIcon(col, curSortDirection == 1);
    DataRefresh();
}

void ListWindow::dbgMain_DblClick() { EditData(); }

// The default leaves every row in the grid's own style.
void ListWindow::dbgMain_FetchRowStyle(int, DataGrid::RowStyle&) {}

QStringList ListWindow::GetColTotals(const std::vector<int>& cols) const
{
    QStringList texts;
    for (int c : cols) {
        // Each requested grid column is mapped to its record-set field by name through the column
        // table. A column index outside the table, an unknown field or an unbound list yields -1.
        const int field = rsClone && c >= 0 && c < int(mColumns.size()) ? rsClone->fieldIndex(mColumns[size_t(c)].field) : -1;
        // The sum runs over the clone's unfiltered view, which is every row read. For a 3-column
        // request where the second field is unknown, the result might read "12.5", "0", "7".
        texts << (field < 0 ? QStringLiteral("0") : rsClone->sum(field).toString());
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void ListWindow::PrintPreview() { printGrid(true); }

void ListWindow::PrintReport() { printGrid(false); }

void ListWindow::printGrid(bool preview)
{
    // The shared layout is applied first and then the page header is overwritten. The backslash-t
    // code in front of the title centres it, in the same code form the footer uses for its page
    // numbers.
    SetPrintInfo(dbgMain);
    dbgMain->PrintInfo.PageHeader = QStringLiteral("\\t") + mPrintTitle;
    // Preview and print report success as a bool. Any failure shows the matching box through the
    // virtual printFailed.
    const bool ok = preview ? dbgMain->PrintInfo.PrintPreview() : dbgMain->PrintInfo.PrintData();
    if (!ok) printFailed(preview);
}

void ListWindow::printFailed(bool preview)
{
    if (preview)
        MsgBox::Show(QStringLiteral("打印预览失败，请检查您的系统中是否正确安装了打印机！"), MsgBox::Critical,
                     QStringLiteral("预览"));
    else
        MsgBox::Show(QStringLiteral("打印失败，请检查您的系统中是否正确安装了打印机！"), MsgBox::Critical,
                     QStringLiteral("打印"));
}

// ---------------------------------------------------------------------------------------------------------
// Boxes and rights

bool ListWindow::CheckRight(Right right)
{
    // HasRight decides. The refusal box is shown here, so callers only need to stop on false.
    if (HasRight(right)) return true;
    ShowNoRight();
    return false;
}

void ListWindow::Notice(const QString& text, const QString& title)
{
    MsgBox::Show(text, MsgBox::Information, title);
}

bool ListWindow::Ask(const QString& text, const QString& title, int icon)
{
    // Only a Yes answer gives true. Any other result of the box gives false.
    return MsgBox::Show(text, MsgBox::YesNo, MsgBox::Icon(icon), title) == MsgBox::IdYes;
}

// ---------------------------------------------------------------------------------------------------------
// Opening, activation, closing

void ListWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Checked at every show, because the sub-window and its MDI area may exist only after
    // construction. The call does nothing when the area is unchanged.
    attachToMdiArea();
    // mLoaded is cleared only by an accepted close, so later shows of an open window skip loading.
    if (!mLoaded) Form_Load();
    QMdiSubWindow* sub = subWindow();
    // An activation that happened before attachToMdiArea connected the signal would never reach
    // Form_Activate. So the window checks here whether its own sub-window is the active one.
    if (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub) Form_Activate();
}

void ListWindow::closeEvent(QCloseEvent* e)
{
    // A subclass may have ignored the event before calling this, in which case the window stays
    // loaded with its rows.
    QWidget::closeEvent(e);
    if (!e->isAccepted()) return;
    // The next show then runs Form_Load again.
    mLoaded = false;
    // The rows go with the window (a list of every order holds hundreds of megabytes); opening it again
    // reads them afresh in any case.
    bindRecordSet(nullptr);
}

void ListWindow::attachToMdiArea()
{
    QMdiSubWindow* sub = subWindow();
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area || mArea == area) return;
    // Only one area's activations may reach the window. mArea is a QPointer, so an area already
    // destroyed leaves nothing to disconnect.
    if (mArea) disconnect(mArea, nullptr, this, nullptr);
    mArea = area;
    connect(area, &QMdiArea::subWindowActivated, this, &ListWindow::onSubWindowActivated);
}

void ListWindow::onSubWindowActivated(QMdiSubWindow* w)
{
    if (!w) return;   // the main window lost the focus (a modal dialog, another program): nothing changes
    QMdiSubWindow* mine = subWindow();
    // The window's own sub-window became active: the toolbar follows it.
    if (w == mine) {
        Form_Activate();
    } else if (mine && !mStaysOpen && mLoaded && isVisible()) {
        // Another child window came to the front: this list closes (after the activation has finished).
        QPointer<QMdiSubWindow> guard(mine);
        // Deferred by a zero-delay timer so the close happens after QMdiArea finishes the current
        // activation. The guard skips the close if the sub-window is deleted first, and the
        // timer's context drops the call if the list is destroyed.
        QTimer::singleShot(0, this, [guard] { if (guard) guard->close(); });
    }
}
