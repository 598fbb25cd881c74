#include "IncomingCall.h"

#include "core/Edition.h"
#include "core/mDatabase.h"
#include "platform/LinesGrid.h"
#include "sales/frmSale.h"
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>

namespace {

// The sale form when it is shown for a new order; the test neither creates nor loads the form.
frmSale* saleFormTakingOrders()
{
    frmSale* form = frmSale::existing();
    return (form && form->isVisible() && form->mActionType == 1) ? form : nullptr;
}

}  // namespace

IncomingCall::IncomingCall(QObject* parent) : QObject(parent)
{
    mRetry.setInterval(RetryMs);
    mRetry.setSingleShot(true);
    connect(&mRetry, &QTimer::timeout, this, &IncomingCall::fillSaleForm);
}

void IncomingCall::Receive(const QString& number)
{
    if (!IsNetworkEdition) return;
    if (number.trimmed().isEmpty()) return;
    if (!saleFormTakingOrders()) return;

    QApplication::beep();
    ExecuteSQL(Sql("INSERT INTO Call(PhoneNumber,CreateDate) values (?,?)",
                   {number, QDateTime::currentDateTime()}),
               QStringLiteral("请在“客户来电记录”中查看这次来电是否已经记录。"));
    // Only the latest caller matters when several ring while the operator is busy.
    mPending = number;
    fillSaleForm();
}

void IncomingCall::fillSaleForm()
{
    if (mPending.isNull()) return;
    frmSale* form = saleFormTakingOrders();
    if (!form) {   // the form was closed or switched to another order meanwhile
        mPending = QString();
        return;
    }
    if (form->isBusy()) {
        mRetry.start();
        return;
    }
    const QString number = mPending;
    mPending = QString();
    form->ResetInput();
    form->txtCustPhone->setText(number);
    if (form->GetCustomerInfo(1)) form->dbgDetail->setFocus();
}
