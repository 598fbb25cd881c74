#pragma once
// The stock document editor "库存管理": a receipt ("商品进库单") or an issue ("商品出库单") with its product
// lines. New (mActionType 1): documents are typed one after another; each save stores a hand-made open
// document with its lines in one transaction, clears the form and leaves it open. Edit (mActionType 2,
// mCurID): shows the document; a hand-made open one is saved back (header and new lines) and the editor
// closes; a generated or posted one is shown with a notice and cannot be saved.
#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class LinesGrid;
class ProductLines;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmStore : public QDialog {
    Q_OBJECT
public:
    explicit frmStore(QWidget* parent = nullptr);
    ~frmStore() override;

    int mActionType = 1;   // 1 new document, 2 edit the document mCurID
    long mCurID = 0;       // the document edited; after a new save, the new document's ID

    // Loads the editor for mActionType and shows it modally; returns when it has closed. A document that
    // cannot be read closes the editor at once.
    void ShowForm();

    // Tests: called inside a save's transaction right after the header was written.
    static std::function<void(qint64 storeId)> afterHeaderWriteHook;

    QTabWidget* tabMain = nullptr;
    QLineEdit* txtPaperID = nullptr;
    QLineEdit* txtCreateDate = nullptr;
    QLineEdit* txtDetail = nullptr;
    QRadioButton* optType[2] = {nullptr, nullptr};   // 0 receipt, 1 issue
    QLineEdit* txtTotalAmount = nullptr;
    QLineEdit* txtTotalMoney = nullptr;
    LinesGrid* dbgDetail = nullptr;
    QLabel* lblStation = nullptr;
    QComboBox* cmbStation = nullptr;
    QLabel* lblInfo = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    ProductLines* lines() const { return mLines.get(); }
    qint64 stationID() const { return mStationID; }

public slots:
    // The opening steps; false when the document to edit or its lines cannot be read (the editor closes).
    bool Form_Load();
    void SumArray();
    void RefreshSaveButton();
    void ClearInput();

    bool btnSave_Click();
    void btnExit_Click();
    void txtTotalAmount_Change();
    void txtTotalMoney_Change();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    bool saveNew();
    bool saveEdit();
    // Writes the lines of the document id (inside the caller's transaction); false after a failed insert.
    bool insertLines(qint64 id);
    // Ends the save's transaction: commits when every statement was done, else rolls back; false when
    // nothing was stored.
    bool endSave(bool statementsDone);

    std::unique_ptr<ProductLines> mLines;
    qint64 mStationID = 1;
    QDate mCreateDate;       // the date a new document is written with
    bool mLocked = false;     // a generated or posted document: nothing can be saved
};
