// The three master-data lists (products, operators, delivery staff) as one table: headings, keys, icons,
// the keyboard, the double-click and the reselection after an edit, on both engines.
#include "TestDb.h"
#include "core/CommandState.h"
#include "masterdata/MasterListDialog.h"
#include "masterdata/frmProduct.h"
#include "masterdata/frmSender.h"
#include "masterdata/frmUser.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// Registers TestDb::Engine as a metatype so that QTest::addColumn<Engine> and QFETCH can carry it
// in the reselection data rows.
Q_DECLARE_METATYPE(TestDb::Engine)
using Engine = TestDb::Engine;

namespace {
// Picks one of the three lists; the data rows carry it as an int and the tests cast it back with
// Kind(kind).
enum Kind { Products, Operators, Senders };

// Returns each dialog through its MasterListDialog base so that one set of assertions covers all
// three lists; the nullptr after the switch is reached only for a value outside the enum.
std::unique_ptr<MasterListDialog> makeList(Kind k)
{
    switch (k) {
    case Products: return std::make_unique<frmProductAdmin>();
    case Operators: return std::make_unique<frmUserAdmin>();
    case Senders: return std::make_unique<frmSenderAdmin>();
    }
    return nullptr;
}

// Gives the table whose name column the reselection test reads back with GetFieldByID after the
// editor saves.
const char* tableOf(Kind k) { return k == Products ? "Product" : k == Operators ? "SysUser" : "Sender"; }

// Rows with these status values, named "行<status>", in this order (after the delivered administrator).
// The last one does not fit the one-character column of PostgreSQL.
const QStringList kStatuses = {QStringLiteral("1"), QStringLiteral("0"), QString(), QStringLiteral("x"),
                               QStringLiteral(" 1 ")};

// Inserts one row per status, in order, and returns the new ids in that same order. The name is
// "行" plus the trimmed status, so "1" and " 1 " both give "行1" and the empty status gives "行".
// Prices go in as raw currency values: the test expects raw 125000 to show as "12.5" and raw 50000
// as "5".
QList<qint64> seed(Kind k, const QStringList& statuses = kStatuses)
{
    QList<qint64> ids;
    for (const QString& st : statuses) {
        const QString name = QStringLiteral("行") + st.trimmed();
        Sql sql;
        switch (k) {
        case Products:
            sql = Sql("insert into Product(name,unit,price,status) values (?,'桶',?,?)",
                      {name, Currency::fromRaw(125000).toVariant(), st});
            break;
        case Operators:
            sql = Sql("insert into SysUser(name,pwd,rolestring,detail,status) values (?,'','11111111','说明',?)",
                      {name, st});
            break;
        case Senders:
            sql = Sql("insert into Sender(name,phone,price,status) values (?,'139',?,?)",
                      {name, Currency::fromRaw(50000).toVariant(), st});
            break;
        }
        // These ids are what the tests expect to find in the key role, as "U" followed by the id.
        ids << ExecuteInsert(sql);
    }
    return ids;
}

// Reads the header item column by column so the whole heading row compares as a single list.
QStringList headings(QTreeWidget* t)
{
    QStringList out;
    for (int i = 0; i < t->columnCount(); ++i) out << t->headerItem()->text(i);
    return out;
}

// Finds the name field by object name, so a test can fill it through the MasterEditor base
// whichever editor was opened.
QLineEdit* nameBox(QWidget* editor) { return editor->findChild<QLineEdit*>(QStringLiteral("txtName")); }
}  // namespace

class tst_MasterLists : public QObject {
    Q_OBJECT
private slots:
    // Recording keeps message boxes from blocking the run and lets tests assert that none
    // appeared.
    void initTestCase() { MsgBox::startRecording(); }
    // Runs after every data row. The static selected fields of the three admin classes hold the
    // remembered selection that a newly built list reselects, so zeroing them keeps one row from
    // leaking its selection into the next.
    void cleanup()
    {
        Modal::setHandler(nullptr);
        MsgBox::clearRecorded();
        frmProductAdmin::selected = frmUserAdmin::selected = frmSenderAdmin::selected = 0;
    }
    void cleanupTestCase()
    {
        gConnection.reset();
        MsgBox::stopRecording();
    }

