/*
 * Puts a caption label, a table view, a footer row and a horizontal scroll bar of its own into one
 * widget, in that order from the top. The view shows a DataGridModel that wraps the caller's
 * source model and holds the column table. Column widths start from twips and are widened to fit
 * headings, footer texts and a sample of cell texts; these widths only grow until the model is
 * reset or a column's geometry is applied again. A record position mPos runs from -1 (before the
 * first row) to rowCount() (after the last). It is mirrored to the view's current row, and
 * RowColChange is raised whenever it moves.
 */
#include "DataGrid.h"
#include "DataGridDelegate.h"
#include "DataGridModel.h"
#include "DataGridView.h"
#include "Fonts.h"
#include "TextWidths.h"
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Used both to draw the arrow picture and to reserve room for it in every column's width.
constexpr int kArrowPixels = 16;   // the sort arrow beside a heading
}  // namespace

// Defaults: A4 portrait with 15 mm margins on every side.
GridPrintSettings::GridPrintSettings()
    : PageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                 QPageLayout::Millimeter)
{
    PageHeaderFont = QFont(QStringLiteral("Noto Sans CJK SC"), 16);
    PageHeaderFont.setBold(true);
    PageFooterFont = QFont(QStringLiteral("Noto Sans CJK SC"), 9);
}

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), PrintInfo(this)
{
    setObjectName(QStringLiteral("dbgMain"));

    mCaption = new QLabel(this);
    mCaption->setObjectName(QStringLiteral("lblCaption"));
    mCaption->setAlignment(Qt::AlignCenter);
    mCaption->setFrameStyle(QFrame::Panel | QFrame::Raised);
    mCaption->setAutoFillBackground(true);
    mCaption->setBackgroundRole(QPalette::Button);
    mCaption->setForegroundRole(QPalette::ButtonText);
    mCaption->hide();

    mView = new DataGridView(this);
    mView->setObjectName(QStringLiteral("tblRows"));
    mModel = new DataGridModel(this);
    mView->setModel(mModel);
    mView->setItemDelegate(new DataGridDelegate(mView));
    mView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mView->setSelectionMode(QAbstractItemView::SingleSelection);
    mView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The grid's own bar sits below the footer. The two bars are kept in step by the connections
    // further down.
    mView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);   // ours sits under the footer
    mView->setWordWrap(false);
    mView->setSortingEnabled(false);
    mView->setTabKeyNavigation(false);
    QHeaderView* vh = mView->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);   // uniform rows: nothing measured per row
    vh->setMinimumSectionSize(1);
    QHeaderView* hh = mView->horizontalHeader();
    hh->setSectionsClickable(true);
    hh->setSectionsMovable(true);
    hh->setHighlightSections(false);
    hh->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    hh->setStretchLastSection(false);
    hh->setMinimumSectionSize(4);

    mFooter = new DataGridFooter(this, mView);
    mFooter->setObjectName(QStringLiteral("footer"));
    mFooter->hide();
    mHScroll = new QScrollBar(Qt::Horizontal, this);
    mHScroll->setObjectName(QStringLiteral("hscroll"));
    mHScroll->hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(mCaption);
    lay->addWidget(mView, 1);
    lay->addWidget(mFooter);
    lay->addWidget(mHScroll);

    // List-grid style: 宋体 9 pt, rows of 260 twips, light green whole-row highlight.
    setGridFont(CjkFont(QStringLiteral("SimSun"), 9));
    setHighlightColors(QColor(198, 225, 176), palette().color(QPalette::ButtonText));

    // sectionClicked gives the logical column, which stays the same when columns have been dragged
    // to new places.
    connect(hh, &QHeaderView::sectionClicked, this, [this](int col) { emit HeadClick(col); });
    auto repaintFooter = [this] { mFooter->update(); };
    connect(hh, &QHeaderView::sectionResized, this, repaintFooter);
    connect(hh, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(hh, &QHeaderView::geometriesChanged, this, [this] { syncScrollBar(); mFooter->update(); });
    QScrollBar* inner = mView->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBar(); });
    // The check stops the two bars feeding each other. Setting the inner bar from mHScroll changes
    // nothing once the values agree.
    connect(inner, &QScrollBar::valueChanged, this, [this](int v) {
        if (mHScroll->value() != v) mHScroll->setValue(v);
        mFooter->update();
    });
    connect(mHScroll, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(mView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { onCurrentChanged(); });
    // New or changed rows can only widen columns; nothing here narrows them.
    auto measure = [this](int first, int last) {
        measureValues(first, last);
        widenToValues();
    };
    connect(mModel, &QAbstractItemModel::rowsInserted, this,
            [measure](const QModelIndex&, int first, int last) { measure(first, last); });
    connect(mModel, &QAbstractItemModel::dataChanged, this,
            [measure](const QModelIndex& tl, const QModelIndex& br) { measure(tl.row(), br.row()); });
    // Widths are zeroed so that the texts of the old rows no longer hold columns wide. mPos is set
    // to -1 first, so moving to row 0 counts as a change and RowColChange is raised even if row 0
    // was current before.
    connect(mModel, &QAbstractItemModel::modelReset, this, [this] {
        mValueWidths.assign(size_t(columnCount()), 0);
        measureValues(0, rowCount() - 1);
        widenToValues();
        mPos = -1;
        setPosition(rowCount() > 0 ? 0 : -1);
    });
    // The viewport gets double-clicks; the view itself gets the Show event used to scroll late.
    mView->viewport()->installEventFilter(this);
    mView->installEventFilter(this);
}

