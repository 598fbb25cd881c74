#pragma once
// "图形分析": the rows of the period report drawn as two series, the money and the quantity of each period,
// point k at x = k in the report's current row order. The mouse moves, scales or rotates the drawing in the
// mode its tool chose; "还原" restores the loaded view. Loaded afresh at every opening.
#include <QList>
#include <QFont>
#include <QMainWindow>
#include <QPointF>
#include <QStringList>

class CommandBar;
class QCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;
class RecordSet;

class frmChart : public QMainWindow {
    Q_OBJECT
public:
    enum class MouseMode { None, Rotate, Scale, Move };

    explicit frmChart(QWidget* parent = nullptr);

    QString curChartCaption;        // the header; set before Form_Load
    QString printOutputFile;        // non-empty: the printout goes to this PDF file instead of the printer

    CommandBar* acbMain = nullptr;
    QChartView* chtMain = nullptr;

    MouseMode mouseMode() const { return mMode; }
    bool isAreaChart() const { return mArea; }
    // The points of a series (0: money, 1: quantity) and the x-axis labels, as drawn.
    QList<QPointF> points(int series) const;
    QStringList axisLabels() const;
    QChart* chart() const;

    // The rows of a report result, read from its first row on (the set is moved).
    void setRows(RecordSet* rows, bool monthReport);
    // The same from values at hand: one label and two figures per period.
    void setSeries(const QStringList& labels, const QList<double>& money, const QList<double>& amount);

public slots:
    // Lays the chart out from curChartCaption and the rows set before.
    void Form_Load();
    void acbMain_ToolClick(const QString& tool);
    void Form_Unload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowSeries();
    void fitAxisLabels();
    void keepLabelsOffTitle();
    void Reset();
    bool PrintChart();
    void CopyChart();

    QList<QPointF> mMoney, mAmount;
    QStringList mLabels;
    int mWidestLabel = 0;     // pixels, in the axis's label font
    int mLabelsWidth = -1;    // the plot width the axis labels were chosen for
    QFont mLabelsFont;        // the axis labels' own font, before keepLabelsOffTitle made it smaller
    QCategoryAxis* mAxisX = nullptr;
    QValueAxis* mAxisY = nullptr;
    qreal mX0 = 0, mX1 = 1, mY0 = 0, mY1 = 1;   // the ranges of the loaded view
    MouseMode mMode = MouseMode::None;
    bool mArea = false;
    bool mChanging = false;
    QPoint mLastPos;
};

// The chart command: the chart of the period report window, shown modally.
void ShowReportChart();
