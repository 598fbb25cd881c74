#pragma once
// Operator rights and the command bar's state.
#include <QString>

// Shows only the tool-bar commands that the named window offers (and re-captions some); also puts the
// operator's name into the status bar. Called by each child window whenever it becomes active.
void SetToolBar(const QString& windowName);

// Reads the operator's rights string and takes away, for the whole run, the commands of every right it
// lacks. A missing operator row or a failed read withdraws every right.
void ApplyUserRights(long userID);

// The rights, by position in SysUser.rolestring (1-based).
enum Right {
    RightSystem = 1,     // 系统管理
    RightSale = 2,       // 销售开票
    RightMoney = 3,      // 销售收款
    RightAmount = 4,     // 销售出库
    RightContainer = 5,  // 空瓶回收
    RightStore = 6,      // 库存管理
    RightFinish = 7,     // 结帐盘点
    RightSearch = 8      // 查询统计
};
// True while the logged-in operator holds the right (as ApplyUserRights last read it). Every action that a
// right guards checks this where it happens, not only by hiding its commands.
bool HasRight(Right right);
// Tells the operator that an action needs a right he lacks ("错误", critical icon, as every refusal).
void ShowNoRight();

// True when the operator may run the command while the named window is the active child window
// (activeWindow may be empty): the command's own right and, for an operation of a list window, the right
// of that window. The dispatcher refuses a command for which this is false.
bool CommandAllowed(const QString& command, const QString& activeWindow);

// Tests: gives back every right and the command bar's design state (shown, enabled, design captions),
// and clears gSaleAdminClosable, as at the start of a run.
void ResetCommandState();
