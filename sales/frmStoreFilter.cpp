#include "frmStoreFilter.h"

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
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* const kOperators[] = {">", "=", "<", "<=", ">="};

template <class W> W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QString operatorOf(const QComboBox* c)
{
    const int i = c->currentIndex();
    return QString::fromLatin1(i >= 0 && i < 5 ? kOperators[i] : "=");
}

// Enables an input, on white, or disables it on the dialog's background.
void setInput(QWidget* w, bool on)
{
    w->setEnabled(on);
    QPalette p = w->palette();
    const QColor c = on ? QColor(Qt::white) : w->window()->palette().color(QPalette::Window);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Base, c);
    w->setPalette(p);
}

// A focus change to another control leaves a box; a message box or picker opening over the dialog does not.
bool leavesBox(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

frmStoreFilter::frmStoreFilter(ListWindow* target, QWidget* parent) : QDialog(parent), mTarget(target)
{
    setObjectName(QStringLiteral("frmStoreFilter"));
    setWindowTitle(QStringLiteral("库存资料过滤器"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildControls();
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
}

void frmStoreFilter::buildControls()
{
    auto* tab = named(new QTabWidget(this), QStringLiteral("tabMain"));
    auto* page = new QWidget(tab);
    tab->addTab(page, QStringLiteral("条件设置"));

    chkPaperID = named(new QCheckBox(QStringLiteral("原始单据号包括字符："), page), QStringLiteral("chkPaperID"));
    txtPaperID = named(new QLineEdit(page), QStringLiteral("txtPaperID"));
    chkDetail = named(new QCheckBox(QStringLiteral("备注中含字符串："), page), QStringLiteral("chkDetail"));
    txtDetail = named(new QLineEdit(page), QStringLiteral("txtDetail"));
    chkUserID = named(new QCheckBox(QStringLiteral("操作员为："), page), QStringLiteral("chkUserID"));
    cmbUserID = named(new QComboBox(page), QStringLiteral("cmbUserID"));
    chkCreateDate = named(new QCheckBox(QStringLiteral("单据日期"), page), QStringLiteral("chkCreateDate"));
    txtCreateDate = named(new QLineEdit(page), QStringLiteral("txtCreateDate"));
    btnPickDate = named(new QPushButton(QStringLiteral("..."), page), QStringLiteral("btnPickDate"));
    btnPickDate->setAutoDefault(false);
    btnPickDate->setFixedWidth(30);
    chkTotalMoney = named(new QCheckBox(QStringLiteral("总金额"), page), QStringLiteral("chkTotalMoney"));
    txtTotalMoney = named(new QLineEdit(page), QStringLiteral("txtTotalMoney"));
    chkTotalAmount = named(new QCheckBox(QStringLiteral("总数量"), page), QStringLiteral("chkTotalAmount"));
    txtTotalAmount = named(new QLineEdit(page), QStringLiteral("txtTotalAmount"));
    for (int i = 0; i < 3; ++i) {
        cmbOperator[i] = named(new QComboBox(page), QStringLiteral("cmbOperator%1").arg(i));
        for (const char* op : kOperators) cmbOperator[i]->addItem(QString::fromLatin1(op));
        cmbOperator[i]->setCurrentIndex(-1);
    }
    chkStation = named(new QCheckBox(QStringLiteral("所属供水站为："), page), QStringLiteral("chkStation"));
    cmbStation = named(new QComboBox(page), QStringLiteral("cmbStation"));

    auto frame = [page](const QString& title, QRadioButton** opts, const char* name, const QStringList& texts) {
        auto* box = new QGroupBox(title, page);
        auto* l = new QHBoxLayout(box);
        for (int i = 0; i < texts.size(); ++i) {
            opts[i] = named(new QRadioButton(texts[i], box), QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i));
            l->addWidget(opts[i]);
        }
        opts[0]->setChecked(true);
        return box;
    };
    QGroupBox* direction = frame(QStringLiteral("单据类别："), optDirection, "optDirection",
                                 {QStringLiteral("所有单据"), QStringLiteral("出货单据"), QStringLiteral("进货单据")});
    QGroupBox* finish = frame(QStringLiteral("结转状态："), optFinish, "optFinish",
                              {QStringLiteral("所有单据"), QStringLiteral("已结转单据"), QStringLiteral("未结转单据")});
    QGroupBox* searchType = frame(QStringLiteral("查询类型："), optSearchType, "optSearchType",
                                  {QStringLiteral("查询现有结果"), QStringLiteral("全新查询")});

    auto* g = new QGridLayout(page);
    int r = 0;
    g->addWidget(chkPaperID, r, 0);
    g->addWidget(txtPaperID, r++, 1, 1, 3);
    g->addWidget(chkDetail, r, 0);
    g->addWidget(txtDetail, r++, 1, 1, 3);
    g->addWidget(chkUserID, r, 0);
    g->addWidget(cmbUserID, r++, 1, 1, 3);
    g->addWidget(chkCreateDate, r, 0);
    g->addWidget(cmbOperator[0], r, 1);
    g->addWidget(txtCreateDate, r, 2);
    g->addWidget(btnPickDate, r++, 3);
    g->addWidget(chkTotalMoney, r, 0);
    g->addWidget(cmbOperator[1], r, 1);
    g->addWidget(txtTotalMoney, r++, 2, 1, 2);
    g->addWidget(chkTotalAmount, r, 0);
    g->addWidget(cmbOperator[2], r, 1);
    g->addWidget(txtTotalAmount, r++, 2, 1, 2);
    g->addWidget(direction, r++, 0, 1, 4);
    g->addWidget(finish, r++, 0, 1, 4);
    g->addWidget(chkStation, r, 0);
    g->addWidget(cmbStation, r++, 1, 1, 3);
    g->addWidget(searchType, r++, 0, 1, 4);

    btnOk = named(new QPushButton(QStringLiteral("确认"), this), QStringLiteral("btnOk"));
    btnCancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("btnCancel"));
    btnOk->setDefault(true);
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tab);
    lay->addLayout(buttons);

    for (QCheckBox* c : {chkPaperID, chkDetail, chkUserID, chkCreateDate, chkTotalMoney, chkTotalAmount, chkStation})
        connect(c, &QCheckBox::clicked, this, &frmStoreFilter::RefreshControl);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOk_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &frmStoreFilter::btnCancel_Click);
    connect(btnPickDate, &QPushButton::clicked, this, &frmStoreFilter::btnPickDate_Click);
    for (QLineEdit* b : {txtCreateDate, txtTotalMoney, txtTotalAmount}) b->installEventFilter(this);
}

