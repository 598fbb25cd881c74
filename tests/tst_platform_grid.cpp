// The list grid: columns and formats, headings and their arrow, row styles, the footer row kept under
// its columns, bookmarks and row moves, double-clicks, printing to PDF with page texts, and the refusals
// when no printer is installed.
#include "DataGrid.h"
#include "GridPrinter.h"
#include "MsgBox.h"
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include "CpuTime.h"
#include "PdfText.h"
#include "Fonts.h"
#include "TextWidths.h"
#include <QCalendarWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// A model with the fields ID, Address, TotalMoney, CreateDate (header texts are the field names).
std::unique_ptr<QStandardItemModel> makeModel(int rows)
{
    auto m = std::make_unique<QStandardItemModel>(rows, 4);
    m->setHorizontalHeaderLabels({"ID", "Address", "TotalMoney", "CreateDate"});
    for (int r = 0; r < rows; ++r) {
        m->setData(m->index(r, 0), r + 1);
        m->setData(m->index(r, 1), QStringLiteral("地址%1").arg(r + 1));
        m->setData(m->index(r, 2), 1234.5 + r);
        m->setData(m->index(r, 3), QDate(2024, 3, 1).addDays(r));
    }
    return m;
}

// A right-aligned column of amounts, 1200 twips wide.
DataGrid::Column moneyColumn(const QString& field, const QString& caption)
{
    DataGrid::Column money;
    money.field = field;
    money.caption = caption;
    money.width = 1200;
    money.alignment = Qt::AlignRight;
    money.numberFormat = "#,##0.00";
    return money;
}

void addLedgerColumns(DataGrid& g)
{
    g.addColumn("ID", "单据号", 900, Qt::AlignRight);
    g.addColumn("createdate", "日期", 1300);
    g.addColumn(moneyColumn("TotalMoney", "应收金额"));
    g.addColumn("Address", "客户地址", 3000);
}

// A light model of many rows: no storage, values computed from the row.
class BigModel : public QAbstractTableModel {
public:
    explicit BigModel(int rows) : mRows(rows) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : mRows; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return i.column() == 0 ? QVariant(i.row() + 1) : QVariant(QStringLiteral("行%1").arg(i.row()));
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return s == 0 ? QStringLiteral("ID") : QStringLiteral("Name");
    }

private:
    int mRows;
};

// The grid shown at the size given, then bound to the model with the row given current; false when the
// window never showed.
bool showBound(DataGrid& g, const QSize& size, QAbstractItemModel* model, int bookmark)
{
    g.resize(size);
    g.show();
    if (!QTest::qWaitForWindowExposed(&g)) return false;
    g.setModel(model);
    g.setBookmark(bookmark);
    return true;
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

QColor pixelAtRow(DataGrid& g, int row, int col)
{
    QTableView* v = g.view();
    QRect r = v->visualRect(g.displayModel()->index(row, col));
    QImage img = v->viewport()->grab().toImage();
    return img.pixelColor(r.left() + 2, r.center().y());   // a corner of the cell, away from its text
}

}  // namespace

class tst_PlatformGrid : public QObject {
    Q_OBJECT
private slots:
    void init() { GridPrinter::setPrinterProbe(nullptr); Modal::setHandler(nullptr); }
    void cleanup() { GridPrinter::setPrinterProbe(nullptr); Modal::setHandler(nullptr); MsgBox::stopRecording(); }

    void columnsMapFieldsAndFormat_data();
    void columnsMapFieldsAndFormat();
    void columnLayoutAndCaption();
    void columnWidthsAndEmptyRows();
    void headingClickAndSortArrow();
    void rowMovesAtBothEnds();
    void bookmarks();
    void rowStylesAndHighlight();
    void doubleClick();
    void footerFollowsColumns();
    void pageSections_data();
    void pageSections();
    void printsTwoPagesToPdf_data();
    void printsTwoPagesToPdf();
    void previewDialog();
    void noPrinterFails();
    void millionRows();
    void columnsFitTheirValues_data();
    void columnsFitTheirValues();
    void widestTextAsEveryTextMeasured_data();
    void widestTextAsEveryTextMeasured();
    void columnWidthIsItsWidestText();
    void cellsDrawnAsTheStyleDrawsThem();
    void longPreviewShowsProgressAndCancels();
    void programLocale();
};

void tst_PlatformGrid::columnsMapFieldsAndFormat_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain double keeps its digits") << QVariant(12345.6789) << "" << "12345.6789";
    QTest::newRow("two decimals") << QVariant(3.0) << "0.00" << "3.00";
    QTest::newRow("grouped") << QVariant(1234567.891) << "#,##0.00" << "1,234,567.89";
    QTest::newRow("negative grouped") << QVariant(-1234.5) << "#,##0.00" << "-1,234.50";
    QTest::newRow("optional decimals") << QVariant(2.5) << "0.##" << "2.5";
    QTest::newRow("optional decimals whole") << QVariant(2.0) << "0.##" << "2";
    QTest::newRow("whole number") << QVariant(7.6) << "0" << "8";
    QTest::newRow("decimal text") << QVariant(QStringLiteral("12.5000")) << "0.00" << "12.50";
    QTest::newRow("plain text") << QVariant(QStringLiteral("abc")) << "0.00" << "abc";
    QTest::newRow("date default") << QVariant(QDate(2024, 3, 9)) << "" << "2024-03-09";
    QTest::newRow("date pattern") << QVariant(QDate(2024, 3, 9)) << "yyyy年M月d日" << "2024年3月9日";
    QTest::newRow("null") << QVariant() << "0.00" << "";
}

