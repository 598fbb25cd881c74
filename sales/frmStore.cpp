/*
 * Runs the stock document editor: a header, a product line grid driven by ProductLines, two
 * read-only totals, and Save and Exit. ShowForm calls Form_Load, then centres the dialog and shows
 * it modally. Form_Load starts empty rows for a new document, or reads Store and Store_detail for
 * mActionType 2. Every change to the lines goes through SumArray, whose totals enable or disable
 * Save via RefreshSaveButton. btnSave_Click recomputes the totals and calls saveNew or saveEdit;
 * each writes the header and then the lines in one transaction that endSave closes, and
 * afterHeaderWriteHook runs between those two writes.
 */
#include "frmStore.h"

#include "ProductLines.h"
#include "core/Focus.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/PickList.h"
#include "core/mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <limits>

// Empty unless a test sets it; both saves test it before calling, so normal saves skip it.
std::function<void(qint64)> frmStore::afterHeaderWriteHook;

namespace {
// The grid's minimum row count: a new document starts with this many rows, and an edit shows at
// least this many even when it has fewer lines.
constexpr int kStartRows = 10;
const QString kHint = QStringLiteral("提示");

// Gives a control the object name it is looked up by, such as "optType(0)", and returns it so
// creation and naming fit in one expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel* caption(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// A total box: disabled, on the tool-tip background.
QLineEdit* totalBox(QWidget* parent, const char* name)
{
    // Disabled so the totals can only come from SumArray. A disabled box paints with the Disabled
    // palette group, so the colours are set in all three groups to keep the tool-tip look in every
    // state.
    auto* b = named(new QLineEdit(parent), name);
    b->setEnabled(false);
    QPalette p = b->palette();
    const QColor tip = QToolTip::palette().color(QPalette::ToolTipBase);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, tip);
        p.setColor(group, QPalette::Text, QToolTip::palette().color(QPalette::ToolTipText));
    }
    b->setPalette(p);
    return b;
}
}  // namespace

frmStore::frmStore(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStore"));
    setWindowTitle(QStringLiteral("库存管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildControls();
    setFixedSize(660, 460);
}

frmStore::~frmStore() = default;

void frmStore::buildControls()
{
    tabMain = named(new QTabWidget(this), "tabMain");
    auto* page = new QWidget(tabMain);
    tabMain->addTab(page, QStringLiteral("基本信息"));

    txtPaperID = named(new QLineEdit(page), "txtPaperID");
    txtPaperID->setMaxLength(20);
    txtCreateDate = named(new QLineEdit(page), "txtCreateDate");
    txtCreateDate->setReadOnly(true);
    txtDetail = named(new QLineEdit(page), "txtDetail");
    txtDetail->setMaxLength(20);
    optType[0] = named(new QRadioButton(QStringLiteral("商品进库单"), page), "optType(0)");
    optType[1] = named(new QRadioButton(QStringLiteral("商品出库单"), page), "optType(1)");
    optType[0]->setChecked(true);
    txtTotalAmount = totalBox(page, "txtTotalAmount");
    txtTotalMoney = totalBox(page, "txtTotalMoney");
    dbgDetail = named(new LinesGrid(page), "dbgDetail");
    // The line helper gets the grid, a quantity range spanning the whole of qint32 with the
    // message shown when it is exceeded, and a callback that recomputes the totals.
    mLines = std::make_unique<ProductLines>(
        dbgDetail, ProductLines::QuantityRange{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                                               QStringLiteral("商品数量超出允许范围！")},
        [this] { SumArray(); });
    lblStation = named(caption(page, "选择仓库所属供水站："), "lblStation");
    cmbStation = named(new QComboBox(page), "cmbStation");

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(optType[0]);
    kinds->addWidget(optType[1]);
    kinds->addStretch();
    auto* g = new QGridLayout(page);
    g->addWidget(caption(page, "原始单据编号："), 0, 0);
    g->addWidget(txtPaperID, 0, 1);
    g->addWidget(caption(page, "单据日期："), 0, 2);
    g->addWidget(txtCreateDate, 0, 3);
    g->addWidget(caption(page, "备 注 信 息："), 1, 0);
    g->addWidget(txtDetail, 1, 1);
    g->addWidget(caption(page, "单 据 种 类："), 1, 2);
    g->addLayout(kinds, 1, 3);
    g->addWidget(dbgDetail, 2, 0, 1, 4);
    g->addWidget(caption(page, "数 量 总 额："), 3, 0);
    g->addWidget(txtTotalAmount, 3, 1);
    g->addWidget(caption(page, "总金额："), 3, 2);
    g->addWidget(txtTotalMoney, 3, 3);
    g->addWidget(lblStation, 4, 0);
    g->addWidget(cmbStation, 4, 1);
    g->setRowStretch(2, 1);

    lblInfo = named(new QLabel(this), "lblInfo");
    QFont f(QStringLiteral("宋体"));
    // Fallback families, so a system without SimSun still renders the Chinese notice text in a CJK
    // font.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(9);
    f.setBold(true);
    lblInfo->setFont(f);
    btnSave = named(new QPushButton(QStringLiteral("保存"), this), "btnSave");
    btnExit = named(new QPushButton(QStringLiteral("退出"), this), "btnExit");
    // Save is the default button, so Enter saves. Exit is not auto-default, so Enter still saves
    // even when focus is on Exit.
    btnSave->setDefault(true);
    btnExit->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblInfo, 1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tabMain);
    lay->addLayout(buttons);

    // The tab chain skips the read-only date and the disabled totals; it runs from the paper
    // number through the lines to the buttons.
    setTabOrder(txtPaperID, txtDetail);
    setTabOrder(txtDetail, optType[0]);
    setTabOrder(optType[0], optType[1]);
    setTabOrder(optType[1], dbgDetail);
    setTabOrder(dbgDetail, btnSave);
    setTabOrder(btnSave, btnExit);

    // Wrapped in a lambda because only the side effects matter here; the bool that btnSave_Click
    // returns is dropped.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnExit, &QPushButton::clicked, this, &frmStore::btnExit_Click);
    connect(txtTotalAmount, &QLineEdit::textChanged, this, &frmStore::txtTotalAmount_Change);
    connect(txtTotalMoney, &QLineEdit::textChanged, this, &frmStore::txtTotalMoney_Change);
    // A deleted row leaves the totals: they follow at once, so the save button and the saved totals agree.
    connect(dbgDetail, &LinesGrid::rowDeleted, this, [this] { SumArray(); });
}

void frmStore::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The editor opens in its first box, "原始单据编号", never on the tab bar.
    if (!e->spontaneous()) PrepareKeyboard(this);
}