void frmStoreFilter::ShowForm()
{
    Form_Load();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    Modal::Exec(this);
}

void frmStoreFilter::Form_Load()
{
    cmbStation->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from Station WHERE Status='1' order by ID")))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbStation->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    cmbStation->setCurrentIndex(cmbStation->findData(1));
    cmbStation->hide();
    chkStation->hide();
    RefreshControl();
    cmbUserID->clear();
    if (RecordSetPtr rs = OpenRecordset(Sql("select * from SysUser where Status='1' order by ID")))
        for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
            cmbUserID->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
    cmbUserID->setCurrentIndex(-1);
}

void frmStoreFilter::RefreshControl()
{
    setInput(txtPaperID, chkPaperID->isChecked());
    setInput(txtDetail, chkDetail->isChecked());
    cmbUserID->setEnabled(chkUserID->isChecked());
    struct Ticked {
        QCheckBox* chk;
        QComboBox* op;
        QLineEdit* box;
    };
    for (const Ticked& t : {Ticked{chkCreateDate, cmbOperator[0], txtCreateDate},
                            Ticked{chkTotalMoney, cmbOperator[1], txtTotalMoney},
                            Ticked{chkTotalAmount, cmbOperator[2], txtTotalAmount}}) {
        const bool on = t.chk->isChecked();
        setInput(t.box, on);
        t.op->setEnabled(on);
        if (!on) continue;
        if (t.op->currentIndex() < 0) t.op->setCurrentIndex(1);   // "="
        if (t.box->text().isEmpty())
            t.box->setText(t.box == txtCreateDate ? DateToText(QDate::currentDate()) : QStringLiteral("0"));
    }
    btnPickDate->setEnabled(chkCreateDate->isChecked());
    cmbStation->setEnabled(chkStation->isChecked());
}