DataGrid::~DataGrid()
{
    // The view and footer read the column table while they go; they go first.
    delete mFooter;
    delete mView;
    delete mModel;
}

// An empty text hides the caption label.
void DataGrid::setCaption(const QString& text)
{
    mCaption->setText(text);
    mCaption->setVisible(!text.isEmpty());
}

QString DataGrid::caption() const { return mCaption->text(); }

void DataGrid::setModel(QAbstractItemModel* model)
{
    mModel->setSourceModel(model);   // the reset makes the first row current
    // Each column's width and hidden flag are set again from the measurements the reset has just
    // made.
    for (int c = 0; c < columnCount(); ++c) applyColumnGeometry(c);
}

QAbstractItemModel* DataGrid::model() const { return mModel->sourceModel(); }
QAbstractItemModel* DataGrid::displayModel() const { return mModel; }
int DataGrid::rowCount() const { return mModel->rowCount(); }

void DataGrid::clearColumns()
{
    mModel->removeAllColumns();
    mFooterTexts.clear();
    mValueWidths.clear();
    mFooter->update();
}

// Returns the index of the new column.
int DataGrid::addColumn(const Column& c)
{
    addColumns({c});
    return columnCount() - 1;
}

void DataGrid::addColumns(const std::vector<Column>& columns)
{
    if (columns.empty()) return;
    const int first = columnCount();
    // The side tables are grown before the model gains the columns, so anything that reads them by
    // column during the append finds an entry.
    mFooterTexts.resize(size_t(first) + columns.size());
    mValueWidths.resize(size_t(first) + columns.size());
    mModel->appendColumns(columns);
    // Only the new columns are measured; existing widths stay.
    measureValues(0, rowCount() - 1, first);
    for (int col = first; col < columnCount(); ++col) applyColumnGeometry(col);
}

int DataGrid::addColumn(const QString& field, const QString& caption, int widthTwips, Qt::Alignment alignment)
{
    Column c;
    c.field = field;
    c.caption = caption;
    c.width = widthTwips;
    c.alignment = alignment;
    return addColumn(c);
}

int DataGrid::columnCount() const { return mModel->columnCount(); }

const DataGrid::Column& DataGrid::column(int col) const { return mModel->column(col); }

