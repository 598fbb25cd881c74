#pragma once
// The list grid (dbgMain): a caption bar, a read-only table over any item model with whole-row highlight,
// columns defined in code, heading clicks with an arrow picture, row styles asked per row, a footer row,
// bookmarks and first/previous/next/last moves with BOF/EOF, and the print settings (PrintInfo).
//
// Rows: a bookmark is the row's position in the bound model (0-based); -1 means no current row.
// Fields: a column's field is matched, without regard to letter case, with the model's horizontal header
// data under CellTextSource::FieldNameRole, or else under Qt::DisplayRole; an empty or unknown field shows
// nothing. Widths are given in twips (1/1440 inch) as the list windows lay them out; they are a least width:
// a column is widened to fit its heading, for figures a typical amount, its footer text, and the texts of the
// rows read (all of them in a short list; in a long one its first and last rows and rows spread between).
#include "DataGridModel.h"
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QHeaderView;
class QLabel;
class QScrollBar;
class QTableView;
class DataGrid;
class DataGridView;
class DataGridFooter;
class TextWidths;

// Print settings of a grid. Page texts: "\t" separates the left, centre and right sections, "\p" is the
// page number and "\P" the page count.
struct GridPrintSettings {
    QString PageHeader;
    QString PageFooter;
    QFont PageHeaderFont;
    QFont PageFooterFont;
    bool RepeatColumnHeaders = true;
    QString PreviewCaption;
    bool PreviewMaximize = false;
    int PreviewInitZoom = 100;          // per cent
    QString OutputFileName;             // non-empty: print to this PDF file instead of a printer
    QString PrinterName;                // empty: the default printer
    QPageLayout PageLayout;             // page size, orientation and margins (PageSetup writes it)
    GridPrintSettings();
};

class GridPrintInfo : public GridPrintSettings {
public:
    explicit GridPrintInfo(DataGrid* grid) : mGrid(grid) {}
    GridPrintInfo(const GridPrintInfo&) = delete;
    GridPrintInfo& operator=(const GridPrintInfo&) = delete;

    // Each returns false and leaves the reason in LastError() when it cannot be done (no printer
    // installed and no output file, a printer that cannot be opened). A cancelled dialog is not a failure.
    bool PrintPreview();
    bool PrintData();
    bool PageSetup();
    QString LastError() const { return mError; }

private:
    friend class GridPrinter;
    DataGrid* mGrid;
    QString mError;
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    using Column = GridColumn;
    using RowStyle = GridRowStyle;
    // Asked for each row as it is drawn or printed, with the row's bookmark.
    using RowStyleFunc = GridRowStyleFunc;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Caption bar (hidden while the caption is empty).
    void setCaption(const QString& text);
    QString caption() const;

    // Data. The model is not owned; binding makes the first row current (no current row when empty).
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;
    QAbstractItemModel* displayModel() const;   // what the grid shows: the columns, formatted, styled
    int rowCount() const;

    // Columns.
    void clearColumns();
    int addColumn(const Column& c);
    void addColumns(const std::vector<Column>& columns);   // in one step: a list's whole layout
    int addColumn(const QString& field, const QString& caption, int widthTwips,
                  Qt::Alignment alignment = Qt::AlignLeft);
    int columnCount() const;
    const Column& column(int col) const;
    void setColumn(int col, const Column& c);
    void setColumnVisible(int col, bool visible);
    void setColumnWidth(int col, int widthTwips);
    int columnWidthPixels(int col) const;       // as shown now (the user may have resized it)
    int twipsToPixels(int twips) const;

    // Values of a row (the model's value; text as shown). An invalid value / "" outside the rows.
    QVariant value(int bookmark, int col) const;
    QString text(int bookmark, int col) const;
    QString text(int col) const { return text(Bookmark(), col); }   // of the current row

    // Headings.
    void setHeadingLines(int lines);
    void setHeadingPicture(int col, const QPixmap& picture);   // a null pixmap removes it
    void clearHeadingPictures();
    void ShowSortIcon(int col, bool ascending);                // arrow on col, none elsewhere
    QPixmap headingPicture(int col) const;
    static QPixmap arrowPicture(bool up);                       // small up / down mark

    // Row styles.
    void setRowStyleCallback(RowStyleFunc f);
    RowStyle rowStyle(int bookmark) const;

    // Footer row.
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setFooterText(int col, const QString& text);
    QString footerText(int col) const;
    void clearFooterTexts();
    QRect footerCellRect(int col) const;    // in the footer widget's coordinates; empty when not shown

    // Current row.
    int Bookmark() const;                   // -1 at BOF/EOF or with no rows
    bool setBookmark(int bookmark);         // false (and no change) when the row does not exist
    bool isBOF() const;
    bool isEOF() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();        // past the last row: EOF, no current row
    void MovePrevious();    // before the first row: BOF, no current row

    // Look.
    void setHighlightColors(const QColor& background, const QColor& text);
    void setRowHeightTwips(int twips);
    // Whether the space below the last row is ruled like empty rows (the list style; on by default).
    void setEmptyRowsShown(bool on);
    int rowHeightPixels() const;
    void setGridFont(const QFont& f);

    QTableView* view() const;
    QHeaderView* heading() const;
    QLabel* captionBar() const { return mCaption; }
    QWidget* footer() const;

    GridPrintInfo PrintInfo;

signals:
    void HeadClick(int col);
    void DblClick();        // also on an empty grid
    void RowColChange();    // the current row changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumnGeometry(int col);
    int columnPixels(int col) const;
    void measureValues(int first, int last, int fromColumn = 0);   // rows of the display model; the columns from one on
    void widenToValues();                      // columns narrower than their values are widened
    void setPosition(int pos);
    void onCurrentChanged();
    void syncScrollBar();

    QLabel* mCaption = nullptr;
    DataGridView* mView = nullptr;
    DataGridModel* mModel = nullptr;
    DataGridFooter* mFooter = nullptr;
    QScrollBar* mHScroll = nullptr;
    std::vector<QString> mFooterTexts;    // per column
    std::vector<int> mValueWidths;        // per column: pixels the texts of the rows measured need
    std::shared_ptr<TextWidths> mTextWidths;   // of the grid's font
    mutable std::shared_ptr<TextWidths> mHeadingWidths;   // of the heading's font
    mutable std::shared_ptr<TextWidths> mBoldWidths;      // of the footer's bold type
    mutable QFont mBoldFor;                               // the grid's font the bold type is of
    int mPos = -1;              // -1 BOF, rowCount() EOF
    bool mSettingPos = false;
    int mRowHeightTwips = 260;
    int mHeadingLines = 1;
};
