#include "frmSaleFilter.h"

#include "core/InputCheck.h"
#include "core/ListWindow.h"
#include "core/frmPickDate.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"
#include <QApplication>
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

namespace {

template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// The number a text begins with (blanks, an optional sign, digits and an optional fraction); 0 when it
// begins with none. "12abc" gives 12.
Currency LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    const int digitsFrom = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) ++i;
    }
    Currency c;
    if (i == digitsFrom || !Currency::parse(t.left(i), &c)) return Currency();
    return c;
}

// A number bound as the engines compare it best: a whole number as an integer, else as a decimal.
QVariant NumberValueOf(Currency c)
{
    return c.isWhole() ? QVariant(qint64(c.raw() / Currency::Scale)) : c.toVariant();
}

// A typed amount bound as a decimal; a text that is no number (the box's check refuses it) as typed.
QVariant TypedNumber(const QString& text)
{
    Currency c;
    return ParseNumber(text, &c) ? NumberValueOf(c) : QVariant(text.trimmed());
}

// The bound ID of a pick list's chosen entry; 0 when none is chosen.
qint64 ChosenID(const QComboBox* list)
{
    return list->currentIndex() < 0 ? 0 : list->currentData().toLongLong();
}

void FillList(QComboBox* list, const Sql& sql)
{
    list->clear();
    if (RecordSetPtr rs = OpenRecordset(sql))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            list->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    list->setCurrentIndex(-1);
}

}  // namespace

const QStringList& frmSaleFilter::Comparisons()
{
    static const QStringList ops{QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                 QStringLiteral(">=")};
    return ops;
}