void DataGrid::setColumn(int col, const Column& c)
{
    if (col < 0 || col >= columnCount()) return;
    mModel->setColumn(col, c);
    applyColumnGeometry(col);
}

void DataGrid::setColumnVisible(int col, bool visible)
{
    if (col < 0 || col >= columnCount()) return;
    mModel->setColumnVisible(col, visible);
    applyColumnGeometry(col);
}

void DataGrid::setColumnWidth(int col, int widthTwips)
{
    if (col < 0 || col >= columnCount()) return;
    mModel->setColumnWidth(col, widthTwips);
    applyColumnGeometry(col);
}

int DataGrid::columnWidthPixels(int col) const { return mView->columnWidth(col); }

// 1440 twips make an inch. At 96 dpi, 260 twips give qRound(17.33) = 17 pixels.
int DataGrid::twipsToPixels(int twips) const { return qRound(double(twips) * logicalDpiX() / 1440.0); }

// A width in twips was chosen for a font of other widths: it is the least a column gets. The column is widened
// so that its heading fits in the heading lines with room for the sort arrow; in a column of figures (not
// left-aligned), so that a figure such as a day's takings fits, in the bold type of the footer; and so that its
// footer text and the texts of the rows measured fit.
int DataGrid::columnPixels(int col) const
{
    const Column& c = column(col);
    QHeaderView* hh = mView->horizontalHeader();
    // Widths as QFontMetrics gives them, kept: a refresh widens every column again.
    if (!mHeadingWidths || mHeadingWidths->font() != hh->font()) mHeadingWidths = TextWidths::of(hh->font());
    if (!mBoldWidths || mBoldFor != font()) {
        QFont bold = font();
        bold.setBold(true);
        mBoldWidths = TextWidths::of(bold);
        mBoldFor = font();
    }
    const int margin = hh->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, hh);
    const QString& caption = c.caption;
    // A heading is shared among the heading lines only when it is wider than the width given; a shorter one keeps
    // one line, also beside the arrow.
    const int given = twipsToPixels(c.width);
    // For example, a five-character caption wider than its given width, with two heading lines,
    // gets (5 + 1) / 2 = 3 characters per line. That makes two pieces, and the wider one counts.
    int perLine = int(caption.size());
    if (mHeadingLines > 1 && mHeadingWidths->width(caption) > given)
        perLine = (perLine + mHeadingLines - 1) / mHeadingLines;
    int text = 0;
    // An empty caption gives perLine 0, so the loop is skipped and the text width is 0.
    for (int i = 0; perLine > 0 && i < caption.size(); i += perLine)
        text = qMax(text, mHeadingWidths->width(caption.mid(i, perLine)));
    // A heading section holds its text and the arrow picture, each with the heading's margin on both sides, and
    // its edges.
    const int headingRoom = 4 * margin + 4;
    int w = qMax(given, text + kArrowPixels + headingRoom);
    // A footer cell's text is inset on each side (its one-pixel frame lies within), with a pixel to spare on each.
    const int footerRoom = 2 * (DataGridFooter::kTextInset + 1);
    // A day's takings: a typical large figure, as the footer's bold type writes it.
    static const QString kTypicalFigure = QStringLiteral("123456.75");
    // Right-aligned or centred columns, and columns with no horizontal flag, are taken to hold
    // figures.
    if (!(c.alignment & Qt::AlignLeft)) w = qMax(w, mBoldWidths->width(kTypicalFigure) + footerRoom);
    const QString& footer = mFooterTexts[size_t(col)];
    if (!footer.isEmpty()) w = qMax(w, mBoldWidths->width(footer) + footerRoom);
    // mValueWidths can be shorter than the column table, so it is checked before use.
    if (size_t(col) < mValueWidths.size()) w = qMax(w, mValueWidths[size_t(col)]);
    return w;
}

