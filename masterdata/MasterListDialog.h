#pragma once
// The three master-data lists (products, operators, delivery staff): one modal dialog design driven by a
// table. Each lists every row of its table in ID order, with icon 1 for a row in use and icon 2 otherwise,
// and opens its editor for a new row or for the selected row. Nothing is deleted here.
//
// Enter and Esc press no button and Esc does not close the window; the close box and "退出" do.
#include <QDialog>
#include <functional>

class MasterEditor;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class MasterListDialog : public QDialog {
    Q_OBJECT
public:
    struct ListColumn {
        const char* heading;
        const char* field;
        bool amount;   // an amount: shown as a plain decimal number
    };
    struct Design {
        const char* windowName;
        const char* caption;
        const char* tabCaption;
        const char* imageList;   // "imlMain" or "imlUser"
        const char* table;
        std::vector<ListColumn> columns;
        std::function<MasterEditor*(QWidget* parent)> makeEditor;
    };

    // Roles of an item's first column: its key ("U" + ID) and its icon number (1 or 2).
    enum { KeyRole = Qt::UserRole, IconRole = Qt::UserRole + 1 };

    QTabWidget* tabMain = nullptr;
    QTreeWidget* lsvMain = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnExit = nullptr;

    // The 1-based position of the item last opened for editing; 0 none. Kept for the whole run, per list.
    int& mSelected;

    // Rebuilds the list from the database and selects the item at mSelected.
    void RefreshList();

public slots:
    void btnNew_Click();
    void btnEdit_Click();
    void btnExit_Click();
    void lsvMain_ItemClick();
    void lsvMain_DblClick();

protected:
    MasterListDialog(const Design& design, int& selected, QWidget* parent);
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditor(int actionType, long id);
    Design mDesign;
    bool mRefreshing = false;
};

class frmProductAdmin : public MasterListDialog {
    Q_OBJECT
public:
    explicit frmProductAdmin(QWidget* parent = nullptr);
    static int selected;
};

class frmUserAdmin : public MasterListDialog {
    Q_OBJECT
public:
    explicit frmUserAdmin(QWidget* parent = nullptr);
    static int selected;
};

class frmSenderAdmin : public MasterListDialog {
    Q_OBJECT
public:
    explicit frmSenderAdmin(QWidget* parent = nullptr);
    static int selected;
};