void tst_PlatformGrid::columnsMapFieldsAndFormat()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QStandardItemModel m(1, 2);
    m.setHorizontalHeaderLabels({"ID", "Value"});
    m.setData(m.index(0, 1), value);
    DataGrid g;
    DataGrid::Column c;
    c.field = "VALUE";   // fields are matched without regard to letter case
    c.numberFormat = format;
    g.addColumn(c);
    g.setModel(&m);
    QCOMPARE(g.text(0, 0), shown);
    QCOMPARE(g.text(0), shown);   // the current row is the first
}

void tst_PlatformGrid::columnLayoutAndCaption()
{
    auto m = makeModel(3);
    DataGrid g;
    QCOMPARE(g.objectName(), QStringLiteral("dbgMain"));
    addLedgerColumns(g);
    g.addColumn("NoSuchField", "备注", 600);
    g.setModel(m.get());
    g.setCaption(":::销售单据列表:::");
    QVERIFY(!g.captionBar()->isHidden());
    QCOMPARE(g.captionBar()->text(), QStringLiteral(":::销售单据列表:::"));

    QAbstractItemModel* d = g.displayModel();
    QCOMPARE(d->columnCount(), 5);
    QCOMPARE(d->headerData(3, Qt::Horizontal).toString(), QStringLiteral("客户地址"));
    QCOMPARE(g.text(1, 0), QStringLiteral("2"));
    QCOMPARE(g.text(1, 1), QStringLiteral("2024-03-02"));
    QCOMPARE(g.text(1, 2), QStringLiteral("1,235.50"));
    QCOMPARE(g.text(1, 3), QStringLiteral("地址2"));
    QCOMPARE(g.text(1, 4), QString());                 // unknown field: empty, no failure
    QCOMPARE(g.value(1, 2).toDouble(), 1235.5);        // the model's own value
    QVERIFY(d->data(d->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // Widths in twips; hiding a column; read-only.
    QCOMPARE(g.columnWidthPixels(3), g.twipsToPixels(3000));
    g.setColumnVisible(4, false);
    QVERIFY(g.view()->isColumnHidden(4));
    QCOMPARE(g.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(d->flags(d->index(0, 0)) & Qt::ItemIsEditable));

    // Clearing the layout and defining again.
    g.clearColumns();
    QCOMPARE(d->columnCount(), 0);
    g.addColumn("Address", "地址", 2000);
    QCOMPARE(g.text(0, 0), QStringLiteral("地址1"));

    // A whole layout added in one step is the layout added column by column.
    DataGrid one, all;
    addLedgerColumns(one);
    one.setColumnVisible(1, false);
    std::vector<DataGrid::Column> columns;
    for (int c = 0; c < one.columnCount(); ++c) columns.push_back(one.column(c));
    all.addColumns(columns);
    for (DataGrid* grid : {&one, &all}) grid->setModel(m.get());
    QCOMPARE(all.columnCount(), one.columnCount());
    for (int c = 0; c < one.columnCount(); ++c) {
        QCOMPARE(all.displayModel()->headerData(c, Qt::Horizontal).toString(),
                 one.displayModel()->headerData(c, Qt::Horizontal).toString());
        QCOMPARE(all.columnWidthPixels(c), one.columnWidthPixels(c));
        QCOMPARE(all.view()->isColumnHidden(c), one.view()->isColumnHidden(c));
        QCOMPARE(all.text(2, c), one.text(2, c));
    }
    QVERIFY(all.view()->isColumnHidden(1));
    all.addColumns({});   // nothing added
    QCOMPARE(all.columnCount(), one.columnCount());
}

// List style. A width in twips is a least width: with the fonts standing in for 宋体 a column is widened until
// its heading (in the heading lines, beside the sort arrow) and, in a column of figures, an amount in the
// footer's bold fit. Below the last row the list is ruled as empty rows.
void tst_PlatformGrid::columnWidthsAndEmptyRows()
{
    DataGrid g;
    g.setHeadingLines(2);
    g.addColumn("TotalMoney", "应收现金", 600, Qt::AlignRight);
    g.addColumn("ID", "编号", 500);
    g.addColumn("Address", "客户地址", 3000);
    const QFontMetrics heading(g.heading()->font());
    QFont bold = g.font();
    bold.setBold(true);
    const int arrow = 16;
    QVERIFY(g.columnWidthPixels(0) >= QFontMetrics(bold).horizontalAdvance("156.25") + 6);
    QVERIFY(g.columnWidthPixels(0) >= QFontMetrics(bold).horizontalAdvance("123456.75") + 6);
    QVERIFY(g.columnWidthPixels(0) >= heading.horizontalAdvance("应收") + arrow + 8);
    QVERIFY(g.columnWidthPixels(1) >= qMax(g.twipsToPixels(500), heading.horizontalAdvance("编") + arrow + 8));
    QCOMPARE(g.columnWidthPixels(2), g.twipsToPixels(3000));   // wide enough as given
    // A heading that fits the width given stays on one line beside the arrow, as the heading itself measures it;
    // a longer one shares the lines, each beside the arrow.
    const int margin = g.heading()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g.heading());
    auto fitsBesideArrow = [&](int col, const QString& line) {
        g.ShowSortIcon(col, col % 2);
        return heading.horizontalAdvance(line) + arrow + 3 * margin <= g.columnWidthPixels(col);
    };
    QVERIFY(fitsBesideArrow(1, "编号"));
    QVERIFY(g.heading()->sectionSizeHint(1) <= g.columnWidthPixels(1));
    QVERIFY(fitsBesideArrow(0, "应收"));
    QVERIFY(heading.horizontalAdvance("应收现金") > g.twipsToPixels(600));
    g.clearHeadingPictures();
    // One heading line: the whole heading beside the arrow.
    g.setHeadingLines(1);
    QVERIFY(g.columnWidthPixels(0) >= heading.horizontalAdvance("应收现金") + arrow + 8);
    // The space below the last row is ruled as empty rows, in the colour of the rows' own lines.
    auto m = makeModel(2);
    g.setModel(m.get());
    g.resize(400, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QTableView* v = g.view();
    const QImage shot = v->viewport()->grab().toImage();
    const int rh = v->verticalHeader()->defaultSectionSize();
    const int x = v->columnWidth(0) / 2;
    const QColor rowLine = shot.pixelColor(x, 2 * rh - 1);   // under the last row
    QVERIFY(rowLine != shot.pixelColor(x, 2 * rh + rh / 2));  // differs from the empty row's inside
    QCOMPARE(shot.pixelColor(x, 3 * rh - 1), rowLine);         // the first empty row's line
    QCOMPARE(shot.pixelColor(x, 5 * rh - 1), rowLine);
}

void tst_PlatformGrid::headingClickAndSortArrow()
{
    auto m = makeModel(5);
    DataGrid g;
    addLedgerColumns(g);
    g.setModel(m.get());
    g.resize(700, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    QSignalSpy spy(&g, &DataGrid::HeadClick);
    QHeaderView* hh = g.heading();
    QTest::mouseClick(hh->viewport(), Qt::LeftButton, {}, QPoint(hh->sectionViewportPosition(2) + 10, hh->height() / 2));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(g.Bookmark(), 0);   // a heading click leaves the current row alone

    const QImage up = DataGrid::arrowPicture(true).toImage();
    const QImage down = DataGrid::arrowPicture(false).toImage();
    QVERIFY(up != down);
    g.ShowSortIcon(2, true);
    QCOMPARE(g.headingPicture(2).toImage(), up);
    QVERIFY(!g.displayModel()->headerData(2, Qt::Horizontal, Qt::DecorationRole).isNull());
    g.ShowSortIcon(0, false);
    QCOMPARE(g.headingPicture(0).toImage(), down);
    for (int c : {1, 2, 3}) {
        QVERIFY(g.headingPicture(c).isNull());
        QVERIFY(g.displayModel()->headerData(c, Qt::Horizontal, Qt::DecorationRole).isNull());
    }
    g.clearHeadingPictures();
    QVERIFY(g.headingPicture(0).isNull());
}

void tst_PlatformGrid::rowMovesAtBothEnds()
{
    auto m = makeModel(3);
    DataGrid g;
    addLedgerColumns(g);
    g.setModel(m.get());
    QCOMPARE(g.Bookmark(), 0);
    QVERIFY(!g.isBOF() && !g.isEOF());

    g.MovePrevious();   // before the first row
    QVERIFY(g.isBOF());
    QVERIFY(!g.isEOF());
    QCOMPARE(g.Bookmark(), -1);
    QVERIFY(g.view()->selectionModel()->selectedRows().isEmpty());
    g.MovePrevious();   // stays there
    QVERIFY(g.isBOF());
    g.MoveNext();
    QCOMPARE(g.Bookmark(), 0);

    g.MoveLast();
    QCOMPARE(g.Bookmark(), 2);
    g.MoveNext();       // past the last row
    QVERIFY(g.isEOF());
    QVERIFY(!g.isBOF());
    QCOMPARE(g.Bookmark(), -1);
    QCOMPARE(g.text(0), QString());
    QVERIFY(g.view()->selectionModel()->selectedRows().isEmpty());
    g.MoveNext();       // nothing beyond
    QVERIFY(g.isEOF());
    g.MovePrevious();   // back onto the last row
    QCOMPARE(g.Bookmark(), 2);

    // The main window's next-row command: next, or the last row once past the end.
    auto nextRow = [&] { if (!g.isEOF()) g.MoveNext(); else g.MoveLast(); };
    nextRow();
    QVERIFY(g.isEOF());
    nextRow();
    QCOMPARE(g.Bookmark(), 2);
    auto previousRow = [&] { if (!g.isBOF()) g.MovePrevious(); else g.MoveFirst(); };
    g.MoveFirst();
    previousRow();
    QVERIFY(g.isBOF());
    previousRow();
    QCOMPARE(g.Bookmark(), 0);

    // An empty grid is at both ends and no move fails.
    QStandardItemModel empty(0, 4);
    empty.setHorizontalHeaderLabels({"ID", "Address", "TotalMoney", "CreateDate"});
    g.setModel(&empty);
    QVERIFY(g.isBOF() && g.isEOF());
    g.MoveNext(); g.MovePrevious(); g.MoveFirst(); g.MoveLast();
    QVERIFY(g.isBOF() && g.isEOF());
    QCOMPARE(g.Bookmark(), -1);
}

void tst_PlatformGrid::bookmarks()
{
    auto m = makeModel(10);
    DataGrid g;
    addLedgerColumns(g);
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setModel(m.get());
    QSignalSpy moved(&g, &DataGrid::RowColChange);

    QVERIFY(g.setBookmark(7));
    QCOMPARE(g.Bookmark(), 7);
    QCOMPARE(g.text(0), QStringLiteral("8"));
    QCOMPARE(g.view()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(g.view()->selectionModel()->selectedRows().at(0).row(), 7);
    QCOMPARE(moved.count(), 1);

    QVERIFY(!g.setBookmark(10));   // no such row: nothing changes
    QVERIFY(!g.setBookmark(-1));
    QCOMPARE(g.Bookmark(), 7);

    // A click on a row makes it current.
    QTableView* v = g.view();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(g.displayModel()->index(3, 1)).center());
    QCOMPARE(g.Bookmark(), 3);
    QVERIFY(!g.isBOF() && !g.isEOF());

    // Refresh: a new result is bound; the kept bookmark is given back when it fits, else the first row stays.
    const int kept = g.Bookmark();
    auto fewer = makeModel(2);
    g.setModel(fewer.get());
    QCOMPARE(g.Bookmark(), 0);
    QVERIFY(!g.setBookmark(kept));
    QCOMPARE(g.Bookmark(), 0);
    auto more = makeModel(20);
    g.setModel(more.get());
    QVERIFY(g.setBookmark(kept));
    QCOMPARE(g.Bookmark(), 3);

    // A reset of the bound model itself (a requery) also starts at the first row.
    more->removeRows(0, 20);
    QCOMPARE(g.Bookmark(), -1);
    QVERIFY(g.isBOF() && g.isEOF());
}

void tst_PlatformGrid::rowStylesAndHighlight()
{
    auto m = makeModel(6);
    DataGrid g;
    addLedgerColumns(g);
    QVector<int> asked;
    g.setRowStyleCallback([&](int bookmark, DataGrid::RowStyle& st) {
        asked << bookmark;
        if (bookmark == 2) st.foreground = QColor(0, 0, 255);
        if (bookmark == 3) st.background = QColor(224, 224, 224);
    });
    g.setModel(m.get());
    g.resize(700, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    QAbstractItemModel* d = g.displayModel();
    QCOMPARE(d->data(d->index(2, 1), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    QVERIFY(!d->data(d->index(2, 1), Qt::BackgroundRole).isValid());
    QCOMPARE(d->data(d->index(3, 0), Qt::BackgroundRole).value<QColor>(), QColor(224, 224, 224));
    QVERIFY(!d->data(d->index(4, 0), Qt::ForegroundRole).isValid());
    QCOMPARE(g.rowStyle(2).foreground, QColor(0, 0, 255));

    // What is painted: the grey row, the light green current row across its width, a plain row.
    QVERIFY(near(pixelAtRow(g, 3, 0), QColor(224, 224, 224)));
    QVERIFY(near(pixelAtRow(g, 0, 0), QColor(198, 225, 176)));
    QVERIFY(near(pixelAtRow(g, 0, 3), QColor(198, 225, 176)));
    QVERIFY(!near(pixelAtRow(g, 4, 0), QColor(224, 224, 224)));
    QVERIFY(!near(pixelAtRow(g, 4, 0), QColor(198, 225, 176)));

    // The style is asked afresh when the grid is drawn again (the window's data may have changed).
    asked.clear();
    g.view()->viewport()->repaint();
    QVERIFY(asked.contains(3));
}

void tst_PlatformGrid::doubleClick()
{
    auto m = makeModel(4);
    DataGrid g;
    addLedgerColumns(g);
    g.setModel(m.get());
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy spy(&g, &DataGrid::DblClick);
    QTableView* v = g.view();
    const QPoint p = v->visualRect(g.displayModel()->index(2, 0)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(g.Bookmark(), 2);

    QStandardItemModel empty(0, 4);
    empty.setHorizontalHeaderLabels({"ID", "Address", "TotalMoney", "CreateDate"});
    g.setModel(&empty);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, 20));   // also on an empty grid
    QCOMPARE(spy.count(), 2);
}

void tst_PlatformGrid::footerFollowsColumns()
{
    auto m = makeModel(5);
    DataGrid g;
    addLedgerColumns(g);
    g.setModel(m.get());
    g.setFooterVisible(true);
    g.setFooterText(1, "合      计");
    g.setFooterText(2, "6185.00");
    g.resize(500, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.footerText(1), QStringLiteral("合      计"));
    QVERIFY(g.footerVisible());

    QHeaderView* hh = g.heading();
    QWidget* footer = g.footer();
    auto inStep = [&](int col) {
        const QRect cell = g.footerCellRect(col);
        const int headLeft = hh->viewport()->mapToGlobal(QPoint(hh->sectionViewportPosition(col), 0)).x();
        if (footer->mapToGlobal(cell.topLeft()).x() != headLeft || cell.width() != hh->sectionSize(col)) {
            qWarning() << "column" << col << "footer" << footer->mapToGlobal(cell.topLeft()).x() << cell.width()
                       << "heading" << headLeft << hh->sectionSize(col);
            return false;
        }
        return true;
    };
    auto allInStep = [&] {
        for (int c = 0; c < g.columnCount(); ++c)
            if (!inStep(c)) return false;
        return true;
    };
    QVERIFY(allInStep());

    hh->resizeSection(1, 200);   // the user drags a column border
    QApplication::processEvents();
    QCOMPARE(g.footerCellRect(1).width(), 200);
    QVERIFY(allInStep());

    hh->moveSection(3, 0);       // the user moves the address column to the front
    QApplication::processEvents();
    QVERIFY(allInStep());
    QCOMPARE(g.footerCellRect(3).left(), g.footerCellRect(0).left() - hh->sectionSize(3));

    // The columns are wider than the grid: the horizontal scroll bar sits under the footer and scrolls both.
    auto* bar = g.findChild<QScrollBar*>("hscroll");
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QVERIFY(bar->geometry().top() >= footer->geometry().bottom());
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    QCOMPARE(g.view()->horizontalScrollBar()->value(), bar->maximum());
    QVERIFY(allInStep());

    g.setColumnVisible(2, false);
    QApplication::processEvents();
    QVERIFY(g.footerCellRect(2).isEmpty());
    for (int c : {0, 1, 3}) QVERIFY(inStep(c));
}

void tst_PlatformGrid::pageSections_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("centred title") << "\\t销售单据一览表" << QStringList{"", "销售单据一览表", ""};
    QTest::newRow("page footer") << "\\t 第\\p页 共\\P页(2024-03-09 10:00:00打印) "
                                 << QStringList{"", " 第3页 共12页(2024-03-09 10:00:00打印) ", ""};
    QTest::newRow("three sections") << "左\\t中\\t右" << QStringList{"左", "中", "右"};
    QTest::newRow("extra separator stays right") << "a\\tb\\tc\\td" << QStringList{"a", "b", "cd"};
    QTest::newRow("tab character") << "a\tb" << QStringList{"a", "b", ""};
    QTest::newRow("other backslash kept") << "C:\\x\\p" << QStringList{"C:\\x3", "", ""};
    QTest::newRow("left only") << "第\\p页" << QStringList{"第3页", "", ""};
}

void tst_PlatformGrid::pageSections()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(GridPrinter::sections(text, 3, 12), expected);
}

void tst_PlatformGrid::printsTwoPagesToPdf_data()
{
    QTest::addColumn<bool>("repeatHeadings");
    QTest::newRow("headings repeated") << true;
    QTest::newRow("headings once") << false;
}

void tst_PlatformGrid::printsTwoPagesToPdf()
{
    QFETCH(bool, repeatHeadings);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("grid.pdf");
    GridPrinter::setPrinterProbe([] { return false; });   // printing to a file needs no printer

    auto m = makeModel(0);
    DataGrid g;
    addLedgerColumns(g);
    g.setCaption(":::销售单据列表:::");
    g.setFooterVisible(true);
    g.setFooterText(1, "合计");
    g.setFooterText(3, "欠款：12");
    g.PrintInfo.PageHeader = "\\t销售单据一览表";
    g.PrintInfo.PageFooter = "\\t 第\\p页 共\\P页(2024-03-09 10:00:00打印) ";
    g.PrintInfo.RepeatColumnHeaders = repeatHeadings;
    g.PrintInfo.OutputFileName = file;

    // As many rows as make exactly two pages.
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setOutputFileName(dir.filePath("probe.pdf"));
    probe.setPageLayout(g.PrintInfo.PageLayout);
    int rows = 0;
    g.setModel(m.get());
    while (GridPrinter(g).pageCount(&probe) < 2) {
        m = makeModel(rows += 10);
        g.setModel(m.get());
    }
    m = makeModel(rows += 5);
    g.setModel(m.get());
    QCOMPARE(GridPrinter(g).pageCount(&probe), 2);

    QVERIFY2(g.PrintInfo.PrintData(), qPrintable(g.PrintInfo.LastError()));
    const QStringList pages = PdfPages(file);
    QCOMPARE(pages.size(), 2);
    QVERIFY2(pages[0].contains("第1页 共2页(2024-03-09 10:00:00打印)"), qPrintable(pages[0].right(300)));
    QVERIFY(pages[1].contains("第2页 共2页"));
    for (const QString& pg : pages) QVERIFY(pg.contains("销售单据一览表"));
    QVERIFY(pages[0].contains(":::销售单据列表:::"));
    QVERIFY(!pages[1].contains(":::销售单据列表:::"));
    QVERIFY(pages[0].contains("客户地址"));
    QCOMPARE(pages[1].contains("客户地址"), repeatHeadings);
    QVERIFY(pages[0].contains("地址1 ") || pages[0].contains("地址1\n"));
    QVERIFY(pages[1].contains(QStringLiteral("地址%1").arg(rows)));
    QVERIFY(!pages[0].contains("合计"));
    QVERIFY(pages[1].contains("合计"));
    QVERIFY(pages[1].contains("欠款：12"));
    QVERIFY(pages[1].contains(g.text(rows - 1, 2)));   // formatted as on screen
}

void tst_PlatformGrid::previewDialog()
{
    QTemporaryDir dir;
    GridPrinter::setPrinterProbe([] { return false; });
    auto m = makeModel(120);
    DataGrid g;
    addLedgerColumns(g);
    g.setModel(m.get());
    g.PrintInfo.PageFooter = "\\t 第\\p页 共\\P页";
    g.PrintInfo.PreviewCaption = "打印预览";
    g.PrintInfo.PreviewMaximize = true;
    g.PrintInfo.PreviewInitZoom = 100;
    g.PrintInfo.OutputFileName = dir.filePath("preview.pdf");

    QString title;
    bool maximised = false;
    double zoom = 0;
    int pages = 0;
    Modal::setHandler([&](QWidget* w) {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(w);
        if (!dlg) return 0;
        title = dlg->windowTitle();
        maximised = dlg->windowState() & Qt::WindowMaximized;
        if (auto* pw = dlg->findChild<QPrintPreviewWidget*>()) {
            pw->updatePreview();
            zoom = pw->zoomFactor();
            pages = pw->pageCount();
        }
        return 0;
    });
    QVERIFY(g.PrintInfo.PrintPreview());
    QCOMPARE(title, QStringLiteral("打印预览"));
    QVERIFY(maximised);
    QCOMPARE(zoom, 1.0);
    QVERIFY(pages >= 2);
}

void tst_PlatformGrid::noPrinterFails()
{
    GridPrinter::setPrinterProbe([] { return false; });
    MsgBox::startRecording();
    bool modalShown = false;
    Modal::setHandler([&](QWidget*) { modalShown = true; return 0; });
    auto m = makeModel(3);
    DataGrid g;
    addLedgerColumns(g);
    g.setModel(m.get());
    QVERIFY(!GridPrinter::printerAvailable());

    QVERIFY(!g.PrintInfo.PrintData());
    QVERIFY(!g.PrintInfo.LastError().isEmpty());
    QVERIFY(!g.PrintInfo.PrintPreview());
    QVERIFY(!g.PrintInfo.LastError().isEmpty());
    QVERIFY(!g.PrintInfo.PageSetup());
    QVERIFY(!modalShown);                      // no dialog opened
    QVERIFY(MsgBox::recorded().empty());       // the caller shows its own box
}

void tst_PlatformGrid::millionRows()
{
    BigModel big(1000000);
    DataGrid g;
    g.addColumn("ID", "编号", 900);
    g.addColumn("Name", "名称", 2000);
    int styleCalls = 0;
    g.setRowStyleCallback([&](int, DataGrid::RowStyle&) { ++styleCalls; });
    g.resize(600, 400);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));

    // Processor time of this thread: the work the grid does, not what the rest of the machine is busy with.
    qint64 t = ThreadCpuMs();
    g.setModel(&big);
    g.view()->viewport()->repaint();
    const qint64 bindMs = ThreadCpuMs() - t;
    t = ThreadCpuMs();
    g.MoveLast();
    g.view()->viewport()->repaint();
    QCOMPARE(g.text(1), QStringLiteral("行999999"));
    g.MoveNext();
    QVERIFY(g.isEOF());
    g.MoveFirst();
    g.view()->viewport()->repaint();
    const qint64 moveMs = ThreadCpuMs() - t;
    qInfo("1,000,000 rows: bind and first paint %lld ms, last/first with paints %lld ms", bindMs, moveMs);
    QVERIFY2(bindMs < 1500, qPrintable(QString::number(bindMs)));
    QVERIFY2(moveMs < 1500, qPrintable(QString::number(moveMs)));
    QVERIFY2(styleCalls < 500, qPrintable(QString::number(styleCalls)));   // only rows drawn are asked
}

// A column is never narrower than the texts of its rows (read on a sample in a long list) and its footer.
void tst_PlatformGrid::columnsFitTheirValues_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("last");   // the value of the last row's ID
    QTest::newRow("123456") << 3 << 123456;
    QTest::newRow("1234567") << 3 << 1234567;
    QTest::newRow("a million rows, the largest last") << 1000000 << 1000000;
}