    void listsRows_data();
    void listsRows();
    void keyboardAndDoubleClick_data();
    void keyboardAndDoubleClick();
    void reselectsEditedItem_data();
    void reselectsEditedItem();
    void emptyListAndNew();
    void unreadableRowClosesEditorUnseen();
};

// Each row gives the expected headings and the column where the name appears; senders have no id
// column, so their name sits in column 0.
void tst_MasterLists::listsRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<int>("firstCol");   // the column of the first row holding "行1": 0 for senders
    QTest::newRow("products") << int(Products)
                              << QStringList{"编号", "名称", "单位", "单价"} << 1;
    QTest::newRow("operators") << int(Operators) << QStringList{"编号", "用户姓名", "用户描述"} << 1;
    QTest::newRow("senders") << int(Senders) << QStringList{"用户名", "运费", "联系电话"} << 0;
}

void tst_MasterLists::listsRows()
{
    QFETCH(int, kind);
    QFETCH(QStringList, heads);
    QFETCH(int, firstCol);
    DORVEX_USE_DB(Engine::SQLite);
    const QList<qint64> ids = seed(Kind(kind));
    auto d = makeList(Kind(kind));
    QCOMPARE(headings(d->lsvMain), heads);
    QVERIFY(!d->btnEdit->isEnabled());
    // The operators list is expected to hold one row before the seeded ones, so every seeded index
    // is shifted by this amount.
    const int extra = kind == Operators ? 1 : 0;   // the delivered administrator comes first
    QCOMPARE(d->lsvMain->topLevelItemCount(), kStatuses.size() + extra);
    // Expected icon per seeded status: "1" gives 1; "0", the empty status and "x" give 2; " 1 "
    // gives 1 again, so the status is judged after its blanks are trimmed.
    const QList<int> icons = {1, 2, 2, 2, 1};
    for (int i = 0; i < kStatuses.size(); ++i) {
        QTreeWidgetItem* item = d->lsvMain->topLevelItem(i + extra);
        // For example, a row inserted with id 7 carries the key "U7".
        QCOMPARE(item->data(0, MasterListDialog::KeyRole).toString(), QStringLiteral("U%1").arg(ids[i]));
        QCOMPARE(item->data(0, MasterListDialog::IconRole).toInt(), icons[i]);
        QCOMPARE(item->text(firstCol), QStringLiteral("行") + kStatuses[i].trimmed());
        // Only lists that show the name in column 1 have the id in column 0 to check.
        if (firstCol == 1) QCOMPARE(item->text(0), QString::number(ids[i]));
    }
    QTreeWidgetItem* first = d->lsvMain->topLevelItem(extra);
    if (kind == Products) QCOMPARE(first->text(3), QStringLiteral("12.5"));
    if (kind == Senders) QCOMPARE(first->text(1), QStringLiteral("5"));
    if (kind == Operators) QCOMPARE(first->text(2), QStringLiteral("说明"));
    // A new list with no remembered selection selects nothing; together with the disabled edit
    // button checked above, this is the starting state.
    QVERIFY(d->lsvMain->selectedItems().isEmpty());
    // Headings do not sort.
    QVERIFY(!d->lsvMain->header()->sectionsClickable());
}

void tst_MasterLists::keyboardAndDoubleClick_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("products") << int(Products);
    QTest::newRow("operators") << int(Operators);
    QTest::newRow("senders") << int(Senders);
}

