/*
 * Draws the period report's rows as two series, money and quantity, over a category x axis of
 * period labels, in a window with a tool band. setRows or setSeries fills the points and labels
 * first; Form_Load then builds the axes, saves the loaded ranges and adds the series through
 * ShowSeries. Whenever the plot's width changes, fitAxisLabels picks which labels to show, and
 * queues keepLabelsOffTitle, which shrinks them until they clear the axis title. A tool click sets
 * a mouse mode, which eventFilter turns into zoom, rotation or scrolling on drags; Reset restores
 * the ranges Form_Load saved.
 */
#include "frmChart.h"

#include "frmReport.h"
#include "core/InputCheck.h"
#include "core/RecordSet.h"
#include "platform/CommandBar.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include <QApplication>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>

namespace {

const QString kBarTool = QStringLiteral("barTool");
// Every tool of the band: after any click, all of them except the clicked one are shown unpressed,
// so only one mode button stays down.
const char* const kBarTools[] = {"tlReset", "tlDrag", "tlRotate", "tlScale", "tlOutput", "tlCharType"};
// Up to this many rows each point carries a marker, so that a lone point, which no line joins, shows.
constexpr int kMarkedPoints = 100;
// A single blank category, placed only on an empty axis; axisLabels drops it again.
const QString kBlankLabel = QStringLiteral(" ");

// Twips are 1440 per inch and pixels 96 per inch; e.g. 7980 twips give 532 pixels.
int twips(int t) { return qRound(t * 96.0 / 1440.0); }

}  // namespace

frmChart::frmChart(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(QStringLiteral("图形分析"));
    setWindowModality(Qt::ApplicationModal);
    // 7980 x 5430 twips: a window of 532 x 362 pixels.
    resize(twips(7980), twips(5430));

    acbMain = new CommandBar(this, this);
    acbMain->AddPopupBand(QStringLiteral("popPrint"), QStringLiteral("打印"));
    acbMain->AddTool(QStringLiteral("popPrint"), QStringLiteral("tlToPrinter"), QStringLiteral("输出到打印机"));
    acbMain->AddTool(QStringLiteral("popPrint"), QStringLiteral("tlToClipboard"), QStringLiteral("输出到剪贴板"));
    acbMain->AddPopupBand(QStringLiteral("popChartType"), QStringLiteral("图表类型"));
    acbMain->AddTool(QStringLiteral("popChartType"), QStringLiteral("tlShowPlot"), QStringLiteral("曲线图"));
    acbMain->AddTool(QStringLiteral("popChartType"), QStringLiteral("tlShowArea"), QStringLiteral("块状图"));
    acbMain->AddToolBand(kBarTool, QStringLiteral("工具条"));
    acbMain->AddTool(kBarTool, QStringLiteral("tlReset"), QStringLiteral("还原"));
    acbMain->AddTool(kBarTool, QStringLiteral("tlDrag"), QStringLiteral("拖动"));
    acbMain->AddTool(kBarTool, QStringLiteral("tlRotate"), QStringLiteral("旋转"));
    acbMain->AddTool(kBarTool, QStringLiteral("tlScale"), QStringLiteral("缩放"));
    acbMain->AddTool(kBarTool, QStringLiteral("tlOutput"), QStringLiteral("输出图表"), QString(), QStringLiteral("popPrint"));
    acbMain->AddTool(kBarTool, QStringLiteral("tlCharType"), QStringLiteral("图形类型"), QString(),
                     QStringLiteral("popChartType"));
    connect(acbMain, &CommandBar::ToolClick, this, &frmChart::acbMain_ToolClick);

    auto* chart = new QChart;
    chtMain = new QChartView(chart, this);
    chtMain->setObjectName(QStringLiteral("chtMain"));
    chtMain->setRenderHint(QPainter::Antialiasing);
    // The viewport gets the mouse events, so the filter has to sit there to see drags before the
    // chart view handles them.
    chtMain->viewport()->installEventFilter(this);
    setCentralWidget(chtMain);   // the tool band above, the chart in the rest
    // Esc closes the window, as it closes every dialog.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

QChart* frmChart::chart() const { return chtMain->chart(); }

void frmChart::setSeries(const QStringList& labels, const QList<double>& money, const QList<double>& amount)
{
    mLabels = labels;
    mMoney.clear();
    mAmount.clear();
    for (int k = 0; k < labels.size(); ++k) {
        // Point k sits at x = k + 1; value() gives 0 for a figure missing from a list shorter than
        // the labels.
        mMoney << QPointF(k + 1, money.value(k));
        mAmount << QPointF(k + 1, amount.value(k));
    }
}

void frmChart::setRows(RecordSet* rows, bool monthReport)
{
    mMoney.clear();
    mAmount.clear();
    mLabels.clear();
    // Cleared first, so a null set leaves an empty chart rather than old points.
    if (!rows) return;
    const int n = rows->RecordCount();
    mMoney.reserve(n);
    mAmount.reserve(n);
    mLabels.reserve(n);
    int k = 0;
    // Reading leaves the set's cursor at its end.
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
        ++k;
        mMoney << QPointF(k, rows->amount(QStringLiteral("SumMoney")).toDouble());
        mAmount << QPointF(k, rows->amount(QStringLiteral("SumAmount")).toDouble());
        const QVariant period = rows->value(QStringLiteral("ReportDate"));
        QString label = period.toString();
        // A day label is taken as a date, or parsed from its text, and written as DateToText gives
        // it; a text that is no date stays as it is, and month labels are never changed.
        if (!monthReport) {
            QDate d = period.toDate();
            if (!d.isValid()) d = ParseInputDate(label);
            if (d.isValid()) label = DateToText(d);
        }
        mLabels << label;
    }
}