void tst_PlatformGrid::columnsFitTheirValues()
{
    QFETCH(int, rows);
    QFETCH(int, last);
    // IDs 1..rows, the last one replaced by `last`.
    class Ids : public QAbstractTableModel {
    public:
        Ids(int rows, int last) : mRows(rows), mLast(last) {}
        int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : mRows; }
        int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
        QVariant data(const QModelIndex& i, int role) const override
        {
            if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
            if (i.column() == 1) return QStringLiteral("010-13900001111");
            return i.row() == mRows - 1 ? mLast : i.row() + 1;
        }
        QVariant headerData(int s, Qt::Orientation o, int role) const override
        {
            if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
            return s == 0 ? QStringLiteral("ID") : QStringLiteral("Phone");
        }
        int mRows, mLast;
    } model(rows, last);
    DataGrid g;
    g.addColumn("ID", "编号", 500);   // left-aligned, as the ledgers give it
    g.addColumn("Phone", "电话", 600);
    g.addColumn("Address", "欠款", 600, Qt::AlignRight);
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    const qint64 before = ThreadCpuMs();
    g.setModel(&model);
    QVERIFY2(ThreadCpuMs() - before < 1000, qPrintable(QString::number(ThreadCpuMs() - before)));
    const QFontMetrics fm(g.font());
    // What the view leaves of a cell for its text: the cell less the focus frame margins on both sides.
    const int margins = 2 * (g.view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g.view()) + 1);
    for (int col : {0, 1}) {
        const QString widest = col == 0 ? QString::number(last) : QStringLiteral("010-13900001111");
        QVERIFY2(fm.horizontalAdvance(widest) <= g.columnWidthPixels(col) - margins - 1,
                 qPrintable(QStringLiteral("%1 in %2 px").arg(widest).arg(g.columnWidthPixels(col))));
        // As shown, the current row included: not elided.
        g.MoveLast();
        const QModelIndex idx = g.displayModel()->index(g.rowCount() - 1, col);
        const QString shown = fm.elidedText(widest, Qt::ElideRight, g.view()->visualRect(idx).width() - margins);
        QCOMPARE(shown, widest);
    }
    // Printed whole, as shown.
    if (rows < 10) {
        QTemporaryDir dir;
        g.PrintInfo.OutputFileName = dir.filePath("fit.pdf");
        QVERIFY(g.PrintInfo.PrintData());
        const QString page = PdfPages(g.PrintInfo.OutputFileName).value(0);
        QVERIFY2(page.contains(QStringLiteral("010-13900001111")) && page.contains(QString::number(last)), qPrintable(page));
    }
    // A large footer text widens its column, in the footer's bold type.
    const QString owed = QStringLiteral("欠款合计：￥-12,345,678,901.25");
    g.setFooterVisible(true);
    g.setFooterText(2, owed);
    QFont bold = g.font();
    bold.setBold(true);
    QVERIFY(g.footerCellRect(2).width() >= QFontMetrics(bold).horizontalAdvance(owed));
}