Sql frmStoreFilter::BuildFilterSQL() const
{
    QList<Sql> parts;
    if (chkPaperID->isChecked())
        parts << Sql(" PaperID Like ? ", {QStringLiteral("%") + txtPaperID->text().trimmed() + QStringLiteral("%")});
    if (chkDetail->isChecked())
        parts << Sql(" Detail Like ? ", {QStringLiteral("%") + txtDetail->text().trimmed() + QStringLiteral("%")});
    if (chkUserID->isChecked())
        parts << Sql(" UserID=?", {cmbUserID->currentIndex() >= 0 ? cmbUserID->currentData().toLongLong() : qint64(0)});
    if (chkCreateDate->isChecked())
        parts << Sql(QStringLiteral(" CreateDate") + operatorOf(cmbOperator[0]) + QStringLiteral("?"),
                     {ParseInputDate(txtCreateDate->text())});
    if (chkTotalMoney->isChecked())
        parts << Sql(QStringLiteral(" TotalMoney") + operatorOf(cmbOperator[1]) + QStringLiteral("?"),
                     {NumberValue(txtTotalMoney->text()).toVariant()});
    if (chkTotalAmount->isChecked())
        parts << Sql(QStringLiteral(" TotalAmount") + operatorOf(cmbOperator[2]) + QStringLiteral("?"),
                     {NumberValue(txtTotalAmount->text()).toVariant()});
    if (optDirection[1]->isChecked()) parts << Sql(" Direction='1'");
    if (optDirection[2]->isChecked()) parts << Sql(" Direction='0'");
    if (optFinish[1]->isChecked()) parts << Sql(" FinishFlag='1'");
    if (optFinish[2]->isChecked()) parts << Sql(" FinishFlag='0'");
    if (chkStation->isChecked() && cmbStation->currentIndex() >= 0) {
        const qint64 station = cmbStation->currentData().toLongLong();
        if (station != GetMinValue(QStringLiteral("Station"), QStringLiteral("ID")))
            parts << Sql(" StationID=?", {station});
    }
    Sql out;
    for (const Sql& p : parts) {
        if (!out.text().isEmpty()) out += " AND ";
        out += p;
    }
    return out;
}

bool frmStoreFilter::txtCreateDate_Validate()
{
    if (txtCreateDate->text().trimmed().isEmpty()) {
        txtCreateDate->setText(DateToText(QDate::currentDate()));
        return true;
    }
    return CheckInput(txtCreateDate->text().trimmed(), 2);
}

namespace {
bool numberBoxValid(QLineEdit* b)
{
    if (b->text().trimmed().isEmpty()) {
        b->setText(QStringLiteral("0"));
        return true;
    }
    return CheckInput(b->text().trimmed(), 1);
}
}  // namespace

bool frmStoreFilter::txtTotalMoney_Validate() { return numberBoxValid(txtTotalMoney); }

bool frmStoreFilter::txtTotalAmount_Validate() { return numberBoxValid(txtTotalAmount); }

bool frmStoreFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && isVisible() && leavesBox(static_cast<QFocusEvent*>(event)->reason())) {
        auto* b = qobject_cast<QLineEdit*>(watched);
        bool ok = true;
        if (b == txtCreateDate) ok = txtCreateDate_Validate();
        else if (b == txtTotalMoney) ok = txtTotalMoney_Validate();
        else if (b == txtTotalAmount) ok = txtTotalAmount_Validate();
        if (!ok && b) QTimer::singleShot(0, b, [b] { b->setFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

void frmStoreFilter::btnPickDate_Click()
{
    // A picker closed without a choice leaves the box as it was.
    const QDate picked = PickDate();
    if (picked.isValid()) txtCreateDate->setText(DateToText(picked));
}

bool frmStoreFilter::btnOk_Click()
{
    // A ticked box is checked again: Enter may confirm while the focus is still in it.
    struct Check {
        QCheckBox* chk;
        QLineEdit* box;
        bool (frmStoreFilter::*validate)();
    };
    for (const Check& c : {Check{chkCreateDate, txtCreateDate, &frmStoreFilter::txtCreateDate_Validate},
                           Check{chkTotalMoney, txtTotalMoney, &frmStoreFilter::txtTotalMoney_Validate},
                           Check{chkTotalAmount, txtTotalAmount, &frmStoreFilter::txtTotalAmount_Validate}}) {
        if (c.chk->isChecked() && !(this->*c.validate)()) {
            c.box->setFocus();
            return false;
        }
    }
    const Sql condition = BuildFilterSQL();
    if (mTarget) {
        Sql& filter = mTarget->curFilterSQL;
        if (optSearchType[1]->isChecked()) {
            filter = condition.isEmpty() ? Sql() : Sql(" WHERE ") + condition;
        } else if (!condition.isEmpty()) {
            filter = filter.isEmpty() ? Sql(" WHERE ") + condition : filter + " AND " + condition;
        }
    }
    accept();
    return true;
}

void frmStoreFilter::btnCancel_Click() { reject(); }
