/*
 * The sale form: one dialog, reached through instance(), for new orders (mActionType 1), for
 * modifying an open order (2) and, with any other value, for viewing one. Form_Load resets every
 * control on each opening and fills it from the stored order. The customer is looked up by
 * account, telephone or address, the address also through a drop-down list, and the customer's
 * earlier orders fill a history tab. ProductLines runs the three-row lines grid and calls SumArray
 * after each accepted cell. mModifyWay is 0 while the code fills boxes itself, so that
 * txtCustAddress_Change does not search. eventFilter runs the checks and look-ups when the focus
 * leaves a box, and mMovingToGrid turns that off while the code moves the focus itself. Saving
 * builds a SaleOrder for SaleStore, and printing goes through the static hooks.
 */
#include "frmSale.h"

#include "ProductLines.h"
#include "SaleOrder.h"
#include "core/CustomerAddress.h"
#include "core/Globals.h"
#include "core/Focus.h"
#include "core/InputCheck.h"
#include "core/PickList.h"
#include "core/RecordSet.h"
#include "core/frmSelCustomer.h"
#include "core/mDatabase.h"
#include "masterdata/frmCustomer.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "platform/WindowPlace.h"
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <limits>

// The Address column of a record set as list rows; a null or empty set gives no rows.
class AddressList::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRecordSet(RecordSetPtr rs)
    {
        beginResetModel();
        // An empty set is dropped, so rowCount and data never read it; mCol -1 then stands for "no
        // rows".
        mRs = rs && !rs->isEmpty() ? std::move(rs) : nullptr;
        mCol = mRs ? mRs->fieldIndex(QStringLiteral("Address")) : -1;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || mCol < 0 ? 0 : mRs->RecordCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || mCol < 0) return QVariant();
        // Read by row position, without moving the record set.
        return mRs->valueAt(index.row(), mCol).toString();
    }

private:
    RecordSetPtr mRs;
    int mCol = -1;
};

