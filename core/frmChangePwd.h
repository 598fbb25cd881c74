#pragma once
// The password dialog: the logged-in operator (gCurrentUserID) sets a new password for himself.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmChangePwd : public QDialog {
    Q_OBJECT
public:
    explicit frmChangePwd(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* txtPassword1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtPassword2 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void RefreshControl();
    void btnOk_Click();
    void btnCancel_Click();
};
