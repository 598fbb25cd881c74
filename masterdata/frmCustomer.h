#pragma once
// The customer editor: a new account (automatic or typed account number) or an edit of one customer.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class frmCustomer : public QDialog {
    Q_OBJECT
public:
    explicit frmCustomer(QWidget* parent = nullptr);

    int mActionType = 1;   // 1 new, 2 edit
    long mCurID = 0;       // the customer to edit

    QTabWidget* tabMain = nullptr;
    QLineEdit* txtAccount = nullptr;
    QCheckBox* chkAutoID = nullptr;
    QComboBox* cmbCustType = nullptr;
    QLineEdit* txtCreateDate = nullptr;
    QPushButton* btnDate = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtAddress = nullptr;
    QPlainTextEdit* txtDetail = nullptr;
    QComboBox* cmbStation = nullptr;
    QLabel* lblStation = nullptr;
    QCheckBox* chkDisable = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    // Loads the window for its mode; false when the customer to edit cannot be read (do not show it then).
    bool Form_Load();
    // Loads and shows the window modally; returns when it has closed.
    void ShowModal();

public slots:
    bool btnSave_Click();
    void btnExit_Click();
    void btnDate_Click();
    void chkAutoID_Click();
    bool txtAccount_Validate();
    bool txtCreateDate_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RefreshSaveButton();
    void ClearInput();
    bool SaveNew();
    bool SaveEdit();
    qint64 stationID() const;
    bool beginWithAddress(const QString& address, qint64 id);
    // Commits the save; false after the box that tells why (CommitSave).
    bool commitCustomer();
    int addressUse(const QString& address, qint64 id);
    void addressInUse();

    QString mStoredAddress;   // the edited customer's address as loaded, normalised
};