void frmChart::Form_Load()
{
    QChart* c = chart();
    c->setTitle(curChartCaption);
    c->legend()->setVisible(true);
    c->legend()->setAlignment(Qt::AlignBottom);

    mAxisX = new QCategoryAxis;
    mAxisX->setTitleText(QStringLiteral("日期"));
    mAxisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    mAxisX->setTruncateLabels(false);
    mAxisY = new QValueAxis;
    mAxisY->setTitleText(QStringLiteral("数据"));
    c->addAxis(mAxisX, Qt::AlignBottom);
    c->addAxis(mAxisY, Qt::AlignLeft);

    const int n = int(mLabels.size());
    mX0 = 0.5;
    // The points stand half a period in from each side; e.g. three periods give an x range of 0.5
    // to 3.5.
    mX1 = qMax(n, 1) + 0.5;   // an empty report keeps the room of one period, so the axes stand in place
    // A width no plot has forces fitAxisLabels to lay the labels out.
    mLabelsWidth = -1;
    mWidestLabel = 0;
    mLabelsFont = mAxisX->labelsFont();
    const QFontMetrics fm(mLabelsFont);
    for (const QString& l : mLabels) mWidestLabel = std::max(mWidestLabel, fm.horizontalAdvance(l));
    mAxisX->setStartValue(mX0);
    fitAxisLabels();
    // Both bounds start at 0, so the y axis always holds zero; e.g. values 10 to 50 give 0 to 52.5
    // before the nice numbers round it.
    qreal lo = 0, hi = 0;
    for (const QList<QPointF>* s : {&mMoney, &mAmount})
        for (const QPointF& p : *s) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    // Without points, or with all of them on one value, the range is still one unit high.
    if (hi <= lo) hi = lo + 1;
    hi += (hi - lo) * 0.05;   // the highest point's marker stands inside the plot, not on its edge
    mAxisX->setRange(mX0, mX1);
    mAxisY->setRange(lo, hi);
    mAxisY->applyNiceNumbers();
    // Read after the rounding, so Reset brings back the range as first shown.
    mY0 = mAxisY->min();
    mY1 = mAxisY->max();

    mMode = MouseMode::None;
    mArea = false;
    ShowSeries();
    // The labels that fit depend on the plot's width: laid out again whenever it changes.
    connect(c, &QChart::plotAreaChanged, this, &frmChart::fitAxisLabels, Qt::UniqueConnection);
}

void frmChart::fitAxisLabels()
{
    if (!mAxisX) return;
    const int n = int(mLabels.size());
    const QRectF plot = chart()->plotArea();
    // Before the first layout the plot has no width yet: the window's width less 120 pixels stands
    // in, and is never below 1.
    const int room = plot.width() > 1 ? int(plot.width()) : std::max(1, width() - 120);
    // Nothing to do for the same width; rebuilding the categories would itself change the plot
    // area.
    if (room == mLabelsWidth) return;
    mLabelsWidth = room;
    // The axis font goes back to its full size first, so a wider plot gets full-size labels again
    // after keepLabelsOffTitle shrank them.
    if (mAxisX->labelsFont() != mLabelsFont) mAxisX->setLabelsFont(mLabelsFont);
    const QFontMetrics fm(mLabelsFont);
    const int gap = fm.height() / 2 + 4;
    // Side by side when every label fits so; else stood upright, each as wide as a line is high, and only
    // every step-th label, evenly, as many as the width takes.
    int step = 1, angle = 0;
    // E.g. 30 labels of 60 pixels with a 12-pixel gap need 2160 pixels; in 600, with 16-pixel
    // lines, 600 / 28 = 21 fit upright, so step = 2 and labels 1, 3, ..., 29 are shown.
    if (n * (mWidestLabel + gap) > room) {
        angle = -90;
        const int fits = std::max(1, room / (fm.height() + gap));
        step = (n + fits - 1) / fits;
    }
    for (const QString& l : mAxisX->categoriesLabels()) mAxisX->remove(l);
    // Label k - 1 goes on the category ending at k, which is where its point stands, since labels
    // are drawn on the value.
    for (int k = 1; k <= n; k += step) mAxisX->append(mLabels[k - 1], k);
    // An axis without a category is left unplaced, its title in the corner: a blank one keeps it in place.
    if (n == 0) mAxisX->append(kBlankLabel, 1);
    mAxisX->setLabelsAngle(angle);
    mAxisX->setStartValue(mX0);
    // Called while the chart lays itself out: the labels are placed once that is done.
    QMetaObject::invokeMethod(this, &frmChart::keepLabelsOffTitle, Qt::QueuedConnection);
}

