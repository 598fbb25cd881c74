/*
 * Shows the stock documents in a ListWindow: the columns, their display and colour functions,
 * footer totals and a grey background for posted rows. Every action first checks the RightStore
 * right. Add and edit open frmStore in mode 1 or 2, and the filter dialog writes the list's filter
 * before the list refreshes. Deleting one document checks the selected row, then runs a delete
 * limited to open hand-made rows and removes the lines in the same transaction. Deleting all goes
 * through ReadOpenDocuments and DeleteOpenDocuments, asking again whenever the set of open
 * documents has changed.
 */
#include "frmStoreAdmin.h"

#include "OpenDocuments.h"
#include "ProductLines.h"
#include "frmStore.h"
#include "frmStoreFilter.h"
#include "core/InputCheck.h"
#include "core/mDatabase.h"
#include "platform/MsgBox.h"

namespace {
const QString kHint = QStringLiteral("提示");
const QString kGenerated = QStringLiteral("此单据由系统所生成，不能直接由手工删除或禁用！");
const QString kPosted = QStringLiteral("此单据已被审核入帐，不能再删除！");
const QString kGone = QStringLiteral("该单据已不存在（已被删除），未做任何更改！");

QString amountText(const QVariant& value) { return Currency::fromVariant(value).toString(); }

// Why a stored document cannot be deleted by hand; empty when it is an open hand-made one. readFailed when
// it could not be read (OpenRecordset has shown its box).
QString refusalOf(qint64 id, bool* readFailed)
{
    *readFailed = false;
    // Checks in this order: gone, then generated, then posted. A document that is both generated
    // and posted reports kGenerated.
    RecordSetPtr rs = OpenRecordset(Sql("select HandInput,FinishFlag from Store where ID=?", {id}));
    if (!rs) {
        *readFailed = true;
        return QString();
    }
    if (rs->isEOF()) return kGone;
    if (rs->text(QStringLiteral("HandInput")).trimmed() == QLatin1String("0")) return kGenerated;
    if (rs->text(QStringLiteral("FinishFlag")).trimmed() != QLatin1String("0")) return kPosted;
    return QString();
}
}  // namespace

frmStoreAdmin* frmStoreAdmin::instance()
{
    // A single list window, created on the first call and kept for the whole program run.
    static frmStoreAdmin* w = new frmStoreAdmin;
    return w;
}

QString frmStoreAdmin::DirectionText(const QVariant& value)
{
    // "1" is an issue; every other value, including an empty one, shows as a receipt.
    return value.toString().trimmed() == QLatin1String("1") ? QStringLiteral("出货单据") : QStringLiteral("进货单据");
}

QString frmStoreAdmin::MoneyText(const QVariant& value)
{
    // Zero prints as "0". Otherwise the magnitude is formatted and the sign put back; for example,
    // −20 formats "20" and becomes "-" plus that text.
    const Currency v = Currency::fromVariant(value);
    if (v.isZero()) return QStringLiteral("0");
    // A negative value keeps its sign: a correction of −20 is no receipt of 20.
    const QString text = ProductLines::FormatMoney((v < Currency() ? -v : v).toString());
    return v < Currency() ? QStringLiteral("-") + text : text;
}

QColor frmStoreAdmin::NegativeColor(const QVariant& value)
{
    // Red for a negative value; an invalid QColor leaves the grid's default colour.
    return Currency::fromVariant(value) < Currency() ? QColor(255, 0, 0) : QColor();
}