void tst_MasterLists::keyboardAndDoubleClick()
{
    QFETCH(int, kind);
    DORVEX_USE_DB(Engine::SQLite);
    const QList<qint64> ids = seed(Kind(kind));
    auto d = makeList(Kind(kind));
    int opened = 0, mode = 0;
    long id = 0;
    // Stands in for the modal loop. It records the mode and id of each MasterEditor that would be
    // shown, returns 0 and saves nothing, so the list stays unchanged.
    Modal::setHandler([&](QWidget* w) {
        if (auto* e = qobject_cast<MasterEditor*>(w)) {
            ++opened;
            mode = e->mActionType;
            id = e->mCurID;
        }
        return 0;
    });
    d->show();
    // Key and mouse events reach the widgets only after the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));

    // Enter and Esc press nothing and do not close the window.
    for (QWidget* target : {static_cast<QWidget*>(d.get()), static_cast<QWidget*>(d->lsvMain)})
        for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(target, k);
    QVERIFY(d->isVisible());
    QCOMPARE(opened, 0);

    // A double-click with nothing selected opens nothing.
    const QPoint below(20, d->lsvMain->viewport()->height() - 5);
    QTest::mouseDClick(d->lsvMain->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(opened, 0);

    // A click on the second item enables "修改"; a double-click on the empty part opens that item.
    const int extra = kind == Operators ? 1 : 0;
    QTreeWidgetItem* second = d->lsvMain->topLevelItem(1 + extra);
    // A click at the centre of the item's visual rectangle selects the second seeded row.
    QTest::mouseClick(d->lsvMain->viewport(), Qt::LeftButton, {}, d->lsvMain->visualItemRect(second).center());
    QVERIFY(d->btnEdit->isEnabled());
    QTest::mouseClick(d->lsvMain->viewport(), Qt::LeftButton, {}, below);   // beside the items: kept
    // value(0) yields null on an empty selection, so a lost selection fails the comparison instead
    // of crashing.
    QCOMPARE(d->lsvMain->selectedItems().value(0), second);
    QTest::mouseDClick(d->lsvMain->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(opened, 1);
    // Mode 2 is the edit mode and carries the item's id; new mode, checked below, is 1.
    QCOMPARE(mode, 2);
    QCOMPARE(qint64(id), ids[1]);
    // mSelected counts from one: the second seeded row is at index 1 + extra, so it gives 2 +
    // extra.
    QCOMPARE(d->mSelected, 2 + extra);
    QVERIFY(d->btnEdit->isEnabled());   // stays enabled

    // "新建" opens the editor in new mode; "退出" closes.
    QTest::mouseClick(d->btnNew, Qt::LeftButton);
    QCOMPARE(opened, 2);
    QCOMPARE(mode, 1);
    QTest::mouseClick(d->btnExit, Qt::LeftButton);
    QVERIFY(!d->isVisible());

    // Reopened: the remembered item is selected, "修改" disabled until a click, a double-click opens it.
    auto again = makeList(Kind(kind));
    QCOMPARE(again->lsvMain->selectedItems().value(0)->data(0, MasterListDialog::KeyRole).toString(),
             QStringLiteral("U%1").arg(ids[1]));
    QVERIFY(!again->btnEdit->isEnabled());
    // Called directly because this dialog is not on screen to receive a mouse event.
    again->lsvMain_DblClick();
    QCOMPARE(opened, 3);
    QCOMPARE(qint64(id), ids[1]);
}

void tst_MasterLists::reselectsEditedItem_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<Engine>("engine");
    // Six rows: each of the three lists on each engine.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "postgresql";
        QTest::addRow("products %s", en) << int(Products) << e;
        QTest::addRow("operators %s", en) << int(Operators) << e;
        QTest::addRow("senders %s", en) << int(Senders) << e;
    }
}