void frmChart::keepLabelsOffTitle()
{
    // The chart gives its axes at most two fifths of its height. In a low window upright dates need more than
    // the x axis gets there, and they would run into its title: they are drawn smaller until they clear it.
    constexpr qreal kSmallestPoints = 6;
    if (!mAxisX || !chtMain->scene()) return;
    const QString title = mAxisX->titleText();
    for (;;) {
        // The layout is run first, so the geometry measured reflects the font set in the pass
        // before.
        if (chart()->layout()) chart()->layout()->activate();
        qreal titleTop = -1, labelsBottom = -1;
        for (QGraphicsItem* item : chtMain->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible()) continue;
            const QString t = text->toPlainText();
            const QRectF r = text->sceneBoundingRect();
            // The title and the labels are found among the scene's text items by their text; a
            // label counts only below the plot.
            if (t == title) titleTop = r.top();
            else if (!t.isEmpty() && mLabels.contains(t) && r.top() >= chart()->plotArea().bottom())
                labelsBottom = std::max(labelsBottom, r.bottom());
        }
        QFont font = mAxisX->labelsFont();
        // Stops when no title is found, when the labels clear it, or at 6 points.
        if (titleTop < 0 || labelsBottom <= titleTop || font.pointSizeF() <= kSmallestPoints) return;
        // Half a point smaller on each pass; e.g. from 9 points, at most six passes.
        font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.5));
        mAxisX->setLabelsFont(font);
    }
}

void frmChart::ShowSeries()
{
    QChart* c = chart();
    c->removeAllSeries();
    const struct {
        const QList<QPointF>* points;
        const char* name;
    } series[] = {{&mMoney, "销售金额"}, {&mAmount, "销售数量"}};
    for (const auto& s : series) {
        auto* line = new QLineSeries;
        line->replace(*s.points);
        const bool marked = s.points->size() <= kMarkedPoints;
        line->setPointsVisible(marked);
        QAbstractSeries* shown = line;
        if (mArea) {
            auto* area = new QAreaSeries(line);
            // The line becomes the area's child, so removeAllSeries, deleting the area, deletes
            // the line with it.
            line->setParent(area);
            area->setPointsVisible(marked);
            shown = area;
        }
        shown->setName(QString::fromUtf8(s.name));
        c->addSeries(shown);
        // The axes are attached only after the series was added to the chart; a series outside a
        // chart takes no axis.
        shown->attachAxis(mAxisX);
        shown->attachAxis(mAxisY);
    }
}

QList<QPointF> frmChart::points(int series) const
{
    const QList<QAbstractSeries*> all = chart()->series();
    if (series < 0 || series >= all.size()) return {};
    // An area series keeps its points in the line it was built on.
    if (auto* area = qobject_cast<QAreaSeries*>(all[series])) return area->upperSeries()->points();
    if (auto* line = qobject_cast<QLineSeries*>(all[series])) return line->points();
    return {};
}

QStringList frmChart::axisLabels() const
{
    QStringList out = mAxisX ? mAxisX->categoriesLabels() : QStringList();
    out.removeAll(kBlankLabel);
    return out;
}

