/*
 * Builds and runs the report parameter dialog, whose date, account, delivery-man and station
 * inputs enable OK only while the inputs the report type needs are filled. Form_Load must follow
 * setting curReportType, since it enables inputs by type and resets the defaults. Each line edit
 * is checked when focus leaves it, through the event filter, and again when OK is taken.
 * RunPeriodReport drives the sequence and, after OK, copies the entries into the single report
 * window with HandOver and shows it.
 */
#include "frmSetReport.h"

#include "core/ButtonRow.h"
#include "frmReport.h"
#include "core/Focus.h"
#include "core/InputCheck.h"
#include "core/MainWindow.h"
#include "core/PickList.h"
#include "core/frmPickDate.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {

// Sets the object name and hands the same pointer back, so each widget is created and named in one
// expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Fills a list with the Name of each row, bound to its ID.
bool parseAccount(const QString& text, qint64* account)
{
    // Bounds are the qint16 range, -32768 to 32767, the same ones txtAccount_Validate checks;
    // account receives the parsed value.
    return ParseKey(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max(), account);
}

}  // namespace

frmSetReport::frmSetReport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetReport"));
    setWindowTitle(QStringLiteral("报表参数设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    fraParam = named(new QGroupBox(QStringLiteral("&C、参数设置"), this), "fraParam");
    txtStartDate = named(new QLineEdit(fraParam), "txtStartDate");
    btnPickStart = named(new QPushButton(QStringLiteral("..."), fraParam), "btnPickStart");
    txtEndDate = named(new QLineEdit(fraParam), "txtEndDate");
    btnPickEnd = named(new QPushButton(QStringLiteral("..."), fraParam), "btnPickEnd");
    txtAccount = named(new QLineEdit(fraParam), "txtAccount");
    cmbSender = named(new QComboBox(fraParam), "cmbSender");
    lblStation = named(new QLabel(QStringLiteral("所辖供水站："), fraParam), "lblStation");
    cmbStation = named(new QComboBox(fraParam), "cmbStation");
    for (QPushButton* b : {btnPickStart, btnPickEnd}) {
        // The pick buttons never become default, so Enter in a box still reaches OK, the dialog's
        // default button.
        b->setAutoDefault(false);
        b->setFixedWidth(33);
    }

    auto* grid = new QGridLayout(fraParam);
    grid->addWidget(new QLabel(QStringLiteral("起始日期："), fraParam), 0, 0);
    grid->addWidget(txtStartDate, 0, 1);
    grid->addWidget(btnPickStart, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("结速日期："), fraParam), 1, 0);
    grid->addWidget(txtEndDate, 1, 1);
    grid->addWidget(btnPickEnd, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("客户帐号："), fraParam), 2, 0);
    grid->addWidget(txtAccount, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("送水工编号："), fraParam), 3, 0);
    grid->addWidget(cmbSender, 3, 1, 1, 2);
    grid->addWidget(lblStation, 4, 0);
    grid->addWidget(cmbStation, 4, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 145);

    btnOk = named(new QPushButton(QStringLiteral("确定"), this), "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("取消"), this), "btnCancel");
    btnCancel->setAutoDefault(false);
    for (QPushButton* b : {btnOk, btnCancel}) b->setFixedSize(81, 25);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(fraParam);
    lay->addWidget(OkCancelRow(this, btnOk, btnCancel));
    lay->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(txtStartDate, btnPickStart);
    setTabOrder(btnPickStart, txtEndDate);
    setTabOrder(txtEndDate, btnPickEnd);
    setTabOrder(btnPickEnd, txtAccount);
    setTabOrder(txtAccount, cmbSender);

    connect(btnOk, &QPushButton::clicked, this, &frmSetReport::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSetReport::btnCancel_Click);
    connect(btnPickStart, &QPushButton::clicked, this, &frmSetReport::btnPickStart_Click);
    connect(btnPickEnd, &QPushButton::clicked, this, &frmSetReport::btnPickEnd_Click);
    for (QLineEdit* box : {txtStartDate, txtEndDate, txtAccount}) {
        connect(box, &QLineEdit::textChanged, this, &frmSetReport::RefreshControl);
        // Installing the filter lets eventFilter see focus changes of the three boxes for the
        // leave checks; textChanged keeps OK's state current while typing.
        box->installEventFilter(this);
    }
    connect(cmbSender, &QComboBox::currentIndexChanged, this, &frmSetReport::RefreshControl);
}

void frmSetReport::Form_Load()
{
    FillStationList(cmbStation, {lblStation});
    // Selects station 1; when the list has no such entry, findData gives -1 and the combo ends
    // with no selection, which HandOver turns back into station 1.
    cmbStation->setCurrentIndex(cmbStation->findData(qint64(1)));

    const bool perCustomer = curReportType == 1 || curReportType == 4;
    const bool perSender = curReportType == 2 || curReportType == 5;
    // Per-customer and per-delivery-man reports keep their station fixed; RefreshControl at the
    // end recomputes OK from the inputs anyway.
    btnOk->setEnabled(!perCustomer && !perSender);
    cmbStation->setEnabled(!perCustomer && !perSender);
    cmbSender->setEnabled(perSender);
    txtAccount->setEnabled(perCustomer);
    if (!perCustomer) {
        QPalette p = txtAccount->palette();
        p.setColor(QPalette::Base, palette().color(QPalette::Window));
        txtAccount->setPalette(p);
    }

    txtStartDate->setText(DateToText(QDate::currentDate()));
    txtEndDate->setText(DateToText(QDate::currentDate()));

    FillPickList(cmbSender, Sql("Select * from Sender where Status='1' order by ID"));
    // No delivery man is preselected, so a delivery-man report keeps OK disabled until one is
    // chosen.
    cmbSender->setCurrentIndex(-1);
    mResult = false;
    RefreshControl();
}