// One row can be chosen, and the rows cannot be edited.
AddressList::AddressList(QWidget* parent) : QListView(parent), mModel(new Model(this))
{
    setModel(mModel);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void AddressList::setRecordSet(RecordSetPtr rs) { mModel->setRecordSet(std::move(rs)); }

int AddressList::count() const { return mModel->rowCount(); }

// -1 when nothing is current.
int AddressList::currentRow() const { return currentIndex().row(); }

void AddressList::setCurrentRow(int row) { setCurrentIndex(rowIndex(row)); }

QModelIndex AddressList::rowIndex(int row) const { return mModel->index(row, 0); }

// Empty text for a row outside the list.
QString AddressList::text(int row) const { return rowIndex(row).data().toString(); }

// Empty unless set: the print, preview and print setup buttons then do nothing.
std::function<void(long)> frmSale::PrintSaleReportHook;
std::function<void(long)> frmSale::PreviewSaleReportHook;
std::function<void()> frmSale::PrintSetupHook;

namespace {

const QString kError = QStringLiteral("错误");
const QColor kReadOnlyGrey(0xE0, 0xE0, 0xE0);
// The number of grid rows: used for the grid setup, its fixed height and the loop that loads
// stored lines.
constexpr int kRows = 3;

void critical(const QString& text, const QString& title = kError)
{
    MsgBox::Show(text, MsgBox::Critical, title);
}

// Stored CustType 0 to 4 to its word; any other value shows blank.
QString custTypeText(qint64 type)
{
    static const char* texts[] = {"未开户", "已开户", "大客户", "托管户", "其它"};
    return (type >= 0 && type < 5) ? QString::fromUtf8(texts[type]) : QString();
}

// The sign goes before the ￥ and the number is shown by its absolute value: -12.5 shows as "-￥"
// followed by 12.5 with two decimals.
QString currencyText(const Currency& c)
{
    return (c < Currency() ? QStringLiteral("-￥") : QStringLiteral("￥")) + (c < Currency() ? -c : c).toFixed(2, true);
}

// The customer's orders in the history grid. A customer may have thousands of orders: the rows stay in the
// record set and each cell's text is made when the view asks for it.
class HistoryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The field indexes are found by name once per reset, so the column order of the select in
    // GetCustomerInfo does not matter; a missing column gives -1.
    void setRows(RecordSetPtr rows)
    {
        beginResetModel();
        mRows = std::move(rows);
        static const char* const names[kColumns] = {"ID", "CreateDate", "TotalAmount", "TotalMoney", "ContainerBalance",
                                                    "MoneyBalance", "SenderID", "UserID"};
        for (int c = 0; c < kColumns; ++c) mFields[c] = mRows ? mRows->fieldIndex(QLatin1String(names[c])) : -1;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() || !mRows ? 0 : mRows->RecordCount();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !mRows || !index.isValid()) return QVariant();
        const int r = index.row(), f = mFields[index.column()];
        // Column 1 is the date, 2 and 4 (quantity, bottle balance) plain numbers, 3 and 5 (money,
        // money balance) with ￥, the rest text.
        switch (index.column()) {
        case 1: return DateToText(mRows->valueAt(r, f).toDate());
        case 2: case 4: return Currency::fromVariant(mRows->valueAt(r, f)).toString();
        case 3: case 5: return currencyText(Currency::fromVariant(mRows->valueAt(r, f)));
        default: return mRows->textAt(r, f);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[kColumns] = {"单据编号", "购水日期", "总数量", "总金额",
                                                       "欠瓶总额", "欠钱总额", "送水工编号", "操作员编号"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
            return QString::fromUtf8(captions[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    static constexpr int kColumns = 8;
    RecordSetPtr mRows;
    int mFields[kColumns] = {};
};

// Sets the object name and returns the widget, so creation and naming fit one expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A read-only box gets the grey base and takes the focus only on a click.
QLineEdit* box(QWidget* parent, const char* name, bool readOnly, const QString& text = QString())
{
    auto* b = named(new QLineEdit(text, parent), name);
    if (readOnly) {
        b->setReadOnly(true);
        b->setFocusPolicy(Qt::ClickFocus);   // shown, not typed: Tab passes it by
        QPalette p = b->palette();
        p.setColor(QPalette::Base, kReadOnlyGrey);
        b->setPalette(p);
    }
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The window

static frmSale* gSaleForm = nullptr;

// Made on first use without a parent and kept for the whole program; existing() gives null until
// then.
frmSale* frmSale::instance()
{
    if (!gSaleForm) gSaleForm = new frmSale;
    return gSaleForm;
}

frmSale* frmSale::existing() { return gSaleForm; }

frmSale::frmSale(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSale"));
    setWindowTitle(QStringLiteral("销售单据"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);   // no minimise or maximise button
    buildControls();
}

frmSale::~frmSale() = default;

// Builds the widgets, the layout and the connections once; the state of each opening is set by
// Form_Load.
void frmSale::buildControls()
{
    tabMain = named(new QTabWidget(this), "tabMain");
    auto* page = new QWidget(tabMain);
    auto* historyPage = new QWidget(tabMain);
    tabMain->addTab(page, QStringLiteral("基本信息"));
    tabMain->addTab(historyPage, QStringLiteral("客户历史购水资料"));

    // Customer and order.
    // The customer boxes take what the customer editor and the columns take.
    txtCustAccount = box(page, "txtCustAccount", false);
    txtCustAccount->setMaxLength(20);
    txtCustPhone = box(page, "txtCustPhone", false);
    txtCustPhone->setMaxLength(20);
    txtCustAddress = box(page, "txtCustAddress", false);
    txtCustAddress->setMaxLength(100);
    // The address list opens over the form under the address box (placed when shown, outside the layout).
    // Down in the address box or a click takes the focus into it; Tab passes it by.
    dtlCustomer = named(new AddressList(page), "dtlCustomer");
    dtlCustomer->setFocusPolicy(Qt::ClickFocus);
    dtlCustomer->setFrameShape(QFrame::Box);
    dtlCustomer->hide();
    txtCustName = box(page, "txtCustName", true);
    txtCustType = box(page, "txtCustType", true);
    txtCustCreateDate = box(page, "txtCustCreateDate", true);
    txtSaleID = box(page, "txtSaleID", true);
    txtSaleID->setMaxLength(20);
    txtCreateDate = box(page, "txtCreateDate", false);
    txtDetail = named(new QPlainTextEdit(page), "txtDetail");
    txtDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box instead of typing a tab character.
    txtDetail->setTabChangesFocus(true);
    txtDetail->setMaximumHeight(48);

    // History figures.
    auto history = [page](const char* name) {
        QLineEdit* b = box(page, name, true, QStringLiteral("0"));
        b->setAlignment(Qt::AlignRight);
        QPalette p = b->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 0xFF));
        b->setPalette(p);
        return b;
    };
    txtHistoryAmount = history("txtHistoryAmount");
    txtHistoryMoney = history("txtHistoryMoney");
    txtHistoryContainerBalance = history("txtHistoryContainerBalance");
    txtHistoryMoneyBalance = history("txtHistoryMoneyBalance");
    txtHistoryTimes = history("txtHistoryTimes");
    // Wide enough for the figures a long-standing customer reaches (a sum of money like -1234567.75).
    for (QLineEdit* b : {txtHistoryAmount, txtHistoryMoney, txtHistoryContainerBalance, txtHistoryMoneyBalance,
                         txtHistoryTimes})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("-1234567.75")) + 12);

    // Lines.
    dbgDetail = named(new LinesGrid(page), "dbgDetail");
    // The range comes from SaleStore, so the grid's check of a quantity and the check at save time
    // refuse the same values; the callback recomputes the totals after each accepted cell.
    mLines = std::make_unique<ProductLines>(
        dbgDetail, ProductLines::QuantityRange{SaleStore::MinLineQuantity, SaleStore::MaxLineQuantity,
                                               QStringLiteral("商品数量超出允许范围（-32768 至 32767）！")},
        [this] { SumArray(); });

    // Totals: the due values in bold red, the settled values beside them; the program alone fills them.
    auto total = [page](const char* name, bool due) {
        QLineEdit* b = box(page, name, true, QStringLiteral("0"));
        b->setAlignment(Qt::AlignRight);
        b->setFocusPolicy(Qt::NoFocus);
        if (due) {
            QFont f(QStringLiteral("宋体"), 9);
            f.setBold(true);
            b->setFont(f);
            QPalette p = b->palette();
            p.setColor(QPalette::Text, QColor(0xFF, 0, 0));
            b->setPalette(p);
        }
        return b;
    };
    txtTotalMoney = total("txtTotalMoney", true);
    txtTotalAmount = total("txtTotalAmount", true);
    txtTotalContainer = total("txtTotalContainer", true);
    txtInMoney = total("txtInMoney", false);
    txtOutAmount = total("txtOutAmount", false);
    txtInContainer = total("txtInContainer", false);

    cmbSender = named(new QComboBox(page), "cmbSender");
    txtTransferFee = box(page, "txtTransferFee", false, QStringLiteral("0"));
    txtTransferFee->setAlignment(Qt::AlignRight);
    cmbStation = named(new QComboBox(page), "cmbStation");
    lblStation = named(new QLabel(QStringLiteral("所辖供水站："), page), "lblStation");

    // Row 2 of the grid layout is left empty.
    auto* g = new QGridLayout(page);
    auto label = [page](const char* text) { return new QLabel(QString::fromUtf8(text), page); };
    g->addWidget(label("客户编号："), 0, 0);
    g->addWidget(txtCustAccount, 0, 1);
    g->addWidget(label("客户电话："), 0, 2);
    g->addWidget(txtCustPhone, 0, 3);
    g->addWidget(label("单据编号："), 0, 4);
    g->addWidget(txtSaleID, 0, 5);
    g->addWidget(label("客户地址："), 1, 0);
    g->addWidget(txtCustAddress, 1, 1, 1, 3);
    g->addWidget(label("单据日期："), 1, 4);
    g->addWidget(txtCreateDate, 1, 5);
    g->addWidget(label("客户姓名："), 3, 0);
    g->addWidget(txtCustName, 3, 1);
    g->addWidget(label("客户种类："), 3, 2);
    g->addWidget(txtCustType, 3, 3);
    g->addWidget(label("开户日期："), 3, 4);
    g->addWidget(txtCustCreateDate, 3, 5);
    g->addWidget(label("备    注："), 4, 0);
    g->addWidget(txtDetail, 4, 1, 1, 5);
    // The history figures in two rows of the same columns as the boxes above and the totals below.
    g->addWidget(label("购水总数量："), 5, 0);
    g->addWidget(txtHistoryAmount, 5, 1);
    g->addWidget(label("总购水金额："), 5, 2);
    g->addWidget(txtHistoryMoney, 5, 3);
    g->addWidget(label("总欠空瓶数："), 5, 4);
    g->addWidget(txtHistoryContainerBalance, 5, 5);
    g->addWidget(label("总欠费金额："), 6, 0);
    g->addWidget(txtHistoryMoneyBalance, 6, 1);
    g->addWidget(label("总购水次数："), 6, 2);
    g->addWidget(txtHistoryTimes, 6, 3);
    g->addWidget(dbgDetail, 7, 0, 1, 6);
    g->addWidget(label("应收现金："), 8, 0);
    g->addWidget(txtTotalMoney, 8, 1);
    g->addWidget(label("应发货总数："), 8, 2);
    g->addWidget(txtTotalAmount, 8, 3);
    g->addWidget(label("应返还空瓶数："), 8, 4);
    g->addWidget(txtTotalContainer, 8, 5);
    g->addWidget(label("实收现金："), 9, 0);
    g->addWidget(txtInMoney, 9, 1);
    g->addWidget(label("实发货总数："), 9, 2);
    g->addWidget(txtOutAmount, 9, 3);
    g->addWidget(label("已返还空瓶数："), 9, 4);
    g->addWidget(txtInContainer, 9, 5);
    g->addWidget(label("送水工："), 10, 0);
    g->addWidget(cmbSender, 10, 1);
    g->addWidget(label("搬运费："), 10, 2);
    g->addWidget(txtTransferFee, 10, 3);
    g->addWidget(lblStation, 10, 4);
    g->addWidget(cmbStation, 10, 5);

    // History grid.
    dbgHistory = named(new QTableView(historyPage), "dbgHistory");
    // The model is owned by the view.
    dbgHistory->setModel(new HistoryModel(dbgHistory));
    dbgHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgHistory->verticalHeader()->hide();
    // Column widths are measured on the first 200 rows, not on every order of the customer.
    dbgHistory->horizontalHeader()->setResizeContentsPrecision(200);   // a sample, not thousands of orders
    dbgHistory->horizontalHeader()->setMinimumSectionSize(20);
    dbgHistory->horizontalHeader()->setStretchLastSection(true);
    auto* hl = new QVBoxLayout(historyPage);
    hl->addWidget(dbgHistory);

    // Buttons.
    btnPrintSetup = named(new QPushButton(QStringLiteral("打印设置"), this), "btnPrintSetup");
    btnReset = named(new QPushButton(QStringLiteral("重置"), this), "btnReset");
    btnPreview = named(new QPushButton(QStringLiteral("打印预览"), this), "btnPreview");
    btnSavePrint = named(new QPushButton(QStringLiteral("保存并打印"), this), "btnSavePrint");
    btnSave = named(new QPushButton(QStringLiteral("保存"), this), "btnSave");
    btnAddCustomer = named(new QPushButton(QStringLiteral("新开户"), this), "btnAddCustomer");
    btnExit = named(new QPushButton(QStringLiteral("退出"), this), "btnExit");
    auto* buttons = new QHBoxLayout;
    // Enter on a button that has the focus presses that button; elsewhere it presses "保存并打印".
    for (QPushButton* b : {btnPrintSetup, btnReset, btnPreview, btnSavePrint, btnSave, btnAddCustomer, btnExit})
        buttons->addWidget(b);
    btnSavePrint->setDefault(true);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    lay->addLayout(buttons);
    // The grid shows its three rows without scrolling; SetFixedSize lets the layout fix the
    // window's size.
    dbgDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // The lambdas drop the bool these handlers return.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnSavePrint, &QPushButton::clicked, this, [this] { btnSavePrint_Click(); });
    connect(btnPreview, &QPushButton::clicked, this, &frmSale::btnPreview_Click);
    connect(btnPrintSetup, &QPushButton::clicked, this, &frmSale::btnPrintSetup_Click);
    connect(btnReset, &QPushButton::clicked, this, &frmSale::btnReset_Click);
    connect(btnAddCustomer, &QPushButton::clicked, this, &frmSale::btnAddCustomer_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmSale::btnExit_Click);
    // Fires on every change of the text, including changes the code makes; txtCustAddress_Change
    // checks mModifyWay for that.
    connect(txtCustAddress, &QLineEdit::textChanged, this, &frmSale::txtCustAddress_Change);
    // The totals boxes are filled only by the program, so their change is where the save buttons
    // are re-judged.
    connect(txtTotalAmount, &QLineEdit::textChanged, this, &frmSale::RefreshSaveButton);
    connect(txtTotalMoney, &QLineEdit::textChanged, this, &frmSale::RefreshSaveButton);
    connect(dtlCustomer, &QAbstractItemView::clicked, this, &frmSale::dtlCustomer_Click);
    // The list's focus and keys are handled in eventFilter.
    dtlCustomer->installEventFilter(this);
    connect(cmbSender, qOverload<int>(&QComboBox::currentIndexChanged), this, &frmSale::cmbSender_Change);

    // The five boxes whose Enter key or leaving needs handling in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(txtCustAccount), static_cast<QWidget*>(txtCustPhone),
                       static_cast<QWidget*>(txtCustAddress), static_cast<QWidget*>(txtCreateDate),
                       static_cast<QWidget*>(txtTransferFee)})
        w->installEventFilter(this);
}

QString frmSale::detailCell(int row, int col) const
{
    return dbgDetail->cell(row, col);
}

// The caller sets mActionType and mCurID first; when the order cannot be loaded the dialog is not
// opened.
void frmSale::ShowForm()
{
    if (Form_Load()) Modal::Exec(this);
}

void frmSale::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show from the program centres the window, not one from the window system.
    if (!event->spontaneous()) CentreWindow(this);
    // A new order starts at the account box, the lines at row 1, "产品编号".
    if (mActionType == 1 && !event->spontaneous()) {
        dbgDetail->setCurrentCell(0, 0);
        txtCustAccount->setFocus(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Loading, reset and the save rule

bool frmSale::Form_Load()
{
    // 0 while the boxes are filled, so the address search does not run during the load.
    mModifyWay = 0;
    // The three automatic settlement switches are read again at each opening.
    mAutoOutAmount = GetSysValue(QStringLiteral("AutoOutAmount")) == QLatin1String("1");
    mAutoInMoney = GetSysValue(QStringLiteral("AutoInMoney")) == QLatin1String("1");
    mAutoInContainer = GetSysValue(QStringLiteral("AutoInContainer")) == QLatin1String("1");

    // Every control back to its design state: the same object serves every opening.
    for (QLineEdit* b : {txtCustAccount, txtCustPhone, txtCustAddress, txtCustName, txtCustType, txtCustCreateDate,
                         txtSaleID, txtCreateDate})
        b->clear();
    for (QLineEdit* b : {txtHistoryAmount, txtHistoryMoney, txtHistoryContainerBalance, txtHistoryMoneyBalance,
                         txtHistoryTimes, txtTotalMoney, txtTotalAmount, txtTotalContainer, txtInMoney, txtOutAmount,
                         txtInContainer, txtTransferFee})
        b->setText(QStringLiteral("0"));
    txtDetail->clear();
    for (QWidget* w : {static_cast<QWidget*>(txtCustAccount), static_cast<QWidget*>(txtCustPhone),
                       static_cast<QWidget*>(txtCustAddress), static_cast<QWidget*>(txtCreateDate),
                       static_cast<QWidget*>(cmbSender), static_cast<QWidget*>(txtTransferFee),
                       static_cast<QWidget*>(btnAddCustomer)})
        w->setEnabled(true);
    for (QPushButton* b : {btnPrintSetup, btnReset, btnPreview, btnSavePrint, btnSave, btnAddCustomer, btnExit})
        b->setVisible(true);
    mCustomerShown = false;
    // Cleared so that no order carries an earlier order's snapshot.
    mSnapshot.clear();
    tabMain->setCurrentIndex(0);

    // Stations (hidden).
    FillStationList(cmbStation, {lblStation});

    // Lines grid and the product list.
    mLines->SetUp(kRows);
    dbgDetail->setColumnAlignment(ProductLines::ColQuantity, Qt::AlignRight | Qt::AlignVCenter);
    // The form has a fixed size: the grid is as high as its heading and its three rows.
    dbgDetail->setFixedHeight(dbgDetail->horizontalHeader()->sizeHint().height()
                              + kRows * dbgDetail->verticalHeader()->defaultSectionSize() + 2 * dbgDetail->frameWidth());
    // Tab and Enter go from the product to the quantity: the price comes with the product (Shift+Tab or a
    // click reaches it).
    dbgDetail->setTabStop(ProductLines::ColPrice, false);
    dbgDetail->setCurrentCell(0, 0);
    clearHistory();

    // Delivery men, the address list.
    {
        // Filling the list would otherwise run cmbSender_Change and overwrite the transfer fee.
        const QSignalBlocker block(cmbSender);
        cmbSender->clear();
        // This entry has no data: currentData is invalid, the order saves sender 0 and
        // cmbSender_Change leaves the fee.
        cmbSender->addItem(QString());   // none chosen
        if (RecordSetPtr rs = OpenRecordset(Sql("Select * from Sender where Status='1' order by ID")))
            for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
                cmbSender->addItem(rs->text(QStringLiteral("Name")), rs->toInt(QStringLiteral("ID")));
        cmbSender->setCurrentIndex(0);
    }
    dtlCustomer->clear();
    showAddressList(false);

    // A new order: the number shown comes from GetNewSaleID and is not read by the save; the
    // station starts at 1 and there is nothing stored to preview.
    if (mActionType == 1) {
        txtCreateDate->setText(DateToMdyText(QDate::currentDate()));
        txtSaleID->setText(QString::number(GetNewSaleID()));
        setStation(1);
        btnPreview->hide();
    } else {
        // A missing order or failed query ends the load with false, so ShowForm does not open the
        // form.
        RecordSetPtr rs = OpenRecordset(Sql("Select * from Sale where ID=?", {qint64(mCurID)}));
        if (!rs || rs->isEOF()) {
            mModifyWay = 1;
            return false;
        }
        const QDate created = rs->value(QStringLiteral("CreateDate")).toDate();
        txtSaleID->setText(rs->text(QStringLiteral("ID")));
        txtCreateDate->setText(DateToMdyText(created));
        txtDetail->setPlainText(rs->text(QStringLiteral("Detail")));
        txtCustAccount->setText(GetFieldByID(rs->toInt(QStringLiteral("CustomerID")), QStringLiteral("Customer"),
                                             QStringLiteral("Account")));
        // The stored totals are shown as stored, not recomputed from the lines.
        txtTotalAmount->setText(rs->amount(QStringLiteral("TotalAmount")).toString());
        txtTotalMoney->setText(rs->amount(QStringLiteral("TotalMoney")).toString());
        txtTotalContainer->setText(rs->amount(QStringLiteral("TotalContainer")).toString());
        txtInMoney->setText(rs->amount(QStringLiteral("InMoney")).toString());
        txtOutAmount->setText(rs->amount(QStringLiteral("OutAmount")).toString());
        txtInContainer->setText(rs->amount(QStringLiteral("InContainer")).toString());
        const qint64 senderId = rs->toInt(QStringLiteral("SenderID"));
        int senderIndex = cmbSender->findData(senderId);
        // A delivery man who is no longer active is added back, so the save keeps his ID instead
        // of 0.
        if (senderIndex < 0 && senderId != 0) {
            // A delivery man disabled since: still shown, so that a change of the order keeps him.
            cmbSender->addItem(GetFieldByID(senderId, QStringLiteral("Sender"), QStringLiteral("Name")), senderId);
            senderIndex = cmbSender->count() - 1;
        }
        cmbSender->setCurrentIndex(senderIndex < 0 ? 0 : senderIndex);
        txtTransferFee->setText(rs->amount(QStringLiteral("TransferFee")).toString());
        const qint64 storedStation = rs->toInt(QStringLiteral("StationID"));
        // Taken when the form loads the order; SaveModified refuses the save if the stored row no
        // longer gives the same string.
        mSnapshot = SaleStore::Snapshot(mCurID);

        // Looks the customer up by the account just written. It sets the station from the customer
        // and its Restore sets mModifyWay to 1, so both are put back after it: mModifyWay to 0,
        // the station to the stored one.
        GetCustomerInfo(0);
        mModifyWay = 0;
        setStation(storedStation);

        // The join with Product leaves out lines whose product row is missing; bottle lines are
        // left out by IsContainer.
        RecordSetPtr lines = OpenRecordset(Sql(
            "select a.ProductID as product_id,a.MyAmount as product_MyAmount,a.Price as product_price,"
            "a.MyMoney as product_MyMoney,b.Name as product_name,b.Unit as product_unit "
            "from Sale_Detail a, Product b where a.SaleID=? and a.ProductID=b.ID and a.IsContainer='0'",
            {qint64(mCurID)}));
        // An order without a product line that can be shown is not opened.
        if (!lines || lines->isEOF()) {
            mModifyWay = 1;
            return false;
        }
        int row = 0;
        // At most kRows lines are shown; any further lines are not loaded.
        for (lines->MoveFirst(); !lines->isEOF() && row < kRows; lines->MoveNext(), ++row) {
            dbgDetail->setCell(row, 0, lines->text(QStringLiteral("product_id")));
            dbgDetail->setCell(row, 1, lines->text(QStringLiteral("product_name")));
            dbgDetail->setCell(row, 2, lines->text(QStringLiteral("product_unit")));
            dbgDetail->setCell(row, 3, lines->amount(QStringLiteral("product_price")).toString());
            dbgDetail->setCell(row, 4, lines->amount(QStringLiteral("product_MyAmount")).toString());
            dbgDetail->setCell(row, 5, lines->amount(QStringLiteral("product_MyMoney")).toString());
        }

        // Modifying: the customer and date boxes are disabled, as SaveModified does not change the
        // customer or the date.
        if (mActionType == 2) {
            btnAddCustomer->setEnabled(false);
            btnReset->hide();
            btnPreview->show();
            for (QLineEdit* b : {txtCustAccount, txtCustPhone, txtCustAddress, txtCreateDate}) b->setEnabled(false);
        } else {
            for (QPushButton* b : {btnSave, btnSavePrint, btnAddCustomer, btnReset, btnPrintSetup}) b->hide();
            btnPreview->show();
            for (QLineEdit* b : {txtCustAccount, txtCustPhone, txtCustAddress, txtCreateDate, txtTransferFee})
                b->setEnabled(false);
            cmbSender->setEnabled(false);
        }
    }
    // mModifyWay becomes 1 only after the last box is filled.
    RefreshSaveButton();
    mModifyWay = 1;
    return true;
}

// An empty Sale table (null max) gives 1; -1 after the error box.
long frmSale::GetNewSaleID()
{
    RecordSetPtr rs = OpenRecordset(Sql("select max(ID) as MaxID from Sale"));
    if (!rs || rs->isEOF()) {
        critical(QStringLiteral("向系统获取新的系统编号时出现错误！"));
        return -1;
    }
    // Example: a largest ID of 41 gives 42.
    return rs->isNull(QStringLiteral("MaxID")) ? 1 : long(rs->toInt(QStringLiteral("MaxID")) + 1);
}

// Clears the form for the next order after a save; date, sender, transfer fee and station stay as
// they were.
void frmSale::ResetInput()
{
    mModifyWay = 0;
    ClearCustomerInfo();
    mCustomerShown = false;
    txtSaleID->setText(QString::number(GetNewSaleID()));
    for (QLineEdit* b : {txtHistoryAmount, txtHistoryMoney, txtHistoryContainerBalance, txtHistoryMoneyBalance,
                         txtHistoryTimes})
        b->setText(QStringLiteral("0"));
    txtDetail->clear();
    for (QLineEdit* b : {txtTotalMoney, txtTotalAmount, txtInMoney, txtOutAmount, txtTotalContainer, txtInContainer})
        b->setText(QStringLiteral("0"));
    // Clears the grid's cells only; the product list read by SetUp stays.
    dbgDetail->clearCells();
    dbgDetail->setCurrentCell(0, 0);
    clearHistory();
    txtCustAccount->setFocus();
    mModifyWay = 1;
}

// Both save buttons need an address that is not empty once normalised and a total quantity and
// money that are not zero; negative totals pass.
void frmSale::RefreshSaveButton()
{
    const bool on = !NormalizeAddress(txtCustAddress->text()).isEmpty() && !NumberValue(txtTotalAmount->text()).isZero()
                    && !NumberValue(txtTotalMoney->text()).isZero();
    btnSave->setEnabled(on);
    btnSavePrint->setEnabled(on);
}

// A station missing from the list leaves no entry selected, but mStationID still holds id and the
// save stores it.
void frmSale::setStation(qint64 id)
{
    mStationID = id;
    cmbStation->setCurrentIndex(cmbStation->findData(id));
}

void frmSale::clearHistory()
{
    static_cast<HistoryModel*>(dbgHistory->model())->setRows(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Customer lookup

void frmSale::ClearCustomerInfo()
{
    for (QLineEdit* b : {txtCustPhone, txtCustAddress, txtCustName, txtCustType, txtCustCreateDate}) b->clear();
}

// A lookup that finds nobody: what the boxes still show of the customer found before is cleared, so that
// the order cannot be saved onto that customer through a stale address. The box just typed stays.
void frmSale::forgetShownCustomer(QLineEdit* keep)
{
    // The account box is always cleared; the rest only when a customer is shown.
    txtCustAccount->clear();
    if (!mCustomerShown) return;
    for (QLineEdit* b : {txtCustPhone, txtCustAddress, txtCustName, txtCustType, txtCustCreateDate})
        if (b != keep) b->clear();
    for (QLineEdit* b : {txtHistoryAmount, txtHistoryMoney, txtHistoryContainerBalance, txtHistoryMoneyBalance,
                         txtHistoryTimes})
        b->setText(QStringLiteral("0"));
    clearHistory();
    // Back to station 1, as for a new order without a customer.
    setStation(1);
    mCustomerShown = false;
}

// mGetType 0 looks up by account, 1 by telephone, 2 by address; any other value does nothing. Only
// active customers (Status '1') are found, and on a match the boxes, station, history figures and
// history grid are filled. Restore sets mModifyWay to 1 on every return, so a caller that needs 0
// afterwards sets it again.
bool frmSale::GetCustomerInfo(int mGetType)
{
    mModifyWay = 0;
    struct Restore {
        frmSale* f;
        ~Restore() { f->mModifyWay = 1; }
    } restore{this};

    RecordSetPtr rs;
    if (mGetType == 0) {
        qint64 account = 0;
        // A text that is not a whole number in the 32-bit range leaves rs null and is handled
        // below as an account not found.
        const bool number = ParseKey(txtCustAccount->text(), std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max(), &account);
        if (number) {
            rs = OpenRecordset(Sql("Select * from Customer where Status='1' AND Account=? order by ID", {account}));
            if (!rs) {
                critical(QStringLiteral("查找客户信息时出现错误！"));
                return false;
            }
        }
        if (!rs || rs->isEOF()) {
            critical(QStringLiteral("没有找到该客户帐号！"));
            forgetShownCustomer(nullptr);
            txtCustAccount->setFocus();
            return false;
        }
        ClearCustomerInfo();
    } else if (mGetType == 1) {
        // The same Sql goes to SelectCustomer, so the picker shows the rows found here.
        const Sql sql("Select * from Customer where Status='1' AND Phone=? order by ID", {txtCustPhone->text().trimmed()});
        rs = OpenRecordset(sql);
        if (!rs) {
            critical(QStringLiteral("查找客户信息时出现错误！"));
            return false;
        }
        if (rs->isEOF()) {
            forgetShownCustomer(txtCustPhone);
            return false;
        }
        // Several active customers share the telephone: the operator picks one, and 0 means the
        // pick was cancelled.
        if (rs->RecordCount() > 1) {
            const long picked = SelectCustomer(sql);
            if (picked == 0) {
                forgetShownCustomer(txtCustPhone);
                return false;
            }
            // Narrows the record set to the picked ID, so the first row is the chosen customer.
            rs->setFilter(QStringLiteral("ID"), qint64(picked));
            rs->MoveFirst();
            if (rs->isEOF()) {
                forgetShownCustomer(txtCustPhone);
                return false;
            }
        }
        ClearCustomerInfo();
    } else if (mGetType == 2) {
        rs = OpenRecordset(Sql("Select * from Customer where Status='1' AND") + AddressEquals(txtCustAddress->text())
                           + " order by ID");
        if (!rs) {
            critical(QStringLiteral("查找客户信息时出现错误！"));
            return false;
        }
        if (rs->isEOF()) {
            forgetShownCustomer(txtCustAddress);
            return false;
        }
    } else {
        return false;
    }

    // The first row (lowest ID) fills the boxes. Setting the address fires txtCustAddress_Change,
    // which does not search because mModifyWay is 0 here.
    txtCustAddress->setText(rs->text(QStringLiteral("Address")));
    txtCustAccount->setText(rs->text(QStringLiteral("Account")));
    txtCustPhone->setText(rs->text(QStringLiteral("Phone")));
    txtCustName->setText(rs->text(QStringLiteral("Name")));
    txtCustCreateDate->setText(DateToText(rs->value(QStringLiteral("CreateDate")).toDate()));
    txtCustType->setText(custTypeText(rs->toInt(QStringLiteral("CustType"))));
    setStation(rs->toInt(QStringLiteral("StationID")));
    mCustomerShown = true;

    const qint64 customerId = rs->toInt(QStringLiteral("ID"));
    // Summed over all of the customer's orders, whatever their FinishFlag.
    RecordSetPtr sums = OpenRecordset(Sql(
        "select sum(TotalAmount) as HistoryAmount,sum(TotalMoney) as HistoryMoney,"
        "sum(TotalContainer-InContainer) as HistoryContainerBalance,sum(TotalMoney-InMoney) as HistoryMoneyBalance,"
        "count(*) as TotalNumber from Sale where CustomerID=?",
        {customerId}));
    if (!sums || sums->isEOF()) {
        critical(QStringLiteral("查找客户信息时出现错误！"));
        return false;
    }
    txtHistoryAmount->setText(sums->amount(QStringLiteral("HistoryAmount")).toString());
    txtHistoryMoney->setText(sums->amount(QStringLiteral("HistoryMoney")).toString());
    txtHistoryContainerBalance->setText(sums->amount(QStringLiteral("HistoryContainerBalance")).toString());
    txtHistoryMoneyBalance->setText(sums->amount(QStringLiteral("HistoryMoneyBalance")).toString());
    txtHistoryTimes->setText(QString::number(sums->toInt(QStringLiteral("TotalNumber"))));

    RecordSetPtr rows = OpenRecordset(
        Sql("select ID,CreateDate,TotalAmount,TotalMoney,(TotalMoney-InMoney) as MoneyBalance,"
            "(TotalContainer-InContainer) as ContainerBalance,SenderID,UserID from Sale where CustomerID=? order by ID",
            {customerId}));
    // Cleared before the check, so a failed query leaves an empty history instead of the previous
    // customer's.
    clearHistory();
    if (!rows) {
        critical(QStringLiteral("查找客户信息时出现错误！"));
        return false;
    }
    static_cast<HistoryModel*>(dbgHistory->model())->setRows(rows);
    // Each column as wide as its heading and the texts of its first rows, so the eight share the tab.
    dbgHistory->resizeColumnsToContents();
    return true;
}

// An empty box is accepted; otherwise the text must be a number other than 0 ("0" is refused), and
// a refused text is cleared after its box.
bool frmSale::txtCustAccount_Validate()
{
    const QString text = txtCustAccount->text();
    if (text.isEmpty()) return true;
    Currency v;
    if (ParseNumber(text, &v) && !v.isZero()) return true;
    critical(QStringLiteral("所输入的客户编号不是有效的数字！"));
    txtCustAccount->clear();
    return false;
}

void frmSale::txtCustAccount_LostFocus()
{
    if (!txtCustAccount->text().isEmpty()) GetCustomerInfo(0);
}

void frmSale::txtCustPhone_LostFocus()
{
    if (!txtCustPhone->text().isEmpty()) GetCustomerInfo(1);
}

// The list closes whenever the address box is left, found or not.
void frmSale::txtCustAddress_LostFocus()
{
    if (!txtCustAddress->text().isEmpty()) GetCustomerInfo(2);
    showAddressList(false);
}

// Places the list under the address box, as wide as the box; height example: 20 addresses give 8
// rows, 3 give 3, and the height is cut at the page's bottom.
void frmSale::showAddressList(bool on)
{
    if (!on) {
        dtlCustomer->hide();
        return;
    }
    // Over the form, right under the address box and as wide; as many rows as fit above the form's bottom.
    QWidget* page = dtlCustomer->parentWidget();
    const QPoint at = txtCustAddress->mapTo(page, QPoint(0, txtCustAddress->height()));
    const int rowHeight = qMax(dtlCustomer->sizeHintForRow(0), dtlCustomer->fontMetrics().height());
    const int wanted = rowHeight * qBound(1, dtlCustomer->count(), 8) + 2 * dtlCustomer->frameWidth();
    dtlCustomer->setGeometry(at.x(), at.y(), txtCustAddress->width(), qMin(wanted, page->height() - at.y()));
    dtlCustomer->raise();
    dtlCustomer->show();
}

// Without a current row the first is chosen, so Enter right away picks a row.
void frmSale::dtlCustomer_GotFocus()
{
    showAddressList(true);
    if (dtlCustomer->currentRow() < 0) dtlCustomer->setCurrentRow(0);
}

// Searches only while the user types (mModifyWay 1) and the system value SearchAddress is "1"; the
// save buttons are re-judged in either case.
void frmSale::txtCustAddress_Change()
{
    if (mModifyWay == 1 && GetSysValue(QStringLiteral("SearchAddress")) == QLatin1String("1")) {
        dtlCustomer->clear();   // the last search's rows go first: the new ones reuse their memory
        // Only the address: the list shows it, and a pick looks the customer up by it.
        // The typed text is found as it stands: '%' and '_' are no wildcards.
        RecordSetPtr rs = OpenRecordset(Sql("Select Address from Customer where Status='1' AND ")
                                        + ContainsText(QStringLiteral("Address"), NormalizeAddress(txtCustAddress->text())));
        dtlCustomer->setRecordSet(rs);
        // No match hides the list.
        showAddressList(dtlCustomer->count() > 0);
    }
    RefreshSaveButton();
}

// The focus goes to the grid with mMovingToGrid set, so leaving the list and the address box runs
// no handler; setting the text then starts a new search, and the list is hidden after it before
// the look-up.
void frmSale::dtlCustomer_Click(const QModelIndex& item)
{
    if (!item.isValid()) return;
    const QString address = item.data().toString();
    mMovingToGrid = true;   // the focus leaves the list and the address box for the lines; this handler looks up
    dbgDetail->setFocus();
    txtCustAddress->setText(address);
    showAddressList(false);
    GetCustomerInfo(2);
    mMovingToGrid = false;
}

// Enter in a customer box: the lookup of that box, then on to the lines.
void frmSale::txtCustKeyEnter(QLineEdit* b)
{
    if (b == txtCustAccount && !txtCustAccount_Validate()) {
        txtCustAccount->setFocus();
        return;
    }
    mMovingToGrid = true;
    dbgDetail->setFocus();
    mMovingToGrid = false;
    if (b == txtCustAccount) txtCustAccount_LostFocus();
    else if (b == txtCustPhone) txtCustPhone_LostFocus();
    else txtCustAddress_LostFocus();
}

// Handles the address list and the five watched boxes; every event is still passed on to QDialog
// afterwards unless it is consumed here.
bool frmSale::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dtlCustomer) {
        if (event->type() == QEvent::FocusIn) {
            dtlCustomer_GotFocus();
        } else if (!mMovingToGrid && FocusLeaves(event)) {
            showAddressList(false);
        } else if (event->type() == QEvent::KeyPress) {
            // Up and Down choose in the list itself; Enter picks, Esc closes it and goes back to the address.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // With no current row the index is invalid and dtlCustomer_Click returns without
                // doing anything.
                dtlCustomer_Click(dtlCustomer->rowIndex(dtlCustomer->currentRow()));
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                mMovingToGrid = true;
                txtCustAddress->setFocus(Qt::OtherFocusReason);
                mMovingToGrid = false;
                showAddressList(false);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (!b) return QDialog::eventFilter(watched, event);
    const bool customerBox = b == txtCustAccount || b == txtCustPhone || b == txtCustAddress;

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (b == txtCustAddress && key->key() == Qt::Key_Escape && dtlCustomer->isVisible()) {
            showAddressList(false);   // Esc closes the list first, the form only after that
            return true;
        }
        // Down without modifiers: the look-up runs with mMovingToGrid set, so the focus moving
        // into the list is not taken as leaving the box.
        if (b == txtCustAddress && key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            // Down: the address as typed so far is looked up (the box is left), then the list takes the focus.
            mMovingToGrid = true;
            txtCustAddress_LostFocus();
            if (dtlCustomer->count() > 0) {
                showAddressList(true);
                dtlCustomer->setFocus(Qt::OtherFocusReason);
            }
            mMovingToGrid = false;
            return true;
        }
        // Consumed, so Enter in a customer box never presses the default button "保存并打印".
        if (customerBox && enter) {
            txtCustKeyEnter(b);
            return true;
        }
    } else if (!mMovingToGrid && LeavesBox(b, event)) {
        if (b == txtCustAccount) {
            // A refused account takes the focus back; an accepted one is looked up.
            if (!txtCustAccount_Validate()) TakeFocusBack(b);
            else txtCustAccount_LostFocus();
        } else if (b == txtCustPhone) {
            txtCustPhone_LostFocus();
        } else if (b == txtCustAddress) {
            // A click into the address list is part of choosing the address, not leaving it.
            if (QApplication::focusWidget() != dtlCustomer) txtCustAddress_LostFocus();
        } else if (b == txtCreateDate) {
            if (!txtCreateDate_Validate()) TakeFocusBack(b);
        } else if (b == txtTransferFee) {
            if (!txtTransferFee_Validate()) TakeFocusBack(b);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// gSelCustomerID is reset, so a value left over from before is not taken as the new customer. The
// editor starts with the typed telephone and address and with automatic numbering forced on. When
// it sets a customer, the customer is looked up by account; an empty account falls back to the ID
// number.
void frmSale::btnAddCustomer_Click()
{
    gSelCustomerID = 0;
    frmCustomer editor(this);
    editor.mActionType = 1;
    if (!editor.Form_Load()) return;
    editor.txtPhone->setText(txtCustPhone->text());
    editor.txtAddress->setText(txtCustAddress->text());
    editor.chkAutoID->setChecked(true);
    editor.chkAutoID->setEnabled(false);
    editor.txtAccount->setEnabled(false);
    Modal::Exec(&editor);
    if (gSelCustomerID != 0) {
        const QString account = GetFieldByID(gSelCustomerID, QStringLiteral("Customer"), QStringLiteral("Account"));
        txtCustAccount->setText(account.isEmpty() ? QString::number(gSelCustomerID) : account);
        GetCustomerInfo(0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Lines and totals

void frmSale::SumArray()
{
    // The bottles are the rounded quantities of the lines whose product has a bottle, found with
    // the condition writeLines uses to add bottle lines. Example: bottled lines of 2 and 3.5 give
    // 2 + 4 = 6.
    const ProductLines::Totals totals = mLines->Sum();
    const bool anyLine = totals.anyLine;
    const qint64 quantity = totals.quantity;
    const Currency money = totals.money;
    qint64 bottles = 0;
    for (const ProductLines::Line& l : mLines->Lines()) {
        RecordSetPtr rs = OpenRecordset(
            Sql("select ID from Product where IsContainer='0' and ContainerID<>0 and ID=?", {l.productId}));
        if (rs && !rs->isEOF()) bottles += l.wholeQuantity;
    }
    // Without a line the quantity and money boxes become empty instead of "0".
    txtTotalAmount->setText(anyLine ? QString::number(quantity) : QString());
    txtTotalMoney->setText(anyLine ? money.toString() : QString());
    txtTotalContainer->setText(QString::number(bottles));
    // Each switch read at load copies a due value into its settled box on every recount.
    if (mAutoOutAmount) txtOutAmount->setText(txtTotalAmount->text());
    if (mAutoInMoney) txtInMoney->setText(txtTotalMoney->text());
    if (mAutoInContainer) txtInContainer->setText(txtTotalContainer->text());
}

// The empty entry keeps the fee; a delivery man replaces it with his stored price, even over a fee
// typed before.
void frmSale::cmbSender_Change()
{
    const QVariant id = cmbSender->currentData();
    if (!id.isValid()) return;
    const QString price = GetFieldByID(id.toLongLong(), QStringLiteral("Sender"), QStringLiteral("Price"));
    txtTransferFee->setText(NumberValue(price).toString());
}

bool frmSale::txtCreateDate_Validate()
{
    return CheckInput(txtCreateDate->text().trimmed(), 2);
}

// An empty fee becomes "0" and is accepted without the check.
bool frmSale::txtTransferFee_Validate()
{
    if (txtTransferFee->text().trimmed().isEmpty()) {
        txtTransferFee->setText(QStringLiteral("0"));
        return true;
    }
    return CheckInput(txtTransferFee->text().trimmed(), 1);
}

// A settled value may not exceed its due value; nothing settled (0) is never too much.
bool frmSale::settledNotAbove(QLineEdit* done, QLineEdit* due, const QString& message)
{
    if (done->text().trimmed().isEmpty()) done->setText(QStringLiteral("0"));
    if (!CheckInput(done->text().trimmed(), 1)) return false;
    const Currency d = NumberValue(done->text());
    if (!d.isZero() && d > NumberValue(due->text())) {
        critical(message);
        return false;
    }
    return true;
}

bool frmSale::txtInMoney_Validate()
{
    return settledNotAbove(txtInMoney, txtTotalMoney, QStringLiteral("错误，实收现金超过应收现金！"));
}

bool frmSale::txtOutAmount_Validate()
{
    return settledNotAbove(txtOutAmount, txtTotalAmount, QStringLiteral("错误，实际出库超过定单应出货量！"));
}

bool frmSale::txtInContainer_Validate()
{
    return settledNotAbove(txtInContainer, txtTotalContainer, QStringLiteral("错误，实际回收空瓶超过应回收空瓶数！"));
}

// ---------------------------------------------------------------------------------------------------------
// Saving

bool frmSale::checksBeforeSave()
{
    if (mActionType == 1 && !txtCreateDate_Validate()) {
        txtCreateDate->setFocus();
        return false;
    }
    if (!txtTransferFee_Validate()) {
        txtTransferFee->setFocus();
        return false;
    }
    return txtInMoney_Validate() && txtOutAmount_Validate() && txtInContainer_Validate();
}

// True while a save runs, while a message box shows, or while another modal window is active.
bool frmSale::isBusy() const
{
    QWidget* modal = QApplication::activeModalWidget();
    return mSaving || MsgBox::isShowing() || (modal && modal != this);
}

// Returns true only for a stored order. mSaving stops a second save from starting while one runs
// (the default button can be pressed again while a box is up); the Saving guard clears it on every
// return.
bool frmSale::btnSave_Click()
{
    if (mActionType != 1 && mActionType != 2) return false;
    if (mSaving) return false;
    struct Saving {
        bool& flag;
        explicit Saving(bool& f) : flag(f) { flag = true; }
        ~Saving() { flag = false; }
    } saving(mSaving);
    // Re-judged here, as Enter can press the default button without a click.
    RefreshSaveButton();
    if (!btnSave->isEnabled() || !checksBeforeSave()) return false;

    SaleOrder order;
    order.address = NormalizeAddress(txtCustAddress->text());
    order.phone = txtCustPhone->text().trimmed();
    order.senderId = cmbSender->currentData().isValid() ? cmbSender->currentData().toLongLong() : 0;
    order.totalAmount = NumberValue(txtTotalAmount->text());
    order.totalMoney = NumberValue(txtTotalMoney->text());
    order.totalContainer = NumberValue(txtTotalContainer->text());
    order.outAmount = NumberValue(txtOutAmount->text());
    order.inMoney = NumberValue(txtInMoney->text());
    order.inContainer = NumberValue(txtInContainer->text());
    order.transferFee = NumberValue(txtTransferFee->text());
    order.detail = txtDetail->toPlainText();
    // Read only by SaveNew.
    order.createDate = ParseInputDate(txtCreateDate->text());
    // The station comes from mStationID, which setStation keeps, not from the combo box.
    order.stationId = mStationID;
    // Only rows whose code is not blank become lines.
    for (const ProductLines::Line& l : mLines->Lines()) {
        SaleLine line;
        line.productId = l.productId;
        line.price = l.price;
        line.quantity = l.quantity;
        line.money = l.money;
        order.lines.push_back(line);
    }

    // A new order stays in mCurID, so "保存并打印" prints it, and the form is cleared for the next
    // order.
    if (mActionType == 1) {
        const qint64 id = SaleStore::SaveNew(order, gCurrentUserID);
        if (id < 0) return false;
        mCurID = long(id);
        ResetInput();
        return true;
    }
    // Failed or Changed keeps the form open; Saved closes it with accept.
    if (SaleStore::SaveModified(mCurID, order, mSnapshot, gCurrentUserID) != SaleStore::Outcome::Saved) return false;
    accept();
    return true;
}

// Prints only after a save that stored the order, using its ID.
bool frmSale::btnSavePrint_Click()
{
    if (!btnSave_Click()) return false;
    if (PrintSaleReportHook) PrintSaleReportHook(mCurID);
    return true;
}

// The preview button is hidden for new orders, so mCurID here is a stored order.
void frmSale::btnPreview_Click()
{
    if (PreviewSaleReportHook) PreviewSaleReportHook(mCurID);
}

void frmSale::btnPrintSetup_Click()
{
    if (PrintSetupHook) PrintSetupHook();
}

void frmSale::btnReset_Click()
{
    ResetInput();
}

void frmSale::btnExit_Click()
{
    reject();
}
