#pragma once
// The date picker: a month calendar and a text box; OK hands the date back in gPickedDate.
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;
class QPushButton;

class frmPickDate : public QDialog {
    Q_OBJECT
public:
    explicit frmPickDate(QWidget* parent = nullptr);

    QCalendarWidget* mvwMain = nullptr;
    QLineEdit* txtValue = nullptr;
    QPushButton* btnOk = nullptr;

public slots:
    void mvwMain_DateClick(const QDate& date);
    void btnOk_Click();
};

// Shows the date picker; the date chosen, or a null date when it was closed without OK.
QDate PickDate();