frmStoreAdmin::frmStoreAdmin(QWidget* parent)
    : ListWindow(QStringLiteral("frmStoreAdmin"), QStringLiteral("库存管理"), parent)
{
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
    // Indices 3, 4 and 5 (direction, quantity, money) are used by number below and in ShowTotal,
    // so reordering these columns means changing those indices too.
    std::vector<Column> cols = {
        {QStringLiteral("ID"), QStringLiteral("系统序号"), 1000, left, QStringLiteral("ID"), true},
        {QStringLiteral("CreateDate"), QStringLiteral("发生日期"), 1000, left, QStringLiteral("CreateDate")},
        {QStringLiteral("PaperID"), QStringLiteral("原始单据号"), 1000, left, QStringLiteral("PaperID")},
        {QStringLiteral("Direction"), QStringLiteral("单据种类"), 1000, left, QStringLiteral("Direction")},
        {QStringLiteral("TotalAmount"), QStringLiteral("数量"), 1600, right, QStringLiteral("TotalAmount")},
        {QStringLiteral("TotalMoney"), QStringLiteral("金额"), 1600, right, QStringLiteral("TotalMoney")},
        {QStringLiteral("UserID"), QStringLiteral("操作员编号"), 1000, left, QStringLiteral("UserID")},
        {QStringLiteral("Detail"), QStringLiteral("备注"), 3000, left, QString()},   // no sort
    };
    cols[3].displayText = &DirectionText;
    cols[4].displayText = &amountText;
    cols[5].displayText = &MoneyText;
    cols[4].textColor = &NegativeColor;
    cols[5].textColor = &NegativeColor;
    setColumns(std::move(cols));
    setGridCaption(QStringLiteral(":::进出库单据列表:::"));
    setFooter(true);
    setPrintTitle(QStringLiteral("库存单据一览表"));
}

void frmStoreAdmin::SetQueryParts()
{
    // The filter is not set here: it stays from an earlier opening.
    curShortSQL = Sql(" SELECT * FROM Store");
    curSortSQL = Sql(" ORDER BY ID Asc");
}

void frmStoreAdmin::SetMyDBGrid()
{
    ListWindow::SetMyDBGrid();
    dbgMain->setFooterText(1, QStringLiteral("总计："));
}

void frmStoreAdmin::ShowTotal()
{
    // Both footer totals are rounded half to even to a whole number; for example, 12.5 shows 12
    // and 13.5 shows 14.
    const QStringList totals = GetColTotals({4, 5});
    auto whole = [](const QString& t) { return QString::number(NumberValue(t).roundHalfEven()); };
    dbgMain->setFooterText(4, QStringLiteral("总数量：") + whole(totals[0]));
    dbgMain->setFooterText(5, QStringLiteral("总金额：") + whole(totals[1]) + QStringLiteral("元"));
    dbgMain->setFooterText(7, QStringLiteral("共%1张").arg(curRecordSet ? curRecordSet->RecordCount() : 0));
    // Cached here for dbgMain_FetchRowStyle; -1 when there is no clone or no FinishFlag field, and
    // rows are then left unstyled.
    mFinishCol = rsClone ? rsClone->fieldIndex(QStringLiteral("FinishFlag")) : -1;
}

void frmStoreAdmin::dbgMain_FetchRowStyle(int bookmark, DataGrid::RowStyle& style)
{
    // Rows outside the clone, or any row before the column is known, keep the default style.
    if (mFinishCol < 0 || !rsClone || bookmark < 0 || bookmark >= rsClone->RecordCount()) return;
    if (rsClone->valueAt(bookmark, mFinishCol).toString().trimmed() == QLatin1String("1"))
        style.background = QColor(224, 224, 224);
}

void frmStoreAdmin::DataRefresh()
{
    if (!CheckRight(RightStore)) return;
    ListWindow::DataRefresh();
}

void frmStoreAdmin::AddNew()
{
    // Mode 1 is a new document and mode 2 edits the current one, matching frmStore::mActionType.
    if (CheckRight(RightStore)) OpenEditor(1, this, &frmStore::ShowForm);
}

void frmStoreAdmin::EditData()
{
    if (CheckRight(RightStore)) OpenEditor(2, this, &frmStore::ShowForm);
}

void frmStoreAdmin::ShowFilter()
{
    if (!CheckRight(RightStore)) return;
    frmStoreFilter filter(this, this);
    filter.ShowForm();
    // Refreshes whether or not the filter was changed, so the list always reflects the filter now
    // stored.
    DataRefresh();
}

