/*
 * Builds the day report's date dialog, with fixed geometry given in twips and converted to pixels.
 * Each showing resets it through Form_Load to today's date and station 1 and centres it over the
 * parent's window. OK parses the date, copies date and station into the dialog and the report
 * window, locks the inputs and runs GetTodayReport. That fills xayReport's table through
 * BuildDayReport, with the progress bar following its rows, then reloads the model and sets it on
 * the window's grid.
 */
#include "frmSetTodayReport.h"
#include "DayReport.h"
#include "frmTodayReport.h"
#include "core/InputCheck.h"
#include "core/PickList.h"
#include "core/mDatabase.h"
#include "platform/BusyCursor.h"
#include "platform/DataGrid.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int kTwipsPerPixel = 15;
QRect Twips(int left, int top, int width, int height)
{
    // Integer division by 15 per pixel: Twips(0, 0, 5805, 3135) gives a 387 by 209 pixel
    // rectangle, with remainders dropped.
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

// The banner across the top of the dialog.
QPixmap Banner(const QSize& size)
{
    QPixmap p(size);
    QPainter painter(&p);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0, 84, 166));
    g.setColorAt(1, QColor(150, 200, 240));
    painter.fillRect(p.rect(), g);
    return p;
}

}  // namespace

frmSetTodayReport::frmSetTodayReport(frmTodayReport* window, QWidget* parent) : QDialog(parent), mWindow(window)
{
    setObjectName(QStringLiteral("frmSetTodayReport"));
    setWindowTitle(QStringLiteral("帐目盘点"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Twips(0, 0, 5805, 3135).size());
    xayReport = new DayReportModel(this);
    xayReport->setObjectName(QStringLiteral("xayReport"));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(Twips(0, 0, 6120, 600));
    Image2->setPixmap(Banner(Image2->size()));
    Label2 = new QLabel(QStringLiteral("请设置有关盘点选项后开始盘点"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Twips(120, 120, 3015, 255) gives 8, 8, 201, 17 pixels; adjusted adds 60 to the width and 4
    // to the height, giving 261 by 21.
    Label2->setGeometry(Twips(120, 120, 3015, 255).adjusted(0, 0, 60, 4));
    // Created after Image2, the label stacks above the banner; a translucent background and white
    // text let the gradient show behind it.
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    Label2->setStyleSheet(QStringLiteral("color: white;"));

    Frame1 = new QGroupBox(QStringLiteral("&X.选项："), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips(120, 720, 5535, 1215));
    Label1 = new QLabel(QStringLiteral("盘点日期："), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Twips(240, 360, 960, 270));
    txtDate = new QLineEdit(Frame1);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setGeometry(Twips(1200, 360, 2415, 300));
    lblStation = new QLabel(QStringLiteral("所辖供水站："), Frame1);
    lblStation->setObjectName(QStringLiteral("lblStation"));
    lblStation->setGeometry(Twips(120, 795, 1080, 270));
    cmbStation = new QComboBox(Frame1);
    cmbStation->setObjectName(QStringLiteral("cmbStation"));
    cmbStation->setGeometry(Twips(1200, 720, 2415, 330));
    Label1->setBuddy(txtDate);

    pgbMain = new QProgressBar(this);
    pgbMain->setObjectName(QStringLiteral("pgbMain"));
    pgbMain->setGeometry(Twips(120, 2040, 5415, 255));
    pgbMain->setTextVisible(false);
    btnOk = new QPushButton(QStringLiteral("开始盘点"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(Twips(2880, 2520, 1215, 375));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(Twips(4200, 2520, 1215, 375));
    setTabOrder(txtDate, cmbStation);
    setTabOrder(cmbStation, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(txtDate, &QLineEdit::textChanged, this, &frmSetTodayReport::txtDate_Change);
    connect(btnOk, &QPushButton::clicked, this, &frmSetTodayReport::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSetTodayReport::btnCancel_Click);
}

void frmSetTodayReport::showEvent(QShowEvent* e)
{
    // Form_Load runs on every showing, before the base handler, so the dialog always opens freshly
    // reset.
    Form_Load();
    QDialog::showEvent(e);
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    txtDate->setFocus();
    // With the date selected, typing replaces it at once.
    txtDate->selectAll();
}

void frmSetTodayReport::Form_Load()
{
    txtDate->setText(DateToMdyText(QDate::currentDate()));
    txtDate->setEnabled(true);
    cmbStation->setEnabled(true);
    FillStationList(cmbStation, {lblStation});
    // The report is always built for station 1.
    const int one = cmbStation->findData(qint64(1));
    if (one >= 0) {
        cmbStation->setCurrentIndex(one);
    } else {
        // When the list has no station 1, an unnamed entry with data 1 is put first, so the report
        // still runs for station 1.
        cmbStation->insertItem(0, QString(), qint64(1));
        cmbStation->setCurrentIndex(0);
    }
    pgbMain->setValue(0);
    txtDate_Change();
}

void frmSetTodayReport::txtDate_Change() { btnOk->setEnabled(!txtDate->text().trimmed().isEmpty()); }

void frmSetTodayReport::btnOk_Click()
{
    if (!btnOk->isEnabled()) return;
    // The builder needs a real day: anything else gets the date message and the dialog stays open.
    const QString text = txtDate->text().trimmed();
    const QDate date = ParseInputDate(text);
    if (!date.isValid()) {
        // CheckInput is called here only for its message on the unparsable text; the date has
        // already been refused.
        CheckInput(text, 2);
        txtDate->setFocus();
        txtDate->selectAll();
        return;
    }
    ReportDate = date;
    curStationID = cmbStation->currentData().toLongLong();
    // With no current item the data is invalid and converts to 0, which falls back to station 1.
    if (curStationID == 0) curStationID = 1;
    mWindow->ReportDate = ReportDate;
    mWindow->curStationID = curStationID;
    // The inputs and OK stay disabled during the build, so neither date nor station can change
    // until the next showing's Form_Load enables them again.
    txtDate->setEnabled(false);
    cmbStation->setEnabled(false);
    btnOk->setEnabled(false);
    GetTodayReport();
    accept();
}

void frmSetTodayReport::btnCancel_Click() { reject(); }

bool frmSetTodayReport::GetTodayReport()
{
    // The grid shows the table before anything is computed.
    mWindow->dbgMain->setModel(xayReport);
    const BusyCursor busy;
    // The callback sets the bar's range to 0..last and its value to row; e.g. row 3 with last 12
    // shows a quarter.
    const bool ok = BuildDayReport(ReportDate, curStationID, &xayReport->table(), [this](int row, int last) {
        pgbMain->setRange(0, last);
        pgbMain->setValue(row);
    });
    // The table was filled directly, so the model reloads before it is set on the grid again.
    xayReport->reload();
    mWindow->dbgMain->setModel(xayReport);
    return ok;
}
