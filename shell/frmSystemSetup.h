#pragma once
// The settings dialog: the eight shared settings (SysValue) on two tabs, and the telephone line.
//
// Loading the dialog (Form_Load) creates a new telephone line object, lists the usable lines in cboModem
// and opens the line stored in ModemIndex; the previous line object is torn down first, so its port is
// closed before the new one looks for devices. The dialog owns the line object; the main window reaches
// it through Tapiline() and learns of every new one through TapilineChanged (connect its InfoCallerID
// there). Keep no QSharedPointer copy of the line elsewhere: a replaced line must be released.
//
// The main window calls EnsureLoaded() once at start (the dialog stays hidden) and shows the dialog
// modally for the settings command; showing it loads it unless it is loaded already. OK, Cancel, Escape
// and the close box unload it, so the next showing loads it anew (and replaces the line object).
#include <QDialog>
#include <QSharedPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class cTAPILine;

class frmSystemSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSystemSetup(QWidget* parent = nullptr);
    ~frmSystemSetup() override;

    QTabWidget* SSTab1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* chkAutoDo[3] = {nullptr, nullptr, nullptr};
    QCheckBox* chkSearchAddress = nullptr;
    QCheckBox* chkAutoDataRefresh = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* cboModem = nullptr;   // item data: the line's device number
    QLabel* Label1 = nullptr;
    QLineEdit* txtAreaCode = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtNumberLen = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The line object of the last loading; null before the first.
    cTAPILine* Tapiline() const { return mTapiline.data(); }
    bool IsLoaded() const { return mLoaded; }

public slots:
    void Form_Load();      // the loading steps, whatever the state
    void EnsureLoaded();   // the loading steps unless the dialog is loaded
    void btnOk_Click();
    void btnCancel_Click();

signals:
    // A new line object replaced the previous one (which is closed and released).
    void TapilineChanged(cTAPILine* line);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;   // every way of closing unloads

private:
    void InitModemList();
    void ResetControls();

    bool mLoaded = false;
    QSharedPointer<cTAPILine> mTapiline;
};
