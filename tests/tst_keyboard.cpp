// Every editor and dialog can be filled from the keyboard: it opens with the focus in its first input (the
// way the program opens it), what is typed at once lands there, Tab goes through the inputs in their order
// and then the buttons, a save that keeps the editor open brings the focus back to the first input, a
// right's caption ticks it, and Esc closes the chart.
#include "TestDb.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "masterdata/MasterListDialog.h"
#include "masterdata/frmCustomer.h"
#include "masterdata/frmCustomerAdmin.h"
#include "masterdata/frmSender.h"
#include "masterdata/frmUser.h"
#include "platform/MsgBox.h"
#include "reports/frmChart.h"
#include "sales/frmStore.h"
#include "sales/frmStoreAdmin.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

using Engine = TestDb::Engine;

namespace {
// A short name for the focused widget: its object name, "tabbar" for a tab bar.
QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    if (!w) return QStringLiteral("(none)");
    if (qobject_cast<QTabBar*>(w)) return QStringLiteral("tabbar");
    return w->objectName();
}

// Activates a shown window and waits until it holds the keyboard.
bool activate(QWidget* w)
{
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w)) return false;
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w && QApplication::focusWidget()
                                        && QApplication::focusWidget()->window() == w; }, 2000);
}
}  // namespace

class tst_Keyboard : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        MsgBox::startRecording();
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
        DORVEX_USE_DB(Engine::SQLite);
        gCurrentUserID = 1;
        ApplyUserRights(1);
    }
    void cleanup()
    {
        Modal::setHandler(nullptr);
        MsgBox::stopRecording();
    }
    void cleanupTestCase() { gConnection.reset(); }

    void openingFocus_data();
    void openingFocus();
    void tabOrder_data();
    void tabOrder();
    void saveKeepsEditorOpenFocusesFirst();
    void rightCaptionTicks();
    void escClosesChart();
};

void tst_Keyboard::openingFocus_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("window");   // the object name of the window that must show up
    QTest::addColumn<QString>("focus");
    QTest::newRow("product list") << "productList" << "frmProductAdmin" << "lsvMain";
    QTest::newRow("operator list") << "userList" << "frmUserAdmin" << "lsvMain";
    QTest::newRow("delivery-man list") << "senderList" << "frmSenderAdmin" << "lsvMain";
    QTest::newRow("product editor from its list") << "productNew" << "frmProduct" << "txtName";
    QTest::newRow("operator editor from its list") << "userNew" << "frmUser" << "txtName";
    QTest::newRow("delivery-man editor from its list") << "senderNew" << "frmSender" << "txtName";
    QTest::newRow("delivery-man editor, edit") << "senderEdit" << "frmSender" << "txtName";
    QTest::newRow("customer editor from the customer list, new") << "customerNew" << "frmCustomer" << "txtPhone";
    QTest::newRow("customer editor from the customer list, edit") << "customerEdit" << "frmCustomer" << "txtPhone";
    QTest::newRow("stock editor from the stock list") << "storeNew" << "frmStore" << "txtPaperID";
}

// The window opens with the focus in its first input, and what is typed at once lands there.
void tst_Keyboard::openingFocus()
{
    QFETCH(QString, opening);
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QString seen, typedInto;
    Modal::setHandler([&](QWidget* w) -> int {
        if (w->objectName() != window) {
            // A list on the way to its editor: the editor opens from its button, clicked.
            if (auto* list = qobject_cast<MasterListDialog*>(w)) {
                [&] {
                    QVERIFY(activate(w));
                    if (opening.endsWith(QLatin1String("Edit"))) {
                        QTest::mouseClick(list->lsvMain->viewport(), Qt::LeftButton, {},
                                          list->lsvMain->visualItemRect(list->lsvMain->topLevelItem(0)).center());
                        QTest::mouseClick(list->btnEdit, Qt::LeftButton);
                    } else {
                        QTest::mouseClick(list->btnNew, Qt::LeftButton);
                    }
                }();
            }
            return 0;
        }
        [&] {
            QVERIFY(activate(w));
            seen = focusName();
            if (auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
                box->end(false);
                const QString before = box->text();
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Wang"));
                if (box->text() == before + QStringLiteral("Wang")) typedInto = box->objectName();
            } else {
                typedInto = seen;   // a list: its rows take the keys
            }
        }();
        w->close();
        return 0;
    });
    const auto list = [](MasterListDialog* d) {
        std::unique_ptr<MasterListDialog> owner(d);
        Modal::Exec(d);
    };
    if (opening == QLatin1String("productList") || opening == QLatin1String("productNew")) list(new frmProductAdmin);
    else if (opening == QLatin1String("userList") || opening == QLatin1String("userNew")) list(new frmUserAdmin);
    else if (opening == QLatin1String("senderList") || opening == QLatin1String("senderNew")) list(new frmSenderAdmin);
    else if (opening == QLatin1String("senderEdit")) {
        QVERIFY(ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status,StationID) values ('老王','1',0,'1',1)")) > 0);
        list(new frmSenderAdmin);
    } else if (opening.startsWith(QLatin1String("customer"))) {
        QVERIFY(ExecuteInsert(Sql("insert into Customer(Account,Name,Phone,Address,Detail,CustType,Status,UserID,"
                                  "CreateDate,StationID) values (5,'张三','1','幸福路1号','',1,'1',1,?,1)",
                                  {QDate(2024, 1, 1)})) > 0);
        SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));   // the list loads its rows
        frmCustomerAdmin w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (opening == QLatin1String("customerNew")) w.AddNew();
        else w.EditData();
        w.hide();
    } else if (opening == QLatin1String("storeNew")) {
        frmStoreAdmin w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddNew();
        w.hide();
    }
    QCOMPARE(seen, focus);
    QCOMPARE(typedInto, focus);
}