frmSaleFilter::frmSaleFilter(ListWindow* target, QWidget* parent) : QDialog(parent), mTarget(target)
{
    setObjectName(QStringLiteral("frmSaleFilter"));
    setWindowTitle(QStringLiteral("销售单据过滤器"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    SSTab1 = named(new QTabWidget(this), QStringLiteral("SSTab1"));
    auto* page = new QWidget(SSTab1);
    SSTab1->addTab(page, QStringLiteral("条件设置"));

    const auto check = [page](const char* name, const QString& caption) {
        return named(new QCheckBox(caption, page), QLatin1String(name));
    };
    const auto box = [page](const char* name, bool number) {
        auto* e = named(new QLineEdit(page), QLatin1String(name));
        if (number) {
            e->setAlignment(Qt::AlignRight);
            e->setMaxLength(20);
        }
        return e;
    };
    chkAddress = check("chkAddress", QStringLiteral("客户地址包括字符串："));
    chkAccount = check("chkAccount", QStringLiteral("客户帐号："));
    chkUserID = check("chkUserID", QStringLiteral("操作员为："));
    chkCreateDate = check("chkCreateDate", QStringLiteral("单据日期"));
    chkID = check("chkID", QStringLiteral("单据编号"));
    chkTotalMoney = check("chkTotalMoney", QStringLiteral("单据金额"));
    chkTotalAmount = check("chkTotalAmount", QStringLiteral("单据数量"));
    chkMoneyBalance = check("chkMoneyBalance", QStringLiteral("欠钱金额"));
    chkContainerBalance = check("chkContainerBalance", QStringLiteral("欠瓶金度"));
    chkSenderID = check("chkSenderID", QStringLiteral("送水员为："));
    chkStation = check("chkStation", QStringLiteral("所辖供水站："));
    for (size_t i = 0; i < cmbOperator.size(); ++i) {
        cmbOperator[i] = named(new QComboBox(page), QStringLiteral("cmbOperator(%1)").arg(i));
        cmbOperator[i]->addItems(Comparisons());
        cmbOperator[i]->setCurrentIndex(-1);
    }
    txtAddress = box("txtAddress", false);
    txtAccount = box("txtAccount", false);
    txtCreateDate = box("txtCreateDate", false);
    btnPickDate = named(new QPushButton(QStringLiteral("..."), page), QStringLiteral("btnPickDate"));
    btnPickDate->setAutoDefault(false);
    btnPickDate->setFixedWidth(28);
    txtID = box("txtID", true);
    txtTotalMoney = box("txtTotalMoney", true);
    txtTotalAmount = box("txtTotalAmount", true);
    txtMoneyBalance = box("txtMoneyBalance", true);
    txtContainerBalance = box("txtContainerBalance", true);
    for (QLineEdit* e : {txtAccount, txtID, txtTotalMoney, txtTotalAmount, txtMoneyBalance, txtContainerBalance})
        e->setText(QStringLiteral("0"));
    cmbUserID = named(new QComboBox(page), QStringLiteral("cmbUserID"));
    cmbSenderID = named(new QComboBox(page), QStringLiteral("cmbSenderID"));
    cmbStation = named(new QComboBox(page), QStringLiteral("cmbStation"));

    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(2, 170);
    int r = 0;
    const auto addRow = [&](QCheckBox* chk, QComboBox* op, QWidget* input, QWidget* extra = nullptr) {
        grid->addWidget(chk, r, 0);
        if (op) grid->addWidget(op, r, 1);
        if (!op && input) {
            grid->addWidget(input, r, 1, 1, extra ? 2 : 3);
        } else if (input) {
            grid->addWidget(input, r, 2, 1, extra ? 1 : 2);
        }
        if (extra) grid->addWidget(extra, r, 3);
        ++r;
    };
    addRow(chkAddress, nullptr, txtAddress);
    addRow(chkAccount, cmbOperator[0], txtAccount);
    addRow(chkUserID, nullptr, cmbUserID);
    addRow(chkCreateDate, cmbOperator[1], txtCreateDate, btnPickDate);
    addRow(chkID, cmbOperator[2], txtID);
    addRow(chkTotalMoney, cmbOperator[3], txtTotalMoney);
    addRow(chkTotalAmount, cmbOperator[4], txtTotalAmount);
    addRow(chkMoneyBalance, cmbOperator[5], txtMoneyBalance);
    addRow(chkContainerBalance, cmbOperator[6], txtContainerBalance);
    addRow(chkSenderID, nullptr, cmbSenderID);
    addRow(chkStation, nullptr, cmbStation);

    auto* searchFrame = named(new QGroupBox(QStringLiteral("查询类型："), page), QStringLiteral("fraSearchType"));
    auto* searchLay = new QVBoxLayout(searchFrame);
    const QString searchCaptions[] = {QStringLiteral("查询现有结果"), QStringLiteral("全新查询")};
    for (size_t i = 0; i < optSearchType.size(); ++i) {
        optSearchType[i] = named(new QRadioButton(searchCaptions[i], searchFrame), QStringLiteral("optSearchType(%1)").arg(i));
        searchLay->addWidget(optSearchType[i]);
    }
    auto* finishFrame = named(new QGroupBox(QStringLiteral("结转状态："), page), QStringLiteral("fraFinish"));
    auto* finishLay = new QVBoxLayout(finishFrame);
    const QString finishCaptions[] = {QStringLiteral("所有单据"), QStringLiteral("已结转单据"), QStringLiteral("未结转单据")};
    for (size_t i = 0; i < optFinish.size(); ++i) {
        optFinish[i] = named(new QRadioButton(finishCaptions[i], finishFrame), QStringLiteral("optFinish(%1)").arg(i));
        finishLay->addWidget(optFinish[i]);
    }
    optSearchType[0]->setChecked(true);
    optFinish[0]->setChecked(true);
    auto* frames = new QHBoxLayout;
    frames->addWidget(searchFrame);
    frames->addWidget(finishFrame);

    auto* pageLay = new QVBoxLayout(page);
    pageLay->addLayout(grid);
    pageLay->addLayout(frames);

    btnOk = named(new QPushButton(QStringLiteral("确认"), this), QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(SSTab1);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // The tab order follows the rows: each check box, then its comparison and input.
    QWidget* previous = nullptr;
    for (const Row& row : rows()) {
        for (QWidget* w : {static_cast<QWidget*>(row.chk), static_cast<QWidget*>(row.op), row.input ? row.input : row.list}) {
            if (!w) continue;
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
        if (row.input == txtCreateDate) {
            setTabOrder(previous, btnPickDate);
            previous = btnPickDate;
        }
    }
    for (QWidget* w : {static_cast<QWidget*>(optSearchType[0]), static_cast<QWidget*>(optFinish[0]),
                       static_cast<QWidget*>(btnOk), static_cast<QWidget*>(btnCancel)}) {
        setTabOrder(previous, w);
        previous = w;
    }

    for (const Row& row : rows()) {
        connect(row.chk, &QCheckBox::toggled, this, &frmSaleFilter::RefreshControl);
        if (row.input && row.input != txtAddress) row.input->installEventFilter(this);
    }
    connect(btnOk, &QPushButton::clicked, this, &frmSaleFilter::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSaleFilter::btnCancel_Click);
    connect(btnPickDate, &QPushButton::clicked, this, &frmSaleFilter::btnPickDate_Click);

    Form_Load();
}

std::vector<frmSaleFilter::Row> frmSaleFilter::rows() const
{
    return {
        {chkAddress, nullptr, txtAddress, nullptr},
        {chkAccount, cmbOperator[0], txtAccount, nullptr},
        {chkUserID, nullptr, nullptr, cmbUserID},
        {chkCreateDate, cmbOperator[1], txtCreateDate, nullptr},
        {chkID, cmbOperator[2], txtID, nullptr},
        {chkTotalMoney, cmbOperator[3], txtTotalMoney, nullptr},
        {chkTotalAmount, cmbOperator[4], txtTotalAmount, nullptr},
        {chkMoneyBalance, cmbOperator[5], txtMoneyBalance, nullptr},
        {chkContainerBalance, cmbOperator[6], txtContainerBalance, nullptr},
        {chkSenderID, nullptr, nullptr, cmbSenderID},
    };
}

void frmSaleFilter::Form_Load()
{
    RefreshControl();
    FillList(cmbStation, Sql("select * from Station WHERE Status='1' order by ID"));
    cmbStation->setCurrentIndex(cmbStation->findData(1));
    cmbStation->hide();
    chkStation->hide();
    FillList(cmbUserID, Sql("select * from SysUser where Status='1' order by ID"));
    FillList(cmbSenderID, Sql("Select * from Sender where Status='1' order by ID"));
}

void frmSaleFilter::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void frmSaleFilter::RefreshControl()
{
    const QColor off = palette().color(QPalette::Window);
    const auto paint = [off](QLineEdit* e, bool on) {
        e->setEnabled(on);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, on ? QColor(255, 255, 255) : off);
        e->setPalette(p);
    };
    for (const Row& row : rows()) {
        const bool on = row.chk->isChecked();
        if (row.list) {
            row.list->setEnabled(on);
            continue;
        }
        if (row.op) {
            row.op->setEnabled(on);
            if (on && row.op->currentIndex() < 0) row.op->setCurrentIndex(1);   // "="
            if (on && row.input->text().isEmpty())
                row.input->setText(row.input == txtCreateDate ? DateToText(QDate::currentDate()) : QStringLiteral("0"));
        }
        paint(row.input, on);
        if (row.input == txtCreateDate) btnPickDate->setEnabled(on);
    }
}

bool frmSaleFilter::ValidateBox(QLineEdit* box)
{
    const bool isDate = box == txtCreateDate;
    const QString text = box->text().trimmed();
    if (text.isEmpty()) {
        box->setText(isDate ? DateToText(QDate::currentDate()) : QStringLiteral("0"));
        return true;
    }
    return CheckInput(text, isDate ? 2 : 1);
}

bool frmSaleFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A box or pop-up opening over the dialog, or the way out through Cancel, does not leave the box.
        const bool leaves = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                            QApplication::focusWidget() != btnCancel;
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (leaves && box && box->isEnabled() && !ValidateBox(box)) {
            mRefocusing = true;
            QTimer::singleShot(0, box, [this, box] {
                box->setFocus();
                mRefocusing = false;
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSaleFilter::btnPickDate_Click()
{
    const QDate d = PickDate();
    if (d.isValid()) txtCreateDate->setText(DateToText(d));
}

Sql frmSaleFilter::BuildFilterSQL() const
{
    Sql sql;
    const auto comparison = [this](int n) {
        const int i = cmbOperator[size_t(n)]->currentIndex();
        return Comparisons().value(i < 0 ? 1 : i);
    };
    // A new search reads all orders: there the customer's address and account are asked of Customer first,
    // through its own indexes, and the orders found by their customer. A search within the current result
    // checks the customer of each order it keeps, which is quicker on the short lists it narrows.
    const bool allOrders = optSearchType[1]->isChecked();
    const auto customer = [allOrders](const QString& condition) {
        return allOrders ? QStringLiteral(" AND Sale.CustomerID IN (SELECT ID FROM Customer WHERE ") + condition +
                               QStringLiteral(")")
                         : QStringLiteral(" AND ") + condition + (condition.startsWith(QLatin1String("Address"))
                                                                      ? QStringLiteral(" ")
                                                                      : QString());
    };
    if (chkAddress->isChecked())
        sql += Sql(customer(QStringLiteral("Address Like ?")),
                   {QStringLiteral("%") + txtAddress->text().trimmed() + QStringLiteral("%")});
    if (chkAccount->isChecked())
        sql += Sql(customer(QStringLiteral("Account") + comparison(0) + QStringLiteral("?")), {TypedNumber(txtAccount->text())});
    if (chkUserID->isChecked()) sql += Sql(" AND Sale.UserID=?", {ChosenID(cmbUserID)});
    if (chkCreateDate->isChecked()) {
        const QDate d = ParseInputDate(txtCreateDate->text());
        sql += Sql(QStringLiteral(" AND Sale.CreateDate") + comparison(1) + QStringLiteral("?"),
                   {d.isValid() ? QVariant(d) : QVariant(txtCreateDate->text())});
    }
    if (chkID->isChecked())
        sql += Sql(QStringLiteral(" AND Sale.ID") + comparison(2) + QStringLiteral("?"),
                   {NumberValueOf(LeadingNumber(txtID->text()))});
    const struct {
        QCheckBox* chk;
        const char* expression;
        int op;
        QLineEdit* box;
    } amounts[] = {
        {chkTotalMoney, " And TotalMoney", 3, txtTotalMoney},
        {chkTotalAmount, " And TotalAmount", 4, txtTotalAmount},
        {chkMoneyBalance, " And (TotalMoney-InMoney)", 5, txtMoneyBalance},
        {chkContainerBalance, " And (TotalContainer-InContainer)", 6, txtContainerBalance},
    };
    for (const auto& a : amounts)
        if (a.chk->isChecked())
            sql += Sql(QString::fromLatin1(a.expression) + comparison(a.op) + QStringLiteral("?"), {TypedNumber(a.box->text())});
    if (chkSenderID->isChecked()) sql += Sql(" AND Sale.SenderID=?", {ChosenID(cmbSenderID)});
    if (optFinish[1]->isChecked()) sql += " AND Sale.FinishFlag='1'";
    if (optFinish[2]->isChecked()) sql += " AND FinishFlag='0'";
    if (chkStation->isChecked()) {
        const qint64 station = ChosenID(cmbStation);
        if (station != GetMinValue(QStringLiteral("Station"), QStringLiteral("ID")))
            sql += Sql(" AND Sale.StationID=?", {station});
    }
    return sql;
}

void frmSaleFilter::btnOk_Click()
{
    if (mRefocusing) return;   // the click that left a box whose check has just failed
    // Enter confirms without leaving the box: every ticked input is checked again.
    for (const Row& row : rows()) {
        if (!row.chk->isChecked() || !row.input || row.input == txtAddress) continue;
        if (!ValidateBox(row.input)) {
            row.input->setFocus();
            return;
        }
    }
    const Sql condition = BuildFilterSQL();
    if (mTarget) {
        if (optSearchType[1]->isChecked())
            mTarget->curFilterSQL = condition;
        else if (!condition.isEmpty())
            mTarget->curFilterSQL += condition;
    }
    accept();
}

void frmSaleFilter::btnCancel_Click() { reject(); }

void ShowSaleFilter(ListWindow* target)
{
    frmSaleFilter dlg(target, target ? target->window() : nullptr);
    Modal::Exec(&dlg);
}
