#pragma once
// The connection dialog: the user types the database server's host, login and password, tests them and
// saves them, or ends the program. It has no close box; a successful OK is its only other way out.
#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmDBSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmDBSetup(QWidget* parent = nullptr);

    QGroupBox* Frame1;
    QLabel* lblHost;
    QLabel* lblUser;
    QLabel* lblPassword;
    QLineEdit* txtHost;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QPushButton* btnTest;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public slots:
    void txtHost_Change();
    void txtUser_Change();
    void btnTest_Click();
    void btnOk_Click();
    void btnCancel_Click();
    // Escape and the window manager's close do nothing.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RefreshControl();
    // False, after saying why and with the host box selected, when the host box names no one server.
    bool HostAccepted();
    // Disables both buttons while the driver answers and paints them so.
    void LockButtons();
};