void DataGrid::applyColumnGeometry(int col)
{
    const Column& c = column(col);
    // This sets the computed width outright, so a column the user widened goes back to it.
    mView->setColumnWidth(col, columnPixels(col));
    mView->setColumnHidden(col, !c.visible);
    mFooter->update();
}

// Unlike applyColumnGeometry, this only grows columns, so a column the user widened keeps its
// width.
void DataGrid::widenToValues()
{
    for (int col = 0; col < columnCount(); ++col) {
        const int want = columnPixels(col);
        if (mView->columnWidth(col) < want) mView->setColumnWidth(col, want);
    }
    mFooter->update();
}

void DataGrid::measureValues(int first, int last, int fromColumn)
{
    mValueWidths.resize(size_t(columnCount()));
    first = qMax(0, first);
    last = qMin(last, rowCount() - 1);
    if (first > last || columnCount() == 0) return;
    // A long list is measured on a sample: its first and last rows (the newest and largest numbers stand
    // at one end or the other) and rows spread evenly between, never on every one of a million rows. The rows
    // between are taken in short runs: neighbouring rows lie together in memory, rows far apart each cost a
    // fetch from it.
    constexpr int kRowsAtEachEnd = 200, kRowsBetween = 200, kRowsInARun = 10;
    std::vector<int> rows;
    // At most 600 rows are read in full. For rows 0–9999 the reads are rows 0–199 and 9800–9999,
    // plus 20 runs of 10 rows at 200 + int(i × 9590 / 21): the first run starts at 656 and the
    // last at 9333.
    if (last - first + 1 <= 2 * kRowsAtEachEnd + kRowsBetween) {
        for (int r = first; r <= last; ++r) rows.push_back(r);
    } else {
        for (int r = first; r < first + kRowsAtEachEnd; ++r) rows.push_back(r);
        constexpr int runs = kRowsBetween / kRowsInARun;
        // One run's length is taken off the span, so the last run ends before the block of rows at
        // the end.
        const double step = double(last - first + 1 - 2 * kRowsAtEachEnd - kRowsInARun) / (runs + 1);
        for (int i = 1; i <= runs; ++i) {
            const int start = first + kRowsAtEachEnd + int(i * step);
            for (int r = start; r < start + kRowsInARun; ++r) rows.push_back(r);
        }
        for (int r = last - kRowsAtEachEnd + 1; r <= last; ++r) rows.push_back(r);
    }
    // Room the view leaves around a cell's text (the focus frame's margin and a pixel on each side), the grid
    // line and a pixel to spare.
    const int focusMargin = mView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, mView);
    const int cellRoom = 2 * (focusMargin + 1) + 3;
    if (!mTextWidths || mTextWidths->font() != font()) mTextWidths = TextWidths::of(font());
    std::vector<QString> texts;
    texts.reserve(rows.size());
    for (int col = qMax(0, fromColumn); col < columnCount(); ++col) {
        // Hidden columns are not measured and keep the width they had.
        if (!column(col).visible) continue;
        texts.clear();
        for (int r : rows) texts.push_back(mModel->text(r, col));
        const int widest = mTextWidths->widest(texts);
        // A column whose sampled texts are all empty keeps its width.
        if (widest > 0) {
            int& w = mValueWidths[size_t(col)];
            w = qMax(w, widest + cellRoom);
        }
    }
}

// The editable value from the source model, with no bounds check here, while text() returns the
// shown text and gives an empty string when out of range.
QVariant DataGrid::value(int bookmark, int col) const { return mModel->sourceValue(bookmark, col, Qt::EditRole); }

QString DataGrid::text(int bookmark, int col) const
{
    if (bookmark < 0 || bookmark >= rowCount() || col < 0 || col >= columnCount()) return QString();
    return mModel->text(bookmark, col);
}

