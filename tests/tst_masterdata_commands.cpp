// The master-data windows reached through the main window's commands: the three lists open modally, the
// operator list applies the rights again when it closes, the customer list opens maximised and filters
// through the customer filter.
#include "CommandState.h"
#include "Globals.h"
#include "MsgBox.h"
#include "TestDb.h"
#include "frmMain.h"
#include "masterdata/MasterListDialog.h"
#include "masterdata/frmCustFilter.h"
#include "masterdata/frmCustomerAdmin.h"
#include "masterdata/frmUser.h"
#include "mDatabase.h"
#include "platform/CommandBar.h"
#include "sale_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
frmMain* Main() { return frmMain::instance(); }

QList<qint64> listed(frmCustomerAdmin* w)
{
    QList<qint64> ids;
    for (int r = 0; r < w->dbgMain->rowCount(); ++r) ids << w->dbgMain->text(r, 0).toLongLong();
    return ids;
}
}  // namespace

class tst_MasterDataCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("DORVEX_MODEM_SCAN", "0");
        Main()->resize(1000, 700);
    }
    void init()
    {
        DORVEX_USE_DB(TestDb::Engine::SQLite);
        MsgBox::startRecording();
        ResetCommandState();
        gCurrentUserID = 1;
    }
    void cleanup()
    {
        if (QWidget* c = Main()->OpenChild(QStringLiteral("frmCustomerAdmin"))) Main()->CloseChild(c);
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
        ResetCommandState();
    }

    void listsOpenModally_data();
    void listsOpenModally();
    void operatorListAppliesRights();
    void customerListAndFilter();
};

void tst_MasterDataCommands::listsOpenModally_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("window");
    QTest::newRow("products") << "tlProductAdmin" << "frmProductAdmin";
    QTest::newRow("delivery staff") << "tlSenderAdmin" << "frmSenderAdmin";
    QTest::newRow("operators") << "tlUserAdmin" << "frmUserAdmin";
}

void tst_MasterDataCommands::listsOpenModally()
{
    QFETCH(QString, tool);
    QFETCH(QString, window);
    QStringList shown;
    QWidget* parent = nullptr;
    Modal::setHandler([&](QWidget* w) {
        shown << w->objectName();
        parent = w->parentWidget();
        return 0;
    });
    Main()->acbMain_ToolClick(tool);
    QCOMPARE(shown, QStringList{window});
    QCOMPARE(parent, static_cast<QWidget*>(Main()));
    // Without the right "系统管理" the command is refused.
    const qint64 clerk = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,status) values ('乙','','01111111','1')"));
    gCurrentUserID = short(clerk);
    ApplyUserRights(gCurrentUserID);
    shown.clear();
    MsgBox::clearRecorded();
    Main()->acbMain_ToolClick(tool);
    QVERIFY(shown.isEmpty());
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("您没有执行此项操作的权限！"));
}

// The logged-in operator edits his own rights in the operator list: a right taken away is gone when the list
// closes, a right given waits for the next start.
void tst_MasterDataCommands::operatorListAppliesRights()
{
    const qint64 me = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,status) values ('甲','','11111110','1')"));
    gCurrentUserID = short(me);
    ApplyUserRights(gCurrentUserID);
    CommandBar& bar = *Main()->acbMain;
    QVERIFY(HasRight(RightStore));
    QVERIFY(bar.IsUsable(QStringLiteral("popDaily"), QStringLiteral("tlStoreAdmin")));
    QVERIFY(!HasRight(RightSearch));

    bool edited = false;
    Modal::setHandler([&](QWidget* w) {
        if (auto* list = qobject_cast<frmUserAdmin*>(w)) {
            for (int i = 0; i < list->lsvMain->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->lsvMain->topLevelItem(i);
                if (item->data(0, MasterListDialog::KeyRole).toString() == QStringLiteral("U%1").arg(me)) {
                    list->lsvMain->setCurrentItem(item);
                    item->setSelected(true);
                }
            }
            list->btnEdit_Click();
            list->btnExit_Click();
        } else if (auto* editor = qobject_cast<frmUser*>(w)) {
            editor->SetRoleString(QStringLiteral("11111011"));   // 库存管理 off, 查询统计 on
            edited = editor->btnSave_Click();
        }
        return 0;
    });
    QVERIFY(bar.Click(QStringLiteral("popFile"), QStringLiteral("tlUserAdmin")));
    QVERIFY(edited);
    QCOMPARE(GetFieldByID(me, QStringLiteral("SysUser"), QStringLiteral("rolestring")), QStringLiteral("11111011"));
    QVERIFY(!HasRight(RightStore));
    QVERIFY(!bar.IsUsable(QStringLiteral("popDaily"), QStringLiteral("tlStoreAdmin")));
    QVERIFY(!HasRight(RightSearch));   // granted: from the next start
}

void tst_MasterDataCommands::customerListAndFilter()
{
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    const qint64 a = addTestCustomer(QStringLiteral("人民路1号"), QStringLiteral("1"), 10);
    const qint64 b = addTestCustomer(QStringLiteral("O'Brien街2号"), QStringLiteral("2"), 20);
    const qint64 c = addTestCustomer(QStringLiteral("人民路3号"), QStringLiteral("3"), 30, QStringLiteral("0"));
    frmCustomerAdmin* w = frmCustomerAdmin::instance();
    w->curFilterSQL.clear();
    Main()->show();   // the main window's children load when they are shown
    QVERIFY(QTest::qWaitForWindowExposed(Main()));
    QVERIFY(Main()->acbMain->Click(QStringLiteral("popDaily"), QStringLiteral("tlCustomerAdmin")));
    QCOMPARE(Main()->activeChild(), static_cast<QWidget*>(w));
    QVERIFY(w->subWindow()->isMaximized());
    QCOMPARE(listed(w), (QList<qint64>{a, b, c}));

    // The filter: the address contains a quote (letter case ignored).
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmCustFilter*>(win)) {
            f->chkAddress->setChecked(true);
            f->txtAddress->setText(QStringLiteral("o'brien"));
            f->btnOk_Click();
        }
        return 0;
    });
    Main()->acbMain_ToolClick(QStringLiteral("tlFilter"));
    QCOMPARE(listed(w), QList<qint64>{b});

    // Cancelled: nothing written, the list read again all the same (a customer added meanwhile shows).
    ExecuteSQL(Sql("update Customer set Address=? where ID=?", {QStringLiteral("o'brien路9号"), a}));
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmCustFilter*>(win)) f->btnCancel_Click();
        return 0;
    });
    Main()->acbMain_ToolClick(QStringLiteral("tlFilter"));
    QCOMPARE(listed(w), (QList<qint64>{a, b}));

    // Closed and opened again: the filter stays.
    Main()->CloseChild(w);
    QVERIFY(Main()->acbMain->Click(QStringLiteral("popDaily"), QStringLiteral("tlCustomerAdmin")));
    QCOMPARE(listed(w), (QList<qint64>{a, b}));
    // A new query of disabled accounts replaces it.
    Modal::setHandler([&](QWidget* win) {
        if (auto* f = qobject_cast<frmCustFilter*>(win)) {
            f->optStatus[2]->setChecked(true);
            f->optSearchType[1]->setChecked(true);
            f->btnOk_Click();
        }
        return 0;
    });
    Main()->acbMain_ToolClick(QStringLiteral("tlFilter"));
    QCOMPARE(listed(w), QList<qint64>{c});
    w->curFilterSQL.clear();
}

QTEST_MAIN(tst_MasterDataCommands)
#include "tst_masterdata_commands.moc"
