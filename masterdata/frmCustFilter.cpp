#include "frmCustFilter.h"

#include "core/InputCheck.h"
#include "core/ListWindow.h"
#include "core/frmPickDate.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>
#include <limits>

namespace {
template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// The inputs of an unticked criterion take the window's background, those of a ticked one white.
void setInputEnabled(QWidget* w, bool on)
{
    w->setEnabled(on);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, on ? QColor(Qt::white) : w->palette().color(QPalette::Window));
    w->setPalette(p);
}

// A contains-condition that ignores letter case on every engine and takes the text literally
// ("%" and "_" typed by the operator are no wildcards).
Sql containsCondition(const QString& column, const QString& text)
{
    QString pattern;
    for (const QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            pattern += QLatin1Char('!');
        pattern += c;
    }
    return Sql(QStringLiteral(" UPPER(") + column + QStringLiteral(") LIKE UPPER(?) ESCAPE '!'"),
               {QLatin1Char('%') + pattern + QLatin1Char('%')});
}
}  // namespace

frmCustFilter::frmCustFilter(ListWindow* target, const QString& columnPrefix, QWidget* parent)
    : QDialog(parent), mTarget(target), mPrefix(columnPrefix)
{
    setObjectName(QStringLiteral("frmCustFilter"));
    setWindowTitle(QStringLiteral("客户资料过滤器"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    tabMain = named(new QTabWidget(this), QStringLiteral("tabMain"));
    auto* page = new QWidget(tabMain);
    tabMain->addTab(page, QStringLiteral("条件设置"));

    const QStringList operators{QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                QStringLiteral(">=")};
    for (int i = 0; i < 4; ++i) {
        cmbOperator[i] = named(new QComboBox(page), QStringLiteral("cmbOperator%1").arg(i));
        cmbOperator[i]->addItems(operators);
        cmbOperator[i]->setCurrentIndex(-1);
    }

    // Created in tab order: each check box, then its operator and input.
    auto* grid = new QGridLayout;
    int row = 0;
    const auto addRow = [&](QCheckBox* chk, QComboBox* op, QWidget* input, QWidget* extra = nullptr) {
        grid->addWidget(chk, row, 0);
        if (op) grid->addWidget(op, row, 1);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(input);
            h->addWidget(extra);
            grid->addLayout(h, row, op ? 2 : 1, 1, op ? 1 : 2);
        } else {
            grid->addWidget(input, row, op ? 2 : 1, 1, op ? 1 : 2);
        }
        ++row;
    };
    chkAccount = named(new QCheckBox(QStringLiteral("顾客帐户"), page), QStringLiteral("chkAccount"));
    txtAccount = named(new QLineEdit(page), QStringLiteral("txtAccount"));
    addRow(chkAccount, cmbOperator[0], txtAccount);
    chkName = named(new QCheckBox(QStringLiteral("顾客姓名字符串包含："), page), QStringLiteral("chkName"));
    txtName = named(new QLineEdit(page), QStringLiteral("txtName"));
    addRow(chkName, nullptr, txtName);
    chkPhone = named(new QCheckBox(QStringLiteral("联系电话字符串包含："), page), QStringLiteral("chkPhone"));
    txtPhone = named(new QLineEdit(page), QStringLiteral("txtPhone"));
    addRow(chkPhone, nullptr, txtPhone);
    chkCustType = named(new QCheckBox(QStringLiteral("用户类型为："), page), QStringLiteral("chkCustType"));
    cmbCustType = named(new QComboBox(page), QStringLiteral("cmbCustType"));
    cmbCustType->addItems({QStringLiteral("未开户客户"), QStringLiteral("已开户客户"), QStringLiteral("开户大客户"),
                           QStringLiteral("托管户"), QStringLiteral("其它")});
    cmbCustType->setCurrentIndex(-1);
    addRow(chkCustType, nullptr, cmbCustType);
    chkCreateDate = named(new QCheckBox(QStringLiteral("开户日期"), page), QStringLiteral("chkCreateDate"));
    txtCreateDate = named(new QLineEdit(page), QStringLiteral("txtCreateDate"));
    btnPickDate = named(new QPushButton(QStringLiteral("..."), page), QStringLiteral("btnPickDate"));
    btnPickDate->setAutoDefault(false);
    btnPickDate->setFixedWidth(btnPickDate->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    addRow(chkCreateDate, cmbOperator[1], txtCreateDate, btnPickDate);
    chkAddress = named(new QCheckBox(QStringLiteral("联系地址字符串包含："), page), QStringLiteral("chkAddress"));
    txtAddress = named(new QLineEdit(page), QStringLiteral("txtAddress"));
    addRow(chkAddress, nullptr, txtAddress);
    chkTotalBuyMoney = named(new QCheckBox(QStringLiteral("购水总额"), page), QStringLiteral("chkTotalBuyMoney"));
    txtTotalBuyMoney = named(new QLineEdit(page), QStringLiteral("txtTotalBuyMoney"));
    addRow(chkTotalBuyMoney, cmbOperator[2], txtTotalBuyMoney);
    chkTotalDebt = named(new QCheckBox(QStringLiteral("欠款总额"), page), QStringLiteral("chkTotalDebt"));
    txtTotalDebt = named(new QLineEdit(page), QStringLiteral("txtTotalDebt"));
    addRow(chkTotalDebt, cmbOperator[3], txtTotalDebt);
    chkStation = named(new QCheckBox(QStringLiteral("所属供水站为："), page), QStringLiteral("chkStation"));
    cmbStation = named(new QComboBox(page), QStringLiteral("cmbStation"));
    addRow(chkStation, nullptr, cmbStation);
    grid->setColumnMinimumWidth(2, 160);
    QWidget* order[] = {chkAccount, cmbOperator[0], txtAccount, chkName, txtName, chkPhone, txtPhone, chkCustType,
                        cmbCustType, chkCreateDate, cmbOperator[1], txtCreateDate, btnPickDate, chkAddress, txtAddress,
                        chkTotalBuyMoney, cmbOperator[2], txtTotalBuyMoney, chkTotalDebt, cmbOperator[3], txtTotalDebt};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // The two totals take no part: their boxes can never be ticked.
    chkTotalBuyMoney->setEnabled(false);
    chkTotalDebt->setEnabled(false);

    auto* statusBox = named(new QGroupBox(QStringLiteral("帐户状态："), page), QStringLiteral("fraStatus"));
    auto* statusLay = new QVBoxLayout(statusBox);
    const char* statusCaptions[3] = {"所有帐户", "有效帐户", "无效帐户"};
    for (int i = 0; i < 3; ++i) {
        optStatus[i] = named(new QRadioButton(QString::fromUtf8(statusCaptions[i]), statusBox),
                             QStringLiteral("optStatus%1").arg(i));
        statusLay->addWidget(optStatus[i]);
    }
    auto* typeBox = named(new QGroupBox(QStringLiteral("查询类型："), page), QStringLiteral("fraSearchType"));
    auto* typeLay = new QVBoxLayout(typeBox);
    const char* typeCaptions[2] = {"查询现有结果", "全新查询"};
    for (int i = 0; i < 2; ++i) {
        optSearchType[i] = named(new QRadioButton(QString::fromUtf8(typeCaptions[i]), typeBox),
                                 QStringLiteral("optSearchType%1").arg(i));
        typeLay->addWidget(optSearchType[i]);
    }
    auto* side = new QVBoxLayout;
    side->addWidget(statusBox);
    side->addWidget(typeBox);
    side->addStretch();
    auto* pageLay = new QHBoxLayout(page);
    pageLay->addLayout(grid);
    pageLay->addSpacing(12);
    pageLay->addLayout(side);

    btnOk = named(new QPushButton(QStringLiteral("确认"), this), QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    for (QCheckBox* chk : {chkAccount, chkName, chkPhone, chkCustType, chkCreateDate, chkAddress, chkTotalBuyMoney,
                           chkTotalDebt, chkStation})
        connect(chk, &QCheckBox::clicked, this, &frmCustFilter::RefreshControl);
    connect(btnOk, &QPushButton::clicked, this, &frmCustFilter::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmCustFilter::btnCancel_Click);
    connect(btnPickDate, &QPushButton::clicked, this, &frmCustFilter::btnPickDate_Click);
    txtAccount->installEventFilter(this);
    txtCreateDate->installEventFilter(this);

    Form_Load();
}

void frmCustFilter::Form_Load()
{
    optStatus[0]->setChecked(true);
    optSearchType[0]->setChecked(true);
    cmbStation->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from Station WHERE Status='1' order by ID"))) {
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbStation->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    }
    cmbStation->setCurrentIndex(cmbStation->findData(qint64(1)));
    // The station criterion is not offered.
    chkStation->hide();
    cmbStation->hide();
    RefreshControl();
    // Centred on the screen.
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void frmCustFilter::RefreshControl()
{
    const auto withOperator = [this](QCheckBox* chk, QComboBox* op, QLineEdit* input) {
        const bool on = chk->isChecked();
        op->setEnabled(on);
        setInputEnabled(input, on);
        if (on && op->currentIndex() < 0) op->setCurrentIndex(1);   // "="
    };
    withOperator(chkAccount, cmbOperator[0], txtAccount);
    if (chkAccount->isChecked() && txtAccount->text().trimmed().isEmpty()) txtAccount->setText(QStringLiteral("0"));
    setInputEnabled(txtName, chkName->isChecked());
    setInputEnabled(txtPhone, chkPhone->isChecked());
    cmbCustType->setEnabled(chkCustType->isChecked());
    // A type the operator already chose stays chosen.
    if (chkCustType->isChecked() && cmbCustType->currentIndex() < 0) cmbCustType->setCurrentIndex(1);
    withOperator(chkCreateDate, cmbOperator[1], txtCreateDate);
    btnPickDate->setEnabled(chkCreateDate->isChecked());
    if (chkCreateDate->isChecked() && txtCreateDate->text().trimmed().isEmpty())
        txtCreateDate->setText(DateToText(QDate::currentDate()));
    setInputEnabled(txtAddress, chkAddress->isChecked());
    withOperator(chkTotalBuyMoney, cmbOperator[2], txtTotalBuyMoney);
    withOperator(chkTotalDebt, cmbOperator[3], txtTotalDebt);
    cmbStation->setEnabled(chkStation->isChecked());
}

bool frmCustFilter::txtAccount_Validate()
{
    const QString t = txtAccount->text().trimmed();
    if (t.isEmpty()) {
        txtAccount->setText(QStringLiteral("0"));
        return true;
    }
    return CheckInput(t, 1);
}

bool frmCustFilter::txtCreateDate_Validate()
{
    const QString t = txtCreateDate->text().trimmed();
    if (t.isEmpty()) {
        txtCreateDate->setText(DateToText(QDate::currentDate()));
        return true;
    }
    return CheckInput(t, 2);
}

bool frmCustFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible()) {
        // A message box or a pop-up opening over the window does not leave the box.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
            QLineEdit* box = nullptr;
            if (watched == txtAccount && txtAccount->isEnabled() && !txtAccount_Validate()) box = txtAccount;
            if (watched == txtCreateDate && txtCreateDate->isEnabled() && !txtCreateDate_Validate()) box = txtCreateDate;
            if (box) QTimer::singleShot(0, box, [box] { box->setFocus(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCustFilter::btnPickDate_Click()
{
    // A picker closed without a choice leaves the box as it was.
    const QDate d = PickDate();
    if (d.isValid()) txtCreateDate->setText(DateToText(d));
}

Sql frmCustFilter::BuildFilterSQL() const
{
    Sql c;
    const auto add = [&c](const Sql& part) {
        if (!c.isEmpty()) c += " AND ";
        c += part;
    };
    if (chkAccount->isChecked()) {
        qint64 account = 0;
        ParseWhole(txtAccount->text(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), &account);
        add(Sql(QLatin1Char(' ') + column("Account") + cmbOperator[0]->currentText() + QLatin1Char('?'), {account}));
    }
    if (chkName->isChecked()) add(containsCondition(column("Name"), txtName->text().trimmed()));
    if (chkPhone->isChecked()) add(containsCondition(column("Phone"), txtPhone->text().trimmed()));
    if (chkCustType->isChecked())
        add(Sql(QLatin1Char(' ') + column("CustType") + QStringLiteral("=?"), {cmbCustType->currentIndex()}));
    if (chkCreateDate->isChecked())
        add(Sql(QLatin1Char(' ') + column("CreateDate") + cmbOperator[1]->currentText() + QLatin1Char('?'),
                {ParseInputDate(txtCreateDate->text())}));
    if (chkAddress->isChecked()) add(containsCondition(column("Address"), txtAddress->text().trimmed()));
    if (optStatus[1]->isChecked()) add(Sql(QLatin1Char(' ') + column("Status") + QStringLiteral("='1'")));
    if (optStatus[2]->isChecked()) add(Sql(QLatin1Char(' ') + column("Status") + QStringLiteral("='0'")));
    return c;
}

void frmCustFilter::btnOk_Click()
{
    // The leave checks again: Enter confirms without leaving the box.
    if (chkAccount->isChecked() && !txtAccount_Validate()) {
        txtAccount->setFocus();
        return;
    }
    if (chkCreateDate->isChecked() && !txtCreateDate_Validate()) {
        txtCreateDate->setFocus();
        return;
    }
    const Sql c = BuildFilterSQL();
    if (mTarget) {
        Sql& f = mTarget->curFilterSQL;
        if (optSearchType[1]->isChecked())
            f = c.isEmpty() ? Sql() : Sql(" WHERE ") + c;
        else if (!c.isEmpty())
            f = f.isEmpty() ? Sql(" WHERE ") + c : f + " AND " + c;
    }
    accept();
}

void frmCustFilter::btnCancel_Click()
{
    reject();
}

void ShowCustFilter(ListWindow* target, const QString& columnPrefix)
{
    frmCustFilter dlg(target, columnPrefix);
    Modal::Exec(&dlg);
}