// At least one line. The heading's height follows the lines times the font height plus 8, and
// every width is recomputed because the wrapping of a caption depends on the number of lines.
void DataGrid::setHeadingLines(int lines)
{
    mHeadingLines = qMax(1, lines);
    mModel->setHeadingsWrap(mHeadingLines > 1);
    QFontMetrics fm(mView->horizontalHeader()->font());
    mView->horizontalHeader()->setMinimumHeight(mHeadingLines * fm.height() + 8);
    for (int c = 0; c < columnCount(); ++c) applyColumnGeometry(c);
}

void DataGrid::setHeadingPicture(int col, const QPixmap& picture)
{
    mModel->setHeaderData(col, Qt::Horizontal, picture, Qt::DecorationRole);
}

void DataGrid::clearHeadingPictures()
{
    // Only columns that carry a picture are changed.
    for (int col = 0; col < columnCount(); ++col)
        if (!headingPicture(col).isNull()) setHeadingPicture(col, QPixmap());
}

// Exactly one column shows an arrow after this call.
void DataGrid::ShowSortIcon(int col, bool ascending)
{
    clearHeadingPictures();
    setHeadingPicture(col, arrowPicture(ascending));
}

QPixmap DataGrid::headingPicture(int col) const
{
    return mModel->headerData(col, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>();
}

// A 16 × 16 transparent pixmap with a dark grey triangle, pointing up for ascending and down
// otherwise.
QPixmap DataGrid::arrowPicture(bool up)
{
    QPixmap pm(kArrowPixels, kArrowPixels);   // 240 twips
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    QPainterPath path;
    if (up) {
        path.moveTo(8, 4); path.lineTo(13, 11); path.lineTo(3, 11);
    } else {
        path.moveTo(3, 5); path.lineTo(13, 5); path.lineTo(8, 12);
    }
    path.closeSubpath();
    p.drawPath(path);
    return pm;
}

void DataGrid::setRowStyleCallback(RowStyleFunc f)
{
    mModel->setRowStyle(std::move(f));
    // Repaints at once so the callback's styles show without a data change.
    mView->viewport()->update();
}

DataGrid::RowStyle DataGrid::rowStyle(int bookmark) const { return mModel->rowStyle(bookmark); }

void DataGrid::setFooterVisible(bool on)
{
    // The footer is one row high plus 2 pixels.
    mFooter->setFixedHeight(rowHeightPixels() + 2);
    mFooter->setVisible(on);
}

bool DataGrid::footerVisible() const { return !mFooter->isHidden(); }

void DataGrid::setFooterText(int col, const QString& text)
{
    if (col < 0 || col >= columnCount()) return;
    mFooterTexts[size_t(col)] = text;
    // A longer footer text widens its column; a shorter one does not narrow it.
    widenToValues();
}

QString DataGrid::footerText(int col) const
{
    return col >= 0 && col < columnCount() ? mFooterTexts[size_t(col)] : QString();
}

void DataGrid::clearFooterTexts()
{
    // Columns keep the width that earlier texts gave them.
    for (auto& t : mFooterTexts) t.clear();
    mFooter->update();
}

QRect DataGrid::footerCellRect(int col) const { return mFooter->cellRect(col); }

int DataGrid::Bookmark() const
{
    // Gives -1 both before the first row and after the last.
    return mPos >= 0 && mPos < rowCount() ? mPos : -1;
}

bool DataGrid::setBookmark(int bookmark)
{
    if (bookmark < 0 || bookmark >= rowCount()) return false;
    setPosition(bookmark);
    return true;
}

// With no rows, both isBOF and isEOF hold.
bool DataGrid::isBOF() const { return rowCount() == 0 || mPos < 0; }
bool DataGrid::isEOF() const { return rowCount() == 0 || mPos >= rowCount(); }

void DataGrid::MoveFirst() { setPosition(rowCount() > 0 ? 0 : -1); }
void DataGrid::MoveLast() { setPosition(rowCount() > 0 ? rowCount() - 1 : -1); }

void DataGrid::MoveNext()
{
    // From the last row this moves to EOF. With 3 rows, mPos 2 becomes 3: Bookmark gives -1 and
    // the selection is cleared. At EOF it stays.
    if (rowCount() > 0 && mPos < rowCount()) setPosition(mPos + 1);
}

void DataGrid::MovePrevious()
{
    if (rowCount() > 0 && mPos >= 0) setPosition(mPos - 1);
}

void DataGrid::setPosition(int pos)
{
    const int n = rowCount();
    // Clamped to -1..n, so stepping past either end lands on BOF or EOF rather than beyond them.
    pos = qBound(-1, pos, n);
    const bool changed = pos != mPos;
    mPos = pos;
    // The flag makes onCurrentChanged ignore the selection changes made here, so RowColChange is
    // raised at most once, below.
    mSettingPos = true;
    QItemSelectionModel* sel = mView->selectionModel();
    if (pos >= 0 && pos < n) {
        int col = 0;
        while (col < columnCount() && mView->isColumnHidden(col)) ++col;
        QModelIndex idx = mModel->index(pos, qMin(col, qMax(0, columnCount() - 1)));
        if (idx.isValid()) {
            sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // When the view is not yet shown, eventFilter scrolls on its Show event.
            if (mView->isVisible()) mView->scrollTo(idx);   // else when the grid is shown
        }
    } else {
        sel->clearCurrentIndex();
        sel->clearSelection();
    }
    mSettingPos = false;
    if (changed) emit RowColChange();
}

void DataGrid::onCurrentChanged()
{
    if (mSettingPos) return;
    QModelIndex cur = mView->currentIndex();
    // An invalid current index with rows present keeps mPos unchanged.
    int pos = cur.isValid() ? cur.row() : (rowCount() == 0 ? -1 : mPos);
    if (pos != mPos) {
        mPos = pos;
        emit RowColChange();
    }
}

void DataGrid::setHighlightColors(const QColor& background, const QColor& text)
{
    QPalette pal = mView->palette();
    // Both groups are set so the highlight looks the same when the grid loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, background);
        pal.setColor(group, QPalette::HighlightedText, text);
    }
    mView->setPalette(pal);
}