void frmChart::acbMain_ToolClick(const QString& tool)
{
    const auto mode = [&](MouseMode m, Qt::CursorShape cursor) {
        mMode = m;
        // A drag under way does not carry into the new mode.
        mChanging = false;
        chtMain->viewport()->setCursor(cursor);
        acbMain->SetPressed(kBarTool, tool, true);
    };
    if (tool == QLatin1String("tlScale")) {
        mode(MouseMode::Scale, Qt::SizeVerCursor);
    } else if (tool == QLatin1String("tlRotate")) {
        mode(MouseMode::Rotate, Qt::CrossCursor);
    } else if (tool == QLatin1String("tlDrag")) {
        mode(MouseMode::Move, Qt::SizeAllCursor);
    } else if (tool == QLatin1String("tlReset")) {
        Reset();
    } else if (tool == QLatin1String("tlToPrinter")) {
        if (!PrintChart())
            MsgBox::Show(QStringLiteral("打印失败，请检查您的系统中是否正确安装了打印机！"), MsgBox::Critical,
                         QStringLiteral("打印"));
    } else if (tool == QLatin1String("tlToClipboard")) {
        CopyChart();
    } else if (tool == QLatin1String("tlShowPlot") || tool == QLatin1String("tlShowArea")) {
        // Only the series are rebuilt; the axes and the present zoom stay.
        mArea = tool == QLatin1String("tlShowArea");
        ShowSeries();
    }
    for (const char* t : kBarTools)
        if (tool != QLatin1String(t)) acbMain->SetPressed(kBarTool, QLatin1String(t), false);
}

void frmChart::Reset()
{
    mMode = MouseMode::None;
    mChanging = false;
    // The view's rotation is undone, the chart's zoom and scrolling are undone, and the ranges
    // saved in Form_Load are set again.
    chtMain->resetTransform();
    chart()->zoomReset();
    if (mAxisX) mAxisX->setRange(mX0, mX1);
    if (mAxisY) mAxisY->setRange(mY0, mY1);
    chtMain->viewport()->unsetCursor();
}

bool frmChart::PrintChart()
{
    QPrinter printer(QPrinter::HighResolution);
    // With an output file, a PDF is written and no printer is needed; otherwise no installed
    // printer means failure.
    if (!printOutputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printOutputFile);
    } else if (!GridPrinter::printerAvailable()) {
        return false;
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The chart is laid out again at the page's proportions, a thousand points wide, so that the header and
    // the labels get the room of the page rather than that of the window.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSizeF shown = chart()->size();
    // E.g. a page 1.41 times as wide as high gives a chart of 1000 x 709 to print.
    const QSizeF printed(1000, 1000.0 * page.height() / page.width());
    chart()->resize(printed);
    if (chart()->layout()) chart()->layout()->activate();
    fitAxisLabels();
    keepLabelsOffTitle();
    chtMain->scene()->render(&painter, QRectF(0, 0, page.width(), page.height()),
                             QRectF(chart()->pos(), printed));
    // Back to the window's size, with the labels laid out again for it.
    chart()->resize(shown);
    if (chart()->layout()) chart()->layout()->activate();
    fitAxisLabels();
    keepLabelsOffTitle();
    return painter.end();
}

void frmChart::CopyChart() { QApplication::clipboard()->setPixmap(chtMain->grab()); }

bool frmChart::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse events pass on untouched unless they come from the viewport while a mode is set.
    if (watched != chtMain->viewport() || mMode == MouseMode::None) return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) break;
        mChanging = true;
        mLastPos = me->position().toPoint();
        // Consumed while in a mode, so the chart view does not handle the press itself.
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!mChanging || !(me->buttons() & Qt::LeftButton)) break;
        const QPoint pos = me->position().toPoint();
        const QPoint d = pos - mLastPos;
        mLastPos = pos;
        switch (mMode) {
        // Each pixel dragged up zooms by 1 %: 10 pixels up gives a factor of 1.01^10, about 1.105.
        case MouseMode::Scale: chart()->zoom(qPow(1.01, -d.y())); break;
        // Half a degree per pixel moved sideways.
        case MouseMode::Rotate: chtMain->rotate(d.x() * 0.5); break;
        // Scene y grows downwards and the chart's y upwards, so only x is negated.
        case MouseMode::Move: chart()->scroll(-d.x(), d.y()); break;
        case MouseMode::None: break;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && mChanging) {
            mChanging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmChart::Form_Unload() { chtMain->viewport()->unsetCursor(); }

void frmChart::closeEvent(QCloseEvent* e)
{
    // Restores the viewport's cursor that a mode set.
    Form_Unload();
    QMainWindow::closeEvent(e);
}

void ShowReportChart()
{
    frmReport* report = frmReport::instance();
    // Built afresh at each opening and shown modally from here.
    frmChart chart;
    chart.curChartCaption = report->curReportCaption;
    // Without a loaded report or its result set the chart opens empty, on its one-period axes.
    if (report->isLoaded() && report->rsClone) chart.setRows(report->rsClone.get(), report->isMonthReport());
    chart.Form_Load();
    if (const QScreen* screen = QApplication::primaryScreen())
        chart.move(screen->availableGeometry().center() - chart.rect().center());
    Modal::Exec(&chart);
}