void frmSetReport::RefreshControl()
{
    // A disabled input counts as filled: for type 0 only the two dates matter, type 1 also needs a
    // non-empty account, and type 2 needs a selected delivery man.
    btnOk->setEnabled(!txtStartDate->text().isEmpty() && !txtEndDate->text().isEmpty() &&
                      (!txtAccount->text().isEmpty() || !txtAccount->isEnabled()) &&
                      (cmbSender->currentIndex() >= 0 || !cmbSender->isEnabled()));
}

bool frmSetReport::validateDate(QLineEdit* box)
{
    // An empty box is filled with today and accepted; other text is trimmed and judged by
    // CheckInput, whose result is returned.
    if (box->text().trimmed().isEmpty()) {
        box->setText(DateToText(QDate::currentDate()));
        return true;
    }
    return CheckInput(box->text().trimmed(), 2);
}

bool frmSetReport::txtStartDate_Validate() { return validateDate(txtStartDate); }

bool frmSetReport::txtEndDate_Validate() { return validateDate(txtEndDate); }

bool frmSetReport::txtAccount_Validate()
{
    // An empty account becomes "0" and is accepted; anything else must be a whole number in the
    // qint16 range.
    if (txtAccount->text().trimmed().isEmpty()) {
        txtAccount->setText(QStringLiteral("0"));
        return true;
    }
    // An account is typed whole: "1001.6" is refused, never taken for account 1002.
    return CheckKey(txtAccount->text().trimmed(), std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
}

bool frmSetReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtStartDate) CheckOnLeave(txtStartDate, event, [this] { return txtStartDate_Validate(); });
    if (watched == txtEndDate) CheckOnLeave(txtEndDate, event, [this] { return txtEndDate_Validate(); });
    if (watched == txtAccount) CheckOnLeave(txtAccount, event, [this] { return txtAccount_Validate(); });
    return QDialog::eventFilter(watched, event);
}

void frmSetReport::btnPickStart_Click()
{
    // A picker closed without a choice leaves the box as it was.
    const QDate d = PickDate();
    if (d.isValid()) txtStartDate->setText(DateToText(d));
}

void frmSetReport::btnPickEnd_Click()
{
    const QDate d = PickDate();
    if (d.isValid()) txtEndDate->setText(DateToText(d));
}

void frmSetReport::btnOk_Click()
{
    if (!btnOk->isEnabled()) return;
    // The leave checks again: Enter takes OK without leaving the box.
    for (QLineEdit* box : {txtStartDate, txtEndDate}) {
        if (!validateDate(box)) {
            box->setFocus();
            return;
        }
    }
    if (txtAccount->isEnabled() && !txtAccount_Validate()) {
        txtAccount->setFocus();
        return;
    }
    // RunPeriodReport reads mResult, not exec's return value.
    mResult = true;
    frmReport* report = frmReport::instance();
    // A report window already loaded is closed first, through the main window when there is one,
    // before RunPeriodReport hands it the new parameters.
    if (report->isLoaded()) {
        if (MainWindow())
            MainWindow()->CloseChild(report);
        else
            report->close();
    }
    accept();
}

void frmSetReport::btnCancel_Click() { reject(); }

void frmSetReport::HandOver(frmReport* report) const
{
    report->curReportType = curReportType;
    if (curReportType == 1 || curReportType == 4) {
        qint64 account = 0;
        // GetCustomerIDByAccount receives the parsed number as decimal text, not the raw box text.
        parseAccount(txtAccount->text(), &account);
        report->mCurID = int(GetCustomerIDByAccount(QString::number(account)));
    } else if (curReportType == 2 || curReportType == 5) {
        report->mCurID = cmbSender->currentData().toInt();
    }
    report->curReportStart = ParseInputDate(txtStartDate->text().trimmed());
    report->curReportEnd = ParseInputDate(txtEndDate->text().trimmed());
    // With no station selected (see Form_Load), the report falls back to station 1.
    report->curStationID = cmbStation->currentIndex() >= 0 ? cmbStation->currentData().toInt() : 1;
}

void RunPeriodReport(int type)
{
    frmSetReport dlg;
    dlg.curReportType = type;
    // Form_Load runs explicitly after the type is set and before the dialog is shown, since it
    // enables the inputs by type.
    dlg.Form_Load();
    Modal::Exec(&dlg);
    if (!dlg.mResult) return;
    frmReport* report = frmReport::instance();
    dlg.HandOver(report);
    // Without a main window the report is handed its entries but not shown.
    if (MainWindow()) MainWindow()->ShowChild(report, true);
}