void DataGrid::setRowHeightTwips(int twips)
{
    mRowHeightTwips = twips;
    // Rows and footer follow the new height together.
    mView->verticalHeader()->setDefaultSectionSize(rowHeightPixels());
    mFooter->setFixedHeight(rowHeightPixels() + 2);
}

// At least one pixel, even for a height of zero twips.
int DataGrid::rowHeightPixels() const { return qMax(1, twipsToPixels(mRowHeightTwips)); }

void DataGrid::setGridFont(const QFont& f)
{
    setFont(f);
    // The heading lines are applied again too, so the heading height and the column widths follow
    // the new font.
    setRowHeightTwips(mRowHeightTwips);
    setHeadingLines(mHeadingLines);
}

QTableView* DataGrid::view() const { return mView; }
QHeaderView* DataGrid::heading() const { return mView->horizontalHeader(); }
QWidget* DataGrid::footer() const { return mFooter; }

void DataGrid::syncScrollBar()
{
    QScrollBar* inner = mView->horizontalScrollBar();
    mHScroll->setRange(inner->minimum(), inner->maximum());
    mHScroll->setPageStep(inner->pageStep());
    mHScroll->setSingleStep(inner->singleStep());
    mHScroll->setValue(inner->value());
    // The bar is hidden when there is nothing to scroll.
    mHScroll->setVisible(inner->maximum() > inner->minimum());
}

// Events are passed on to the base class, so the view still handles the double-click itself.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mView->viewport() && event->type() == QEvent::MouseButtonDblClick) emit DblClick();
    if (watched == mView && event->type() == QEvent::Show && mView->currentIndex().isValid())
        mView->scrollTo(mView->currentIndex());
    return QWidget::eventFilter(watched, event);
}

void DataGrid::setEmptyRowsShown(bool on)
{
    mView->emptyRows = on;
    mView->viewport()->update();
}