void frmStore::ShowForm()
{
    // A document that cannot be read returns here, before the dialog is ever shown.
    if (!Form_Load()) return;
    // Centres the frame on the primary screen's available area; with no primary screen the
    // position is left as it is.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    Modal::Exec(this);
}

// ---------------------------------------------------------------------------------------------------------
// Opening

bool frmStore::Form_Load()
{
    // Stations (hidden).
    FillStationList(cmbStation, {lblStation});

    // The lines: ten empty rows to start with; the operator adds and deletes rows.
    mLines->SetUp(kStartRows);
    dbgDetail->setAllowAddNew(true);
    dbgDetail->setAllowDelete(true);

    // Any mActionType other than 2 is a new document: today's date, station 1, and Save disabled,
    // because both totals are still empty.
    if (mActionType != 2) {
        mCreateDate = QDate::currentDate();
        txtCreateDate->setText(DateToText(mCreateDate));
        mStationID = 1;
        RefreshSaveButton();
        return true;
    }

    RecordSetPtr head = OpenRecordset(Sql("Select * from Store where ID=?", {qint64(mCurID)}));
    // A missing header, or one that could not be read, returns false, so the editor never opens.
    if (!head || head->isEOF()) return false;
    mStationID = head->toInt(QStringLiteral("StationID"));
    txtPaperID->setText(head->text(QStringLiteral("PaperID")));
    const QVariant date = head->value(QStringLiteral("CreateDate"));
    txtCreateDate->setText(date.isNull() ? QString() : DateToText(date.toDate()));
    txtDetail->setText(head->text(QStringLiteral("Detail")));
    // Direction "0" selects the receipt button; any other value, including an empty one, selects
    // the issue button.
    optType[head->text(QStringLiteral("Direction")).trimmed() == QLatin1String("0") ? 0 : 1]->setChecked(true);
    txtTotalAmount->setText(head->isNull(QStringLiteral("TotalAmount")) ? QString()
                                                                        : head->amount(QStringLiteral("TotalAmount")).toString());
    txtTotalMoney->setText(head->isNull(QStringLiteral("TotalMoney")) ? QString()
                                                                      : head->amount(QStringLiteral("TotalMoney")).toString());
    // Both checks run, and the posted check runs second, so a generated document that is also
    // posted shows the posted notice.
    if (head->text(QStringLiteral("HandInput")).trimmed() == QLatin1String("0")) {
        mLocked = true;
        lblInfo->setText(QStringLiteral("（注：本单据是系统生成单据，不能修改！）"));
    }
    if (head->text(QStringLiteral("FinishFlag")).trimmed() == QLatin1String("1")) {
        mLocked = true;
        lblInfo->setText(QStringLiteral("（注：本单据已结转，不能再修改！）"));
    }

    // The inner join with product drops any line whose product row no longer exists.
    RecordSetPtr rs = OpenRecordset(
        Sql("select a.ProductID as product_id,a.MyAmount as product_MyAmount,a.price as product_price,"
            "a.MyMoney as product_MyMoney,b.name as product_name,b.unit as product_unit "
            "from Store_detail a, product b where a.StoreID=? and a.ProductID=b.ID",
            {qint64(mCurID)}));
    // A document with no readable lines is not shown at all.
    if (!rs || rs->isEOF()) return false;
    // For example, 14 lines give 14 rows, while 3 lines give 10 rows, the last 7 of them empty.
    dbgDetail->setRows(qMax(kStartRows, rs->RecordCount()));
    int row = 0;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext(), ++row) {
        dbgDetail->setCell(row, ProductLines::ColCode, rs->text(QStringLiteral("product_id")));
        dbgDetail->setCell(row, ProductLines::ColName, rs->text(QStringLiteral("product_name")));
        dbgDetail->setCell(row, ProductLines::ColUnit, rs->text(QStringLiteral("product_unit")));
        dbgDetail->setCell(row, ProductLines::ColPrice, rs->amount(QStringLiteral("product_price")).toString());
        dbgDetail->setCell(row, ProductLines::ColQuantity, rs->amount(QStringLiteral("product_MyAmount")).toString());
        dbgDetail->setCell(row, ProductLines::ColMoney, rs->amount(QStringLiteral("product_MyMoney")).toString());
    }
    if (mLocked) btnSave->hide();
    // Save is enabled for an edit before any total is recomputed; btnSave_Click recomputes the
    // totals and checks the button again before it writes anything.
    btnSave->setEnabled(true);
    // The date stays fixed, because saveEdit never writes CreateDate.
    txtCreateDate->setEnabled(false);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Lines and totals