// ---------------------------------------------------------------------------------------------------------

void tst_Keyboard::tabOrder_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("stops");   // from the name box on, Tab by Tab, round to the name box
    QTest::newRow("delivery man") << "frmSender"
                                  << QStringList{"txtPhone", "txtPrice", "txtDetail", "chkDisable", "btnSave", "btnExit",
                                                 "txtName"};
    // The remarks are on the second page; the tab bar, with two pages, comes after the buttons.
    QTest::newRow("operator") << "frmUser"
                              << QStringList{"txtPassword", "lsbRole", "chkDisable", "btnSave", "btnExit", "tabbar",
                                             "txtName"};
}

void tst_Keyboard::tabOrder()
{
    QFETCH(QString, editor);
    QFETCH(QStringList, stops);
    QStringList seen;
    Modal::setHandler([&](QWidget* w) -> int {
        [&] {
            QVERIFY(activate(w));
            QCOMPARE(focusName(), QStringLiteral("txtName"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Li"));   // enables 保存
            for (int i = 0; i < stops.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                seen << focusName();
            }
        }();
        w->close();
        return 0;
    });
    std::unique_ptr<MasterEditor> e;
    if (editor == QLatin1String("frmSender")) e = std::make_unique<frmSender>();
    else e = std::make_unique<frmUser>();
    e->mActionType = 1;
    e->ShowModal();
    QCOMPARE(seen, stops);
    QVERIFY(MsgBox::recorded().empty());
}

// "保存" on a new row keeps the editor open for the next one, with the focus back in the first input.
void tst_Keyboard::saveKeepsEditorOpenFocusesFirst()
{
    QString after;
    Modal::setHandler([&](QWidget* w) -> int {
        auto* e = qobject_cast<frmSender*>(w);
        [&] {
            QVERIFY(activate(w));
            QTest::keyClicks(e->txtName, QStringLiteral("Li"));
            QTest::keyClick(e->txtName, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);   // on to the fee
            QCOMPARE(focusName(), QStringLiteral("txtPrice"));
            QTest::keyClicks(e->txtPrice, QStringLiteral("3"));
            QTest::keyClick(e->txtPrice, Qt::Key_Return);
            QVERIFY(e->isVisible());
            after = focusName();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Wu"));
            QCOMPARE(e->txtName->text(), QStringLiteral("Wu"));
        }();
        w->close();
        return 0;
    });
    frmSender e;
    e.mActionType = 1;
    e.ShowModal();
    QCOMPARE(after, QStringLiteral("txtName"));
    RecordSetPtr rs = OpenRecordset(Sql("select count(*) as N from Sender where Name='Li'"));
    QVERIFY(rs);
    QCOMPARE(rs->toInt(QStringLiteral("N")), 1);
}

// A click on a right's caption ticks it and a second one unticks it, as in a check list.
void tst_Keyboard::rightCaptionTicks()
{
    frmUser e;
    e.mActionType = 1;
    QVERIFY(e.Form_Load());
    e.show();
    QVERIFY(activate(&e));
    QListWidgetItem* item = e.lsbRole->item(2);
    const QRect r = e.lsbRole->visualItemRect(item);
    const QPoint caption(r.left() + r.width() / 2, r.center().y());
    QTest::mouseClick(e.lsbRole->viewport(), Qt::LeftButton, {}, caption);
    QCOMPARE(item->checkState(), Qt::Checked);
    QCOMPARE(e.GetRoleString(), QStringLiteral("00100000"));
    QTest::mouseClick(e.lsbRole->viewport(), Qt::LeftButton, {}, caption);
    QCOMPARE(item->checkState(), Qt::Unchecked);
    // The keyboard: Space on the current right.
    QTest::keyClick(e.lsbRole, Qt::Key_Space);
    QCOMPARE(item->checkState(), Qt::Checked);
    e.close();
}

void tst_Keyboard::escClosesChart()
{
    bool closed = false;
    Modal::setHandler([&](QWidget* w) -> int {
        [&] {
            QVERIFY(qobject_cast<frmChart*>(w));
            QVERIFY(activate(w));
            QTest::keyClick(w, Qt::Key_Escape);
            QTRY_VERIFY(w->isHidden());
            closed = true;
        }();
        return 0;
    });
    ShowReportChart();
    QVERIFY(closed);
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
