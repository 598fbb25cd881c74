#pragma once
// The row of a dialog's own buttons at its foot: the button that accepts (确认, 确定, 保存) and the one that
// leaves (取消, 退出), right-aligned in a QDialogButtonBox. The buttons keep their names, captions and handlers
// (the box's own accepted and rejected signals are not used): Enter presses the accepting button, the dialog's
// default; Escape closes the dialog as before; Tab reaches them after the inputs (Focus.h). The box stands just
// before its buttons in the Tab chain and hands the focus on to the first: a setTabOrder that moves the buttons
// away from it would let Tab come back to them from the last button.
#include <QDialogButtonBox>

class QPushButton;

QDialogButtonBox* OkCancelRow(QWidget* dialog, QPushButton* ok, QPushButton* cancel);
