#pragma once
// The sale form: takes new orders one after another (mode 1), shows a stored order (mode 0) or changes an
// open one (mode 2). The opener sets mActionType (and mCurID for modes 0 and 2), then calls ShowForm().
#include <QDialog>
#include <QListView>
#include <functional>
#include <memory>

class LinesGrid;
class ProductLines;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class RecordSet;

// The address list under the sale form's address box. It shows the Address column of the last search's
// record set straight from that set (no item object per row, rows of one height), so listing every
// customer costs about as much as listing ten.
class AddressList : public QListView {
public:
    explicit AddressList(QWidget* parent = nullptr);
    // The rows to list; a null set lists nothing. The current row is reset.
    void setRecordSet(std::shared_ptr<RecordSet> rs);
    void clear() { setRecordSet(nullptr); }
    int count() const;
    int currentRow() const;   // -1 when none
    void setCurrentRow(int row);
    QModelIndex rowIndex(int row) const;   // invalid when out of range
    QString text(int row) const;

private:
    class Model;
    Model* mModel;
};

class frmSale : public QDialog {
    Q_OBJECT
public:
    // The one sale form of the run, created on first use.
    static frmSale* instance();
    // The form when it has been created, else nullptr (asking does not create it).
    static frmSale* existing();

    explicit frmSale(QWidget* parent = nullptr);
    ~frmSale() override;

    int mActionType = 1;   // 0 view, 1 new order, 2 modify the order mCurID
    long mCurID = 0;       // the order shown; after a new order's save, that order's ID
    int mModifyWay = 1;    // 1 while the operator types, 0 while the program fills boxes

    // Loads the form for mActionType and shows it modally; returns when it has closed. A stored order that
    // cannot be read closes the form at once.
    void ShowForm();

    // True while the operator cannot be interrupted: a save is running, or a message box or another modal
    // window is open over the form.
    bool isBusy() const;

    // Ticket printing attaches here: "保存并打印" calls PrintSaleReportHook with the stored order's ID after a
    // successful save, "打印预览" calls PreviewSaleReportHook, "打印设置" calls PrintSetupHook.
    static std::function<void(long saleId)> PrintSaleReportHook;
    static std::function<void(long saleId)> PreviewSaleReportHook;
    static std::function<void()> PrintSetupHook;

    // Controls.
    QTabWidget* tabMain = nullptr;
    QLineEdit* txtCustAccount = nullptr;
    QLineEdit* txtCustPhone = nullptr;
    QLineEdit* txtCustAddress = nullptr;
    AddressList* dtlCustomer = nullptr;
    QLineEdit* txtCustName = nullptr;
    QLineEdit* txtCustType = nullptr;
    QLineEdit* txtCustCreateDate = nullptr;
    QLineEdit* txtSaleID = nullptr;
    QLineEdit* txtCreateDate = nullptr;
    QPlainTextEdit* txtDetail = nullptr;
    QLineEdit* txtHistoryAmount = nullptr;
    QLineEdit* txtHistoryMoney = nullptr;
    QLineEdit* txtHistoryContainerBalance = nullptr;
    QLineEdit* txtHistoryMoneyBalance = nullptr;
    QLineEdit* txtHistoryTimes = nullptr;
    LinesGrid* dbgDetail = nullptr;
    QLineEdit* txtTotalMoney = nullptr;
    QLineEdit* txtTotalAmount = nullptr;
    QLineEdit* txtTotalContainer = nullptr;
    QLineEdit* txtInMoney = nullptr;
    QLineEdit* txtOutAmount = nullptr;
    QLineEdit* txtInContainer = nullptr;
    QComboBox* cmbSender = nullptr;
    QLineEdit* txtTransferFee = nullptr;
    QComboBox* cmbStation = nullptr;
    QLabel* lblStation = nullptr;
    QTableView* dbgHistory = nullptr;   // the customer's orders, one row each (texts made as rows are shown)
    QPushButton* btnPrintSetup = nullptr;
    QPushButton* btnReset = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnSavePrint = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnAddCustomer = nullptr;
    QPushButton* btnExit = nullptr;

    // The lines array: three rows of seven columns (product ID, name, unit, price, quantity, money, unused).
    QString detailCell(int row, int col) const;
    // The station a save writes (the hidden station list's bound value).
    qint64 stationID() const { return mStationID; }
    bool autoOutAmount() const { return mAutoOutAmount; }
    bool autoInMoney() const { return mAutoInMoney; }
    bool autoInContainer() const { return mAutoInContainer; }

public slots:
    bool Form_Load();
    void ResetInput();
    void RefreshSaveButton();
    long GetNewSaleID();
    bool GetCustomerInfo(int mGetType);
    void ClearCustomerInfo();
    void SumArray();

    bool btnSave_Click();
    bool btnSavePrint_Click();
    void btnPreview_Click();
    void btnPrintSetup_Click();
    void btnReset_Click();
    void btnAddCustomer_Click();
    void btnExit_Click();

    bool txtCustAccount_Validate();
    void txtCustAccount_LostFocus();
    void txtCustPhone_LostFocus();
    void txtCustAddress_LostFocus();
    void txtCustAddress_Change();
    void txtCustKeyEnter(QLineEdit* box);
    void dtlCustomer_Click(const QModelIndex& item);   // the row of the address list picked
    void dtlCustomer_GotFocus();
    bool txtCreateDate_Validate();
    bool txtTransferFee_Validate();
    bool txtInMoney_Validate();
    bool txtOutAmount_Validate();
    bool txtInContainer_Validate();
    void cmbSender_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void showAddressList(bool on);
    void setStation(qint64 id);
    void forgetShownCustomer(QLineEdit* keep);
    void clearHistory();
    bool settledNotAbove(QLineEdit* done, QLineEdit* due, const QString& message);
    bool checksBeforeSave();

    std::unique_ptr<ProductLines> mLines;   // the product lines of dbgDetail
    bool mAutoOutAmount = false;
    bool mAutoInMoney = false;
    bool mAutoInContainer = false;
    qint64 mStationID = 1;
    bool mSaving = false;         // inside btnSave_Click
    bool mCustomerShown = false;  // the customer boxes hold a customer found by a lookup
    bool mMovingToGrid = false;   // Enter, Down or a pick moves the focus and runs the lookup itself
    QString mSnapshot;            // the stored order as loaded (mode 2)
};