void frmStore::SumArray()
{
    const ProductLines::Totals t = mLines->Sum();
    // With no line at all, the quantity box becomes empty and the money box becomes "0"; the empty
    // quantity then keeps Save disabled.
    txtTotalAmount->setText(t.anyLine ? QString::number(t.quantity) : QString());
    txtTotalMoney->setText(t.anyLine ? t.money.toString() : QStringLiteral("0"));
    RefreshSaveButton();
}

void frmStore::RefreshSaveButton()
{
    // Save needs both totals non-empty and a quantity other than "0". For example, lines of +5 and
    // −5 give quantity "0", and Save stays disabled.
    btnSave->setEnabled(!txtTotalMoney->text().isEmpty() && !txtTotalAmount->text().isEmpty()
                        && txtTotalAmount->text() != QLatin1String("0"));
}

// setText in SumArray also fires this slot, so the button state follows the totals however they
// change.
void frmStore::txtTotalAmount_Change() { RefreshSaveButton(); }

void frmStore::txtTotalMoney_Change() { RefreshSaveButton(); }

// The type buttons, the date and the station are kept, so the next document of a series reuses
// them. Clearing the totals disables Save until new lines are entered.
void frmStore::ClearInput()
{
    txtPaperID->clear();
    txtDetail->clear();
    txtTotalAmount->clear();
    txtTotalMoney->clear();
    dbgDetail->clearCells();
    RefreshSaveButton();
    FocusFirstInput(this);   // the next document starts in its first box
}

// ---------------------------------------------------------------------------------------------------------
// Saving

void frmStore::btnExit_Click() { reject(); }

bool frmStore::btnSave_Click()
{
    // A locked document never writes; its Save button is hidden as well.
    if (mLocked) return false;
    // The totals saved are those of the lines saved.
    SumArray();
    // Recomputing may have just disabled Save, for example when every line has been emptied;
    // nothing is written then.
    if (!btnSave->isEnabled()) return false;
    return mActionType == 2 ? saveEdit() : saveNew();
}