// The widest of many texts, kept from one measuring to the next, is exactly the widest of every text measured
// afresh: mixed Chinese, Latin, digits and punctuation, where a shorter text is often the wider one, with kerning
// pairs, digits that change width beside letters, and texts that must be shaped whole.
void tst_PlatformGrid::widestTextAsEveryTextMeasured_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("list font") << CjkFont(QStringLiteral("SimSun"), 9);
    QFont bold = CjkFont(QStringLiteral("SimSun"), 9);
    bold.setBold(true);
    QTest::newRow("list font, bold") << bold;
    QTest::newRow("Latin font with kerning") << QFont(QStringLiteral("DejaVu Sans"), 11);
    QTest::newRow("serif, large") << QFont(QStringLiteral("DejaVu Serif"), 23);
}

void tst_PlatformGrid::widestTextAsEveryTextMeasured()
{
    QFETCH(QFont, font);
    const QFontMetrics fm(font);
    const QStringList pieces = {"北京市", "朝阳区", "路", "19999号", "AV", "To", "Ty", "WA", "LT", "ffi", "fl",
                                "iiii", "1111", "0000", "88", "-", ".", ",", "（", "）", "：", "￥", "１２", "ＡＢ",
                                "W", "M", "j", "r.", "y,", "\"A\"", "ぁア", "한글", "Ωλ", "Жж", " ", "  ", "\t",
                                QString::fromUtf8("e\xCC\x81"), QString::fromUtf8("\xD8\xB9\xD8\xB1\xD8\xA8"),
                                QString::fromUtf8("\xF0\xA0\x80\x80"), QString::fromUtf8("\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7")};
    auto brute = [&](const std::vector<QString>& texts) {
        int w = 0;
        for (const QString& t : texts) w = qMax(w, t.isEmpty() ? 0 : fm.horizontalAdvance(t));
        return w;
    };
    TextWidths widths(font);
    quint32 seed = 12345;
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 60; ++round) {
        std::vector<QString> texts;
        const int count = 1 + int(next(300));
        for (int i = 0; i < count; ++i) {
            QString t;
            const int parts = int(next(8));
            for (int k = 0; k < parts; ++k) t += pieces[int(next(quint32(pieces.size())))];
            texts.push_back(t);
        }
        if (round % 3 == 0) texts.push_back(texts.front());   // repeated texts
        if (round % 3 == 1) {                                   // runs of equal neighbours
            std::vector<QString> runs;
            for (const QString& t : texts) runs.insert(runs.end(), 1 + next(3), t);
            texts.swap(runs);
        }
        QCOMPARE(widths.widest(texts), brute(texts));
    }
    // Shorter and wider: a few Chinese characters against many narrow ones, either way round.
    for (const auto& texts : {std::vector<QString>{"iiiiiiiiiiiiiiii", "北京朝阳", "1,234.50"},
                              std::vector<QString>{"北京", "iiiiiiiiiiiiiiiiiiiiiiiiiiii", "WWW"},
                              std::vector<QString>{"AVAVAVAVAV", "AAAAAVVVVV", "VAVAVAVAVA"},
                              std::vector<QString>{QString(), "", "1"}, std::vector<QString>{},
                              std::vector<QString>{QString(5000, QChar(0x6C34)), "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"}}) {
        QCOMPARE(widths.widest(texts), brute(texts));
        QCOMPARE(widths.widest(texts), brute(texts));   // measured before: kept, or (too long to keep) measured again
    }
    // Measured again: nothing laid out, the same widest; another font has widths of its own.
    std::vector<QString> phones;
    for (int i = 0; i < 300; ++i) phones.push_back(QStringLiteral("Tel:010-%1 北京%2").arg(i * 7919).arg(i % 10));
    QCOMPARE(widths.widest(phones), brute(phones));
    QVERIFY(widths.laidOut() > 0);
    QCOMPARE(widths.widest(phones), brute(phones));
    QCOMPARE(widths.laidOut(), 0);
    // Other lists filling the store past its size keep what was shown last; far more of them let it go.
    auto others = [](int from, int count) {
        std::vector<QString> texts;
        for (int i = from; i < from + count; ++i) texts.push_back(QString::number(i));
        return texts;
    };
    QCOMPARE(widths.widest(others(100000, 25000)), brute(others(100000, 25000)));
    QCOMPARE(widths.widest(phones), brute(phones));
    QCOMPARE(widths.laidOut(), 0);
    QCOMPARE(widths.widest(others(200000, 45000)), brute(others(200000, 45000)));
    QCOMPARE(widths.widest(phones), brute(phones));
    QCOMPARE(widths.laidOut(), int(phones.size()));
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 2);
    const std::shared_ptr<TextWidths> shared = TextWidths::of(font), sharedLarger = TextWidths::of(larger);
    QCOMPARE(TextWidths::of(font), shared);
    QVERIFY(sharedLarger != shared);
    shared->widest(phones);
    const QFontMetrics largerMetrics(larger);
    int widestLarger = 0;
    for (const QString& t : phones) widestLarger = qMax(widestLarger, largerMetrics.horizontalAdvance(t));
    QCOMPARE(sharedLarger->widest(phones), widestLarger);
}

