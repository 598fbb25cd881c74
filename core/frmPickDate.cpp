/*
 * Date-picker dialog: a click on the calendar fills the text box, and OK stores either the typed
 * date or the calendar's selection in gPickedDate before accepting. PickDate clears gPickedDate,
 * runs the dialog modally and returns it, so a dialog closed without OK yields a null date.
 */
#include "frmPickDate.h"

#include "Globals.h"
#include "InputCheck.h"
#include "platform/MsgBox.h"
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmPickDate::frmPickDate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPickDate"));
    setWindowTitle(QStringLiteral("请选择日期"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    mvwMain = new QCalendarWidget(this);
    mvwMain->setObjectName(QStringLiteral("mvwMain"));
    mvwMain->setSelectedDate(QDate::currentDate());
    txtValue = new QLineEdit(this);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    btnOk = new QPushButton(QStringLiteral("确认"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(mvwMain);
    lay->addWidget(txtValue);
    lay->addWidget(btnOk, 0, Qt::AlignRight);
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(mvwMain, &QCalendarWidget::clicked, this, &frmPickDate::mvwMain_DateClick);
    // activated covers a double-click or Enter on a day, so that path fills the text box the same
    // way a single click does.
    connect(mvwMain, &QCalendarWidget::activated, this, &frmPickDate::mvwMain_DateClick);
    connect(btnOk, &QPushButton::clicked, this, &frmPickDate::btnOk_Click);
}

void frmPickDate::mvwMain_DateClick(const QDate& date)
{
    txtValue->setText(DateToText(date));
}

void frmPickDate::btnOk_Click()
{
    const QString text = txtValue->text().trimmed();
    // An empty box falls back to the calendar's selected date, which starts as today.
    if (text.isEmpty()) {
        gPickedDate = mvwMain->selectedDate();
    } else {
        const QDate d = ParseInputDate(text);
        if (!d.isValid()) {
            // A hand-typed text that is no date: say so and stay open.
            CheckInput(text, 2);
            txtValue->setFocus();
            return;
        }
        gPickedDate = d;
    }
    accept();
}

QDate PickDate()
{
    // Reset first, so a date left over from an earlier pick is not returned after a cancel.
    gPickedDate = QDate();
    frmPickDate dlg;
    Modal::Exec(&dlg);
    return gPickedDate;
}