// Only CommitOutcome::Committed counts as stored. The message given to CommitSave asks the
// operator to look the document up in 手工库存调整 before re-entering it, to avoid a duplicate.
bool frmStore::endSave(bool statementsDone)
{
    // A failed statement has shown its error; a failed commit is told here. Either way nothing stays.
    if (!statementsDone) {
        gConnection->RollbackTrans();
        return false;
    }
    return CommitSave(QStringLiteral("请先在“手工库存调整”中查找这张单据，确认没有保存后再重新录入，以免重复。"),
                      [] { ShowDbError(true, TransactionFailure(QStringLiteral("提交事务失败"))); })
           == Connection::CommitOutcome::Committed;
}

// Stops at the first failed insert, and the caller rolls back. The quantity written is the line's
// wholeQuantity.
bool frmStore::insertLines(qint64 id)
{
    for (const ProductLines::Line& l : mLines->Lines()) {
        if (!ExecuteSQL(Sql("insert into Store_detail(StoreID,ProductID,Price,MyAmount,MyMoney) values (?,?,?,?,?)",
                            {id, l.productId, l.price.toVariant(), l.wholeQuantity, l.money.toVariant()})))
            return false;
    }
    return true;
}

bool frmStore::saveNew()
{
    const ProductLines::Totals t = mLines->Sum();
    // Without a connection, or when BeginTrans fails, nothing is written and the error is shown.
    if (!gConnection || !gConnection->BeginTrans()) {
        ShowDbError(true, TransactionFailure(QStringLiteral("无法开始事务")));
        return false;
    }
    // The new row is written as hand-made ('1') and open ('0'), dated mCreateDate from Form_Load;
    // Direction is "1" for an issue and "0" for a receipt. A negative id means the insert failed.
    const qint64 id = ExecuteInsert(
        Sql("insert into Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,Direction,HandInput,FinishFlag,"
            "StationID) values (?,?,?,?,?,?,?,'1','0',?)",
            {txtPaperID->text(), mCreateDate, Currency::fromInt(t.quantity).toVariant(), t.money.toVariant(),
             txtDetail->text(), qint64(gCurrentUserID), optType[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
             mStationID}));
    if (id < 0) {
        gConnection->RollbackTrans();
        return false;
    }
    if (afterHeaderWriteHook) afterHeaderWriteHook(id);
    // A failed line insert makes endSave roll back, and the header goes with it.
    if (!endSave(insertLines(id))) return false;
    // mCurID takes the new ID; the form is cleared but stays open for the next document.
    mCurID = long(id);
    ClearInput();
    return true;
}

bool frmStore::saveEdit()
{
    const ProductLines::Totals t = mLines->Sum();
    const qint64 id = mCurID;
    if (!gConnection || !gConnection->BeginTrans()) {
        ShowDbError(true, TransactionFailure(QStringLiteral("无法开始事务")));
        return false;
    }
    // Only a document still hand-made and open is rewritten: one posted or deleted meanwhile is left alone.
    qint64 rows = 0;
    if (!ExecuteSQL(Sql("update Store set PaperID=?, Detail=?, TotalAmount=?, TotalMoney=?, UserID=?, StationID=?, "
                        "Direction=? where ID=? AND HandInput='1' AND FinishFlag='0'",
                        {txtPaperID->text(), txtDetail->text(), Currency::fromInt(t.quantity).toVariant(),
                         t.money.toVariant(), qint64(gCurrentUserID), mStationID,
                         optType[1]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), id}),
                    &rows)) {
        gConnection->RollbackTrans();
        return false;
    }
    // No row changed, so the document has been deleted or is no longer open and hand-made. It is
    // read again only to choose the message; if that read fails, no message is shown here.
    if (rows == 0) {
        gConnection->RollbackTrans();
        RecordSetPtr rs = OpenRecordset(Sql("select ID from Store where ID=?", {id}));
        if (rs)
            MsgBox::Show(rs->isEOF() ? QStringLiteral("该单据已不存在（已被删除），未做任何更改！")
                                     : QStringLiteral("此单据已被审核入帐，不能再修改，未做任何更改！"),
                         MsgBox::Information, kHint);
        return false;
    }
    if (afterHeaderWriteHook) afterHeaderWriteHook(id);
    // The lines are replaced, not merged: all old lines are deleted and the current ones inserted.
    // Because of &&, a failed delete skips the inserts, and endSave rolls back.
    if (!endSave(ExecuteSQL(Sql("delete from store_detail where StoreID=?", {id})) && insertLines(id))) return false;
    // Unlike a new save, an edit save closes the editor.
    accept();
    return true;
}