// A column is exactly as wide as its widest text (with the room the view leaves), as when every text was
// measured.
void tst_PlatformGrid::columnWidthIsItsWidestText()
{
    const QStringList values = {"1234567890123", "北京市朝阳区", "WWWWW", "iiiiiiiiiiiiiiiiiii", "朝阳区", "AVAVAVA"};
    QStandardItemModel model(values.size(), 1);
    model.setHorizontalHeaderLabels({"Name"});
    for (int r = 0; r < values.size(); ++r) model.setData(model.index(r, 0), values[r]);
    DataGrid g;
    g.addColumn("Name", "名", 10);
    g.resize(600, 300);
    g.show();
    const int empty = g.columnWidthPixels(0);
    g.setModel(&model);
    const QFontMetrics fm(g.font());
    int widest = 0;
    for (const QString& v : values) widest = qMax(widest, fm.horizontalAdvance(v));
    const int margins = 2 * (g.view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g.view()) + 1);
    QVERIFY(widest + margins + 3 > empty);
    QCOMPARE(g.columnWidthPixels(0), widest + margins + 3);
}

// The grid draws its cells from the layouts it keeps exactly as the style draws them: texts left, right and
// centred, figures, mixed Chinese and Latin, empty cells, row colours, a struck-through row, a coloured cell,
// the current row highlighted, a text too long for its column, focus on the grid; and drawn again from the kept
// layouts (after the current row moves, onto the struck-through row too, and after rows change colour).
void tst_PlatformGrid::cellsDrawnAsTheStyleDrawsThem()
{
    QStandardItemModel model(40, 4);
    model.setHorizontalHeaderLabels({"Name", "Money", "Mid", "Note"});
    const QStringList names = {"北京市朝阳区", "Tel:010-88886666", "AVAV Wa 1", "王五", "iiii", "ＡＢ１２：", "x"};
    for (int r = 0; r < 40; ++r) {
        model.setData(model.index(r, 0), names[r % names.size()] + QString::number(r));
        model.setData(model.index(r, 1), 1234.5 + r * 1001.25);
        if (r % 6 != 5) model.setData(model.index(r, 2), r % 3 ? QStringLiteral("中") : QStringLiteral("居中 text"));
        model.setData(model.index(r, 3), r == 5       ? QStringLiteral("一段很长很长的备注，比这一列宽得多的文字 and more")
                                         : r % 5 == 4 ? QString()
                                                      : QStringLiteral("备注 %1").arg(r));
    }
    DataGrid g;
    g.addColumn("Name", "名称", 1500);
    DataGrid::Column money = moneyColumn("Money", "金额");
    money.textColor = [](const QVariant& v) { return v.toDouble() > 20000 ? QColor(Qt::red) : QColor(); };
    g.addColumn(money);
    g.addColumn("Mid", "中", 1200, Qt::AlignHCenter);
    g.addColumn("Note", "备注", 1200);
    int yellowRows = 1;   // bookmark % 4
    g.setRowStyleCallback([&yellowRows](int bookmark, DataGrid::RowStyle& st) {
        if (bookmark % 4 == yellowRows) st.background = QColor(255, 255, 225);
        if (bookmark % 7 == 3) st.foreground = QColor(0, 0, 160);
        if (bookmark == 2) st.strikeOut = true;
    });
    g.resize(700, 500);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setModel(&model);
    g.view()->setColumnWidth(3, g.twipsToPixels(1200));   // as the user narrows it: the long remark is cut short
    g.setBookmark(4);

    auto compare = [&](const char* what) {
        QWidget* viewport = g.view()->viewport();
        const QImage ours = viewport->grab().toImage();
        const QImage again = viewport->grab().toImage();   // from the kept layouts
        QAbstractItemDelegate* own = g.view()->itemDelegate();
        QStyledItemDelegate plain;
        g.view()->setItemDelegate(&plain);
        const QImage style = viewport->grab().toImage();
        g.view()->setItemDelegate(own);
        QVERIFY2(ours == style, what);
        QVERIFY2(again == style, what);
    };
    compare("unfocused");
    g.setBookmark(9);
    compare("another row current");
    g.setBookmark(2);
    compare("the struck-through row current");
    yellowRows = 2;
    g.view()->viewport()->update();
    compare("other rows yellow");
    g.activateWindow();
    g.view()->setFocus();
    QTRY_VERIFY(g.view()->hasFocus());
    compare("focused");
    g.setBookmark(3);   // a row of coloured text current
    compare("a row of coloured text current");
    g.setHighlightColors(QColor(0, 110, 0), QColor(Qt::yellow));
    compare("the highlight in other colours");
    g.setEnabled(false);
    compare("disabled");
}