void tst_MasterLists::reselectsEditedItem()
{
    QFETCH(int, kind);
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    // Seeds only the first four statuses, leaving out " 1 ", which does not fit PostgreSQL's
    // one-character column, and then checks that seeding raised no box.
    seed(Kind(kind), kStatuses.mid(0, 4));
    QVERIFY(MsgBox::recorded().empty());
    auto d = makeList(Kind(kind));
    // Row 2 is the third row overall; for operators that is the second seeded row, because the
    // administrator comes first. Either way mSelected is expected to become 3.
    QTreeWidgetItem* third = d->lsvMain->topLevelItem(2);
    const QString key = third->data(0, MasterListDialog::KeyRole).toString();
    third->setSelected(true);
    // Sets both the selection and the current item, as a click would.
    d->lsvMain->setCurrentItem(third);
    // The editor saves a changed name.
    Modal::setHandler([&](QWidget* w) {
        if (auto* e = qobject_cast<MasterEditor*>(w)) {
            nameBox(e)->setText(QStringLiteral("改过的名字"));
            e->btnSave_Click();
        }
        return 0;
    });
    d->btnEdit_Click();
    QCOMPARE(d->mSelected, 3);
    const QList<QTreeWidgetItem*> sel = d->lsvMain->selectedItems();
    QCOMPARE(sel.size(), 1);
    QCOMPARE(sel[0]->data(0, MasterListDialog::KeyRole).toString(), key);
    // The list is expected to show the new name in the name column of the reselected row, not the
    // old text.
    QCOMPARE(sel[0]->text(kind == Senders ? 0 : 1), QStringLiteral("改过的名字"));
    // key.mid(1) strips the "U" to get the id, then the name is read back from the database
    // itself.
    QCOMPARE(GetFieldByID(key.mid(1).toLongLong(), QString::fromLatin1(tableOf(Kind(kind))), QStringLiteral("name")),
             QStringLiteral("改过的名字"));
}

// No rows are seeded, so the sender list starts empty.
void tst_MasterLists::emptyListAndNew()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmSenderAdmin d;
    QCOMPARE(d.lsvMain->topLevelItemCount(), 0);
    QVERIFY(!d.btnEdit->isEnabled());
    // This is called before any handler is installed; with nothing selected the test expects the
    // call to return without opening an editor.
    d.btnEdit_Click();   // nothing selected: nothing happens
    bool opened = false;
    Modal::setHandler([&](QWidget* w) {
        auto* e = qobject_cast<frmSender*>(w);
        // Counts as opened only when the editor is a frmSender in new mode.
        opened = e && e->mActionType == 1;
        if (e) {
            e->txtName->setText(QStringLiteral("新人"));
            e->btnSave_Click();
        }
        return 0;
    });
    d.btnNew_Click();
    QVERIFY(opened);
    QCOMPARE(d.lsvMain->topLevelItemCount(), 1);
    // Only an edited item is reselected; a new one leaves the selection empty and mSelected at 0.
    QVERIFY(d.lsvMain->selectedItems().isEmpty());   // no edit yet in this run: nothing selected
    QCOMPARE(d.mSelected, 0);
}

// For each editor, edit mode is asked for id 999, which no row is given in this test. The editor
// is expected to end without ever reaching the modal step and without raising a box.
void tst_MasterLists::unreadableRowClosesEditorUnseen()
{
    DORVEX_USE_DB(Engine::SQLite);
    for (int kind : {Products, Operators, Senders}) {
        std::unique_ptr<MasterEditor> e;
        if (kind == Products) e = std::make_unique<frmProduct>();
        if (kind == Operators) e = std::make_unique<frmUser>();
        if (kind == Senders) e = std::make_unique<frmSender>();
        e->mActionType = 2;
        e->mCurID = 999;
        bool shown = false;
        Modal::setHandler([&](QWidget*) { shown = true; return 0; });
        e->ShowModal();
        QVERIFY(!shown);
    }
    QVERIFY(MsgBox::recorded().empty());
}

QTEST_MAIN(tst_MasterLists)
#include "tst_masterlists.moc"
