/*
 * Confirmed asks each question and counts only a Yes as agreement. EmptyBusinessTables runs the
 * deletes inside one transaction and returns the connection's three-way commit outcome.
 * ResetSystem checks the right, asks twice and then acts on that outcome. Only after a commit does
 * it tell the operator and end the program through the main window.
 */
#include "ResetSystem.h"

#include "CommandState.h"
#include "MainWindow.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

namespace {
const QString kTitle = QStringLiteral("初始化");

// Any result other than IdYes, including a closed box, counts as a No, so the reset goes no
// further.
bool Confirmed(const QString& text)
{
    return MsgBox::Show(text, MsgBox::YesNo, MsgBox::Critical, kTitle) == MsgBox::IdYes;
}

// The deletes in one transaction; not committed (rolled back) at the first failure.
Connection::CommitOutcome EmptyBusinessTables()
{
    // With no connection, or when the transaction cannot begin, nothing is deleted and the caller
    // shows its failure message.
    if (!gConnection || !gConnection->BeginTrans()) return Connection::CommitOutcome::NotCommitted;
    // Plain deletes without a condition: the engines empty a table fastest that way.
    for (const char* statement : {"Delete from Sender", "delete from Product", "delete from Customer", "delete from sale",
                                  "delete from sale_detail", "delete from store", "delete from store_detail"}) {
        // The first statement that fails rolls back the deletes made so far, and the tables after
        // it are never touched.
        if (!ExecuteSQL(Sql(statement))) {
            gConnection->RollbackTrans();
            return Connection::CommitOutcome::NotCommitted;
        }
    }
    // CommitSave shows this text, which asks the operator to check whether the data was emptied
    // before running the reset again. Its outcome, including Unknown, goes back to the caller
    // unchanged.
    return CommitSave(QStringLiteral("请先查看各项资料是否已经清空，再决定是否重新执行。"), nullptr);
}
}  // namespace

void ResetSystem()
{
    // Without the right, the operator is told so and no question is asked.
    if (!HasRight(RightSystem)) {
        ShowNoRight();
        return;
    }
    const QString consequence = QStringLiteral("执行此操作后所有运行过程中产生的数据包括销售单、收款单、库存单、用户资料都将被删除！");
    if (!Confirmed(QStringLiteral("你确认要重新启用系统吗？") + consequence)) return;
    if (!Confirmed(QStringLiteral("请再次确认是否要重新启用系统！！！") + consequence)) return;
    switch (EmptyBusinessTables()) {
    case Connection::CommitOutcome::Committed: break;
    case Connection::CommitOutcome::Unknown: return;   // CommitSave has said so
    case Connection::CommitOutcome::NotCommitted:
        MsgBox::Show(QStringLiteral("重新启用系统时出现错误，重启失败！"), MsgBox::Critical, QStringLiteral("失败"));
        return;
    }
    MsgBox::Show(QStringLiteral("系统重新启用成功，现在系统需要退出再进入，请按确认键退出系统重新登录！"),
                 MsgBox::Information, QStringLiteral("退出"));
    // With no main window, the program is not ended here.
    if (IMainWindow* main = MainWindow()) main->EndProgram();
}