// A long preview shows its progress with a busy cursor; "取消" stops it after the page under way, and the
// pages done are what the preview shows.
void tst_PlatformGrid::longPreviewShowsProgressAndCancels()
{
    QTemporaryDir dir;
    BigModel big(40000);
    DataGrid g;
    g.addColumn("ID", "编号", 900);
    g.addColumn("Name", "名称", 2000);
    g.setModel(&big);
    g.PrintInfo.OutputFileName = dir.filePath("long.pdf");
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    probe.setPageLayout(g.PrintInfo.PageLayout);
    const int pages = GridPrinter(g).pageCount(&probe);
    QVERIFY(pages > 500);

    QString label;
    bool busy = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress || !progress->isVisible() || progress->objectName() != "dlgPrintProgress") continue;
            label = progress->labelText();
            busy = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (auto* cancel = progress->findChild<QPushButton*>()) QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    watch.start();
    const QString shown = dir.filePath("shown.pdf");
    bool cancelled = false, painted = false;
    Modal::setHandler([&](QWidget* w) {
        auto* dlg = qobject_cast<QPrintPreviewDialog*>(w);
        if (!dlg) return 0;
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(shown);
        pdf.setPageLayout(g.PrintInfo.PageLayout);
        painted = GridPrinter(g).paint(&pdf, nullptr, &cancelled);
        return 0;
    });
    QVERIFY(g.PrintInfo.PrintPreview());
    watch.stop();
    Modal::setHandler(nullptr);
    QVERIFY(painted && cancelled);
    QVERIFY2(label.contains(QStringLiteral("共%1页").arg(pages)), qPrintable(label));
    QVERIFY(busy);
    QVERIFY(!QGuiApplication::overrideCursor());
    const int done = int(PdfPages(shown).size());
    QVERIFY2(done >= 1 && done < pages / 2, qPrintable(QString::number(done)));
}

// Dates and calendars: a workstation without a locale gets the Chinese forms, any other keeps its own.
void tst_PlatformGrid::programLocale()
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    QCOMPARE(ProgramLocale(QLocale::c()), zh);
    QCOMPARE(ProgramLocale(QLocale(QStringLiteral("C"))), zh);
    QCOMPARE(ProgramLocale(QLocale(QStringLiteral("POSIX"))), zh);
    QCOMPARE(ProgramLocale(QLocale(QLocale::German, QLocale::Germany)), QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(ProgramLocale(zh), zh);
    const QLocale before;
    ApplyProgramLocale();
    QCOMPARE(QLocale(), ProgramLocale());
    QCalendarWidget calendar;
    QCOMPARE(calendar.locale(), ProgramLocale());
    if (QLocale::system().language() == QLocale::C) {
        QCOMPARE(QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat), QStringLiteral("2026/12/13"));
        QVERIFY(QLocale().standaloneMonthName(12).contains(QStringLiteral("十二")));
    }
    QLocale::setDefault(before);
}

QTEST_MAIN(tst_PlatformGrid)
#include "tst_platform_grid.moc"
