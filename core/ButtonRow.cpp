/*
 * Puts the given buttons into a horizontal button box owned by the dialog, as accepting and
 * rejecting, and makes the accepting one the default.
 */
#include "ButtonRow.h"

#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* OkCancelRow(QWidget* dialog, QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QDialogButtonBox(Qt::Horizontal, dialog);
    row->setObjectName(QStringLiteral("buttonRow"));
    row->addButton(ok, QDialogButtonBox::AcceptRole);
    row->addButton(cancel, QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    return row;
}
