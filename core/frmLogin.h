#pragma once
// The login dialog: the operator picks his name from the active operators and types his password.
// Start-up reads LoginSucceeded and the chosen operator's ID (BoundText of cmbUser) after it hid itself.
#include "RecordSet.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);

    bool LoginSucceeded = false;
    RecordSetPtr rsUser;   // the active operators

    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblLabels[2] = {nullptr, nullptr};
    QComboBox* cmbUser = nullptr;   // shows Name, bound to ID
    QLineEdit* txtPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* Image1 = nullptr;

    // The bound text of cmbUser: the chosen operator's ID as text, "" when none is chosen.
    QString cmbUserBoundText() const;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void reject() override;   // Escape and the close box cancel

private:
    void Form_Load();
};