void frmStoreAdmin::PrintPreview()
{
    if (CheckRight(RightStore)) ListWindow::PrintPreview();
}

void frmStoreAdmin::PrintReport()
{
    if (CheckRight(RightStore)) ListWindow::PrintReport();
}

void frmStoreAdmin::DeleteData()
{
    if (!CheckRight(RightStore)) return;
    bool ok = false;
    const qint64 id = currentID().toLongLong(&ok);
    // No numeric ID, or a clone that cannot be moved to the current row, means nothing is
    // selected.
    if (!ok || !moveCloneToCurrent()) {
        Notice(QStringLiteral("请先选定您要删除或作废的单据！"), kHint);
        return;
    }
    // These checks use the list's copy of the row, which can be stale; the guarded delete below
    // checks again in the database.
    if (rsClone->text(QStringLiteral("HandInput")).trimmed() == QLatin1String("0")) {
        MsgBox::Show(kGenerated, MsgBox::Critical, QStringLiteral("失败"));
        return;
    }
    if (rsClone->text(QStringLiteral("FinishFlag")).trimmed() != QLatin1String("0")) {
        Notice(kPosted, kHint);
        return;
    }
    const QString paperId = rsClone->text(QStringLiteral("PaperID"));
    if (!Ask(QStringLiteral("你确认要删除原始单据号为%1的单据吗？").arg(paperId), QStringLiteral("删除单据"))) return;

    // The document and its lines go together, and only while it is still open and hand-made in the database.
    if (!gConnection || !gConnection->BeginTrans()) {
        ShowDbError(true, TransactionFailure(QStringLiteral("无法开始事务")));
        return;
    }
    qint64 rows = 0;
    bool done = ExecuteSQL(Sql("Delete from Store where ID=? AND HandInput='1' AND FinishFlag='0'", {id}), &rows);
    // The guarded delete matched nothing, so the document is read again to explain why. An empty
    // reason is reported as gone, and a failed read shows nothing more here.
    if (done && rows == 0) {
        gConnection->RollbackTrans();
        bool readFailed = false;
        const QString why = refusalOf(id, &readFailed);
        if (!readFailed) {
            if (why == kGenerated) MsgBox::Show(why, MsgBox::Critical, QStringLiteral("失败"));
            else Notice(why.isEmpty() ? kGone : why, kHint);
        }
        DataRefresh();
        return;
    }
    // Lines are deleted only after the header delete succeeded, and in the same transaction.
    done = done && ExecuteSQL(Sql(" Delete from Store_Detail where StoreID=?", {id}));
    if (!done) gConnection->RollbackTrans();
    else
        CommitSave(QStringLiteral("请刷新单据列表，查看这张单据是否已经删除。"),
                   [] { ShowDbError(true, TransactionFailure(QStringLiteral("提交事务失败"))); });
    DataRefresh();
}

void frmStoreAdmin::DeleteAll()
{
    if (!CheckRight(RightStore)) return;
    // The question speaks of the documents open when it is asked; one saved while it is on the screen is left
    // open, and should one turn up among them all the same, the question is asked again.
    const DocumentTables stock{QStringLiteral("Store"), QStringLiteral("Store_Detail"), QStringLiteral("StoreID")};
    // Repeats while DeleteOpenDocuments reports that the open set differs from the one the
    // question was asked about; every other outcome ends the loop.
    for (;;) {
        std::vector<qint64> named;
        if (!ReadOpenDocuments(stock, &named)) return;   // OpenRecordset has shown its box
        if (!Ask(QStringLiteral("你确认要删除所有未入帐的库存出入库单吗？"), QStringLiteral("删除"))) return;
        const DeleteOutcome outcome = DeleteOpenDocuments(stock, named);
        if (outcome == DeleteOutcome::Changed) continue;
        if (outcome == DeleteOutcome::TransactionFailed) ShowDbError(true, QStringLiteral("事务未能完成"));
        break;
    }
    DataRefresh();
}
