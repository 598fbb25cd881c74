#pragma once
// What the product, operator and delivery-staff editors share: the modal, fixed-size window with its tab
// control and the buttons "保存" (Enter) and "退出" (Esc), the mode members, the remarks box in which Enter
// presses "保存", the leave check of an amount box, and the hidden station choice.
//
// Every opening is a new editor object: set mActionType (and mCurID for an edit), then ShowModal().
#include "core/Currency.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The hidden station choice of an editor: the active stations, hidden together with its label.
void LoadStationChoice(QComboBox* combo, QLabel* label);

class MasterEditor : public QDialog {
    Q_OBJECT
public:
    int mActionType = 1;   // 1 new, 2 edit
    long mCurID = 0;       // the row to edit

    QTabWidget* tabMain = nullptr;
    QPlainTextEdit* txtDetail = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    // Loads the window for its mode; false when the row to edit cannot be read (the window is then not shown).
    virtual bool Form_Load() = 0;
    // Loads and shows the window modally; returns when it has closed (at once when the row cannot be read).
    void ShowModal();

public slots:
    virtual bool btnSave_Click() = 0;
    void btnExit_Click();

protected:
    MasterEditor(const QString& objectName, const QString& caption, QWidget* parent);

    // A new tab page of tabMain.
    QWidget* addPage(const QString& caption);
    // The remarks box (Enter in it presses btnSave).
    QPlainTextEdit* makeDetailBox(QWidget* parent);
    // Puts tabMain, the optional row below it and the buttons together; the window keeps its size.
    void finishLayout(QLayout* belowTabs = nullptr);

    // The amount box whose value is checked when it is left: empty becomes "0", anything else must be a
    // number (the input check's message otherwise, and the focus stays).
    void setAmountBox(QLineEdit* box);
    // The check again, as a save uses the value: false (focus in the box) when it fails.
    bool amountValid();
    Currency amountValue() const;

    // The hidden station choice: the active stations, hidden with its label. mStationID is what a save
    // writes: 1 for a new row, the stored value for an edited one (also when that station is not active).
    void loadStations(QComboBox* combo, QLabel* label);
    void setStation(qint64 id);
    qint64 mStationID = 1;
    QComboBox* mStationCombo = nullptr;

    // Transactions on gConnection: a begin or commit that fails shows the write-error box and returns false
    // (a failed commit is rolled back).
    static bool beginTrans();
    static bool commitTrans();
    static void rollbackTrans();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* mAmountBox = nullptr;
};
