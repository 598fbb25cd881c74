// The product, operator and delivery-staff editors: loading, saving in both modes, the bottle links, the
// rights string, password hashes and the administrator's protection.
#include "TestDb.h"
#include "core/Password.h"
#include "masterdata/frmProduct.h"
#include "masterdata/frmSender.h"
#include "masterdata/frmUser.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Registers the engine enum as a Qt metatype so that QTest::addColumn<Engine> and QFETCH can carry
// it through the data rows as a QVariant.
Q_DECLARE_METATYPE(TestDb::Engine)
using Engine = TestDb::Engine;

namespace {
// The fixture connection, except that statements holding a given text fail.
class FailingStatement : public Connection {
public:
    // Takes ownership of the real connection. Every call is forwarded to it except the execute
    // statements whose text contains failOn.
    FailingStatement(std::unique_ptr<Connection> inner, QString failOn) : mInner(std::move(inner)), mFailOn(std::move(failOn)) {}
    bool isOpen() const override { return mInner->isOpen(); }
    const Dialect& dialect() const override { return mInner->dialect(); }
    // The match is a plain, case-sensitive substring test on the statement text. A matching
    // statement never reaches the inner connection: it reports "injected failure" and returns
    // false as if the database had refused it.
    bool execute(const Sql& sql, QString* error, qint64* rows) override
    {
        if (sql.text().contains(mFailOn)) {
            if (error) *error = QStringLiteral("injected failure");
            return false;
        }
        return mInner->execute(sql, error, rows);
    }
    // Queries and inserts are passed through unfiltered, so only statements sent through execute
    // can be made to fail.
    std::shared_ptr<RecordTable> query(const Sql& sql, QString* error) override { return mInner->query(sql, error); }
    qint64 insert(const Sql& sql, QString* error) override { return mInner->insert(sql, error); }

protected:
    // The transaction hooks go straight to the inner connection. A rollback after the injected
    // failure therefore undoes the updates the inner connection already ran.
    bool beginTransaction() override { return mInner->BeginTrans(); }
    // Only the Committed outcome counts as success. Any other commit outcome reports a failed
    // commit.
    bool commitTransaction() override { return mInner->Commit() == Connection::CommitOutcome::Committed; }
    bool rollbackTransaction() override { return mInner->RollbackTrans(); }

private:
    std::unique_ptr<Connection> mInner;
    QString mFailOn;
};

// Inserts a product with unit '桶' and price 10. ContainerID is the linked bottle, and 0 means no
// bottle. Status and IsDefault are passed as raw text, so tests can store padded or empty values.
// Returns the new row's ID.
qint64 product(const QString& name, bool bottle, qint64 link = 0, const QString& status = QStringLiteral("1"),
               const QString& isDefault = QStringLiteral("0"))
{
    return ExecuteInsert(Sql("insert into Product(name,unit,price,IsContainer,ContainerID,status,IsDefault) "
                             "values (?,'桶',?,?,?,?,?)",
                             {name, Currency::fromInt(10).toVariant(), bottle ? QStringLiteral("1") : QStringLiteral("0"),
                              link, status, isDefault}));
}

// Reads one column of one row back as text, so each check compares what the table holds, not what
// the form shows.
QString field(const char* table, qint64 id, const char* name)
{
    return GetFieldByID(id, QString::fromLatin1(table), QString::fromLatin1(name));
}

// Flattens the recorded message boxes, in the order they were raised, into "title|text" strings.
// Tests can then compare them as a list or count one of them.
QStringList boxes()
{
    QStringList out;
    for (const auto& b : MsgBox::recorded()) out << b.title + QLatin1Char('|') + b.text;
    return out;
}

// The exact title and text of the box raised when the bottle flag is cleared. It is compared
// whole, so any change in wording fails the tests that count it.
const QString kUntickWarning =
    QStringLiteral("提示|如果要取消该产品的空瓶属性，则所有以它该产品作为空瓶的产品都将成为无空瓶的产品！");
}  // namespace

class tst_MasterEditors : public QObject {
    Q_OBJECT
private slots:
    // Recording is started once for the whole run and stopped only in cleanupTestCase.
    void initTestCase() { MsgBox::startRecording(); }
    // Each test starts with an empty record and no modal handler, so boxes and handlers from an
    // earlier test cannot leak into the next.
    void init()
    {
        MsgBox::clearRecorded();
        Modal::setHandler(nullptr);
    }
    void cleanupTestCase()
    {
        // The global connection is dropped first, so no connection outlives the test object.
        gConnection.reset();
        MsgBox::stopRecording();
    }

    // Products.
    void productSaves_data();
    void productSaves();
    void productLoads();
    void productNewModeKeepsBottleOnClear();
    void productCleanupFailureUndoesUpdate();
    void productPriceChecks();
    void productEnterInRemarksSaves();

    // Operators.
    void operatorRights_data();
    void operatorRights();
    void operatorPasswords_data();
    void operatorPasswords();
    void operatorEditKeepsPassword();
    void administratorProtected_data();
    void administratorProtected();

    // Delivery staff.
    void senderSaves();
};

// ---------------------------------------------------------------------------------------------------------
// Products

// Two active bottles B1, B2; water W linked to B1, mineral M linked to B2.
void tst_MasterEditors::productSaves_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("edit");         // "" new product, else "B1", "W"
    QTest::addColumn<bool>("bottle");          // chkIsContainer at the save
    QTest::addColumn<QString>("choose");       // bottle chosen before: "", "B1", "B2", "self"
    QTest::addColumn<bool>("disable");         // chkDisable
    QTest::addColumn<bool>("disableB2First");  // another workstation disables B2 before the save
    QTest::addColumn<QString>("expectLink");   // the saved product's ContainerID: "0", "B1", "B2"
    QTest::addColumn<QString>("expectW");      // W's link afterwards
    QTest::addColumn<QString>("expectM");      // M's link afterwards
    // Each row runs once per engine. The engine suffix keeps the row names unique.
    for (Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* en = e == Engine::SQLite ? "sqlite" : "postgresql";
        // A new plain product with B2 chosen is saved linked to B2. W and M keep their links.
        QTest::addRow("new linked %s", en) << e << "" << false << "B2" << false << false << "B2" << "B1" << "B2";
        // With the bottle flag ticked at the save, the earlier choice of B1 is dropped and the new
        // bottle links to nothing.
        QTest::addRow("new bottle ignores choice %s", en) << e << "" << true << "B1" << false << false << "0" << "B1" << "B2";
        // B2 is still offered in the form's list but was disabled in the table before the save, so
        // the new product is saved without a link.
        QTest::addRow("new, chosen bottle disabled meanwhile %s", en)
            << e << "" << false << "B2" << false << true << "0" << "B1" << "B2";
        // Unticking B1 clears B1's own link and also W's link to B1, while M still points at B2.
        QTest::addRow("bottle unticked %s", en) << e << "B1" << false << "" << false << false << "0" << "0" << "B2";
        QTest::addRow("bottle unticked, itself chosen %s", en) << e << "B1" << false << "self" << false << false << "0" << "0" << "B2";
        // Disabling B1 while it stays a bottle also cuts W's link to it.
        QTest::addRow("bottle disabled %s", en) << e << "B1" << true << "" << true << false << "0" << "0" << "B2";
        QTest::addRow("bottle kept %s", en) << e << "B1" << true << "" << false << false << "0" << "B1" << "B2";
        // Relinking W to B2 changes only W. M already pointed at B2.
        QTest::addRow("relinked %s", en) << e << "W" << false << "B2" << false << false << "B2" << "B2" << "B2";
        QTest::addRow("product disabled %s", en) << e << "W" << false << "B1" << true << false << "B1" << "B1" << "B2";
    }
}

void tst_MasterEditors::productSaves()
{
    QFETCH(Engine, engine);
    QFETCH(QString, edit);
    QFETCH(bool, bottle);
    QFETCH(QString, choose);
    QFETCH(bool, disable);
    QFETCH(bool, disableB2First);
    QFETCH(QString, expectLink);
    QFETCH(QString, expectW);
    QFETCH(QString, expectM);
    DORVEX_USE_DB(engine);
    // "0" maps to ID 0, so an expected link of "0" compares against the stored "no bottle" value.
    QHash<QString, qint64> id;
    id["0"] = 0;
    id["B1"] = product(QStringLiteral("空桶一"), true);
    id["B2"] = product(QStringLiteral("空桶二"), true);
    id["W"] = product(QStringLiteral("纯净水"), false, id["B1"]);
    id["M"] = product(QStringLiteral("矿泉水"), false, id["B2"]);

    frmProduct f;
    // Action type 1 opens the editor for a new product and 2 for editing the row in mCurID.
    f.mActionType = edit.isEmpty() ? 1 : 2;
    f.mCurID = edit.isEmpty() ? 0 : id[edit];
    QVERIFY(f.Form_Load());
    // Only B1 and B2 are offered. W and M are not bottles.
    QCOMPARE(f.cmbContainer->count(), 2);   // the active bottles
    if (edit.isEmpty()) {
        f.txtName->setText(QStringLiteral("新品's"));
        f.txtUnit->setText(QStringLiteral(" 箱 "));
    }
    // The flag is unticked before a bottle is chosen, because the bottle list is locked while the
    // flag is ticked (see productLoads). Unticking a loaded bottle raises the warning once.
    if (f.chkIsContainer->isChecked() && !bottle) f.chkIsContainer->setChecked(false);
    if (!choose.isEmpty())
        f.cmbContainer->setCurrentIndex(f.cmbContainer->findData(choose == QLatin1String("self") ? id[edit] : id[choose]));
    // The flag is ticked only after the choice, so the row can check that a chosen bottle is
    // dropped when the product is saved as a bottle.
    if (bottle) f.chkIsContainer->setChecked(true);
    f.chkDisable->setChecked(disable);
    // The table changes after the form has filled its list, as it would when another workstation
    // acts in the meantime.
    if (disableB2First) ExecuteSQL(Sql("update Product set status='0' where ID=?", {id["B2"]}));
    QVERIFY(f.btnSave_Click());

    qint64 saved = edit.isEmpty() ? 0 : id[edit];
    if (edit.isEmpty()) {
        // The new row is found as the highest ID, which assumes that IDs grow with each insert.
        RecordSetPtr rs = OpenRecordset(Sql("select max(ID) as m from Product"));
        saved = rs->toInt("m");
        QCOMPARE(field("Product", saved, "name"), QStringLiteral("新品's"));   // a quote stored as typed
        // The unit is stored with its blanks; only emptiness counts for the save check.
        QCOMPARE(field("Product", saved, "unit"), QStringLiteral(" 箱 "));
        // After a save in new mode the name box is emptied for the next product.
        QCOMPARE(f.txtName->text(), QString());
    }
    QCOMPARE(field("Product", saved, "IsContainer"), bottle ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(field("Product", saved, "status"), disable ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(field("Product", saved, "ContainerID").toLongLong(), id[expectLink]);
    QCOMPARE(field("Product", id["W"], "ContainerID").toLongLong(), id[expectW]);
    QCOMPARE(field("Product", id["M"], "ContainerID").toLongLong(), id[expectM]);
    // The warning comes with each untick of the bottle flag, never while loading.
    const bool unticked = edit == QLatin1String("B1") && !bottle;
    // For example, the "bottle kept" row leaves the flag ticked and expects no box, while "bottle
    // unticked" expects exactly one.
    QCOMPARE(boxes().count(kUntickWarning), unticked ? 1 : 0);
}

void tst_MasterEditors::productLoads()
{
    DORVEX_USE_DB(Engine::SQLite);
    // The padded " 0 " status still loads as disabled.
    const qint64 bottle = product(QStringLiteral("空桶"), true, 0, QStringLiteral(" 0 "), QStringLiteral("1"));
    const qint64 gone = product(QStringLiteral("旧桶"), true, 0, QStringLiteral("0"));
    // Links to the disabled bottle "gone". Its padded " 0 " IsDefault loads unticked.
    const qint64 water = product(QStringLiteral("水"), false, gone, QStringLiteral("1"), QStringLiteral(" 0 "));
    // An empty IsDefault loads ticked (checked at the "s" form below).
    const qint64 blank = product(QStringLiteral("服务"), false, 0, QStringLiteral("1"), QString());

    frmProduct b;
    b.mActionType = 2;
    b.mCurID = bottle;
    QVERIFY(b.Form_Load());
    QVERIFY(b.chkIsContainer->isChecked());
    QVERIFY(b.chkDisable->isChecked());
    QVERIFY(b.chkIsDefault->isChecked());
    // For this bottle the default box shows ticked but locked, and the bottle list is locked while
    // the flag is ticked.
    QVERIFY(!b.chkIsDefault->isEnabled());
    QVERIFY(!b.cmbContainer->isEnabled());
    QVERIFY(b.btnSave->isEnabled());
    QVERIFY(MsgBox::recorded().empty());
    // The bottle is disabled, so it is not even offered as a link target.
    QCOMPARE(b.cmbContainer->count(), 0);   // disabled bottles are not offered
    b.chkDisable->setChecked(false);
    QVERIFY(b.btnSave_Click());
    QCOMPARE(field("Product", bottle, "IsDefault"), QStringLiteral("1"));   // kept while disabled

    frmProduct w;
    w.mActionType = 2;
    w.mCurID = water;
    QVERIFY(w.Form_Load());
    QVERIFY(!w.chkIsDefault->isChecked());
    // The stored link points at a disabled bottle that is not in the list, so nothing is selected.
    QCOMPARE(w.cmbContainer->currentIndex(), -1);   // a link to a disabled bottle shows as none
    // The stored price of 10 is shown without decimals.
    QCOMPARE(w.txtPrice->text(), QStringLiteral("10"));

    frmProduct s;
    s.mActionType = 2;
    s.mCurID = blank;
    QVERIFY(s.Form_Load());
    QVERIFY(s.chkIsDefault->isChecked());

    // Save needs name and unit, blanks do not count.
    frmProduct n;
    // Without setting an action type or ID, the form loads as a new product.
    QVERIFY(n.Form_Load());
    QVERIFY(!n.btnSave->isEnabled());
    n.txtName->setText(QStringLiteral("水"));
    QVERIFY(!n.btnSave->isEnabled());
    n.txtUnit->setText(QStringLiteral("  "));
    QVERIFY(!n.btnSave->isEnabled());
    n.txtUnit->setText(QStringLiteral("桶"));
    QVERIFY(n.btnSave->isEnabled());
    // A new product's price starts at "0".
    QCOMPARE(n.txtPrice->text(), QStringLiteral("0"));
}

void tst_MasterEditors::productNewModeKeepsBottleOnClear()
{
    DORVEX_USE_DB(Engine::SQLite);
    const qint64 b1 = product(QStringLiteral("空桶"), true);
    frmProduct f;
    QVERIFY(f.Form_Load());
    f.chkIsContainer->setChecked(true);
    // Unticking raises the warning even in new mode, where no product can link to the new row yet.
    f.chkIsContainer->setChecked(false);   // the warning, in new mode too
    QCOMPARE(boxes(), QStringList{kUntickWarning});
    // Index 0 is b1, the only active bottle.
    f.cmbContainer->setCurrentIndex(0);
    f.txtName->setText(QStringLiteral("水"));
    f.txtUnit->setText(QStringLiteral("桶"));
    f.txtPrice->setText(QStringLiteral("12.345"));
    f.txtDetail->setPlainText(QStringLiteral("备注"));
    f.chkDisable->setChecked(true);
    f.chkIsDefault->setChecked(true);
    QVERIFY(f.btnSave_Click());
    RecordSetPtr rs = OpenRecordset(Sql("select * from Product where name=?", {QStringLiteral("水")}));
    // Currency keeps four decimals as a raw integer: 12.345 becomes 123450.
    QCOMPARE(rs->amount("price"), Currency::fromRaw(123450));
    QCOMPARE(rs->toInt("ContainerID"), b1);
    QCOMPARE(rs->text("IsDefault"), QStringLiteral("1"));
    QCOMPARE(rs->text("detail"), QStringLiteral("备注"));
    // Cleared, except the bottle flag and the chosen bottle.
    QCOMPARE(f.txtName->text(), QString());
    QCOMPARE(f.txtUnit->text(), QString());
    QCOMPARE(f.txtDetail->toPlainText(), QString());
    QCOMPARE(f.txtPrice->text(), QStringLiteral("0"));
    QVERIFY(!f.chkDisable->isChecked());
    QVERIFY(!f.chkIsDefault->isChecked());
    // The chosen bottle and the enabled list survive the clear. With name and unit emptied, the
    // save button is off again.
    QCOMPARE(f.cmbContainer->currentData().toLongLong(), b1);
    QVERIFY(f.cmbContainer->isEnabled());
    QVERIFY(!f.btnSave->isEnabled());
}

void tst_MasterEditors::productCleanupFailureUndoesUpdate()
{
    QString err;
    // The fixture connection is built directly so that it can be wrapped before it becomes the
    // global one.
    auto inner = TestDb::create(Engine::SQLite, &err);
    QVERIFY2(inner, qPrintable(err));
    // Fails the statement that clears other products' links to this bottle. The text must match
    // the editor's statement exactly, case included.
    gConnection = std::make_unique<FailingStatement>(std::move(inner), QStringLiteral("ContainerID=0 WHERE"));
    const qint64 b1 = product(QStringLiteral("空桶"), true);
    const qint64 w = product(QStringLiteral("水"), false, b1);
    frmProduct f;
    f.mActionType = 2;
    f.mCurID = b1;
    QVERIFY(f.Form_Load());
    f.txtName->setText(QStringLiteral("停用的桶"));
    f.chkDisable->setChecked(true);
    // The name and status update runs before the failing cleanup, so a false result here means
    // that update was rolled back, not skipped.
    QVERIFY(!f.btnSave_Click());
    QCOMPARE(MsgBox::recorded().back().title, QStringLiteral("系统错误"));
    // Nothing stays saved: the bottle is neither renamed nor disabled while a product still links to it.
    QCOMPARE(field("Product", b1, "name"), QStringLiteral("空桶"));
    QCOMPARE(field("Product", b1, "status"), QStringLiteral("1"));
    QCOMPARE(field("Product", w, "ContainerID").toLongLong(), b1);
    QCOMPARE(f.txtName->text(), QStringLiteral("停用的桶"));   // the input stays
    // The wrapper is dropped so that the next test opens its own database.
    gConnection.reset();
}

void tst_MasterEditors::productPriceChecks()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmProduct f;
    QVERIFY(f.Form_Load());
    bool active = false, refocused = false, focusAfterEnter = false;
    QString emptyLeft;
    QStringList enterBoxes;
    // ShowModal hands the form to this handler. The handler drives it by keystrokes and returns 0
    // as the dialog's result.
    Modal::setHandler([&](QWidget* w) {
        auto* p = qobject_cast<frmProduct*>(w);
        if (!p) return 0;
        p->activateWindow();
        // The focus checks below depend on an active window, so the outcome is recorded and
        // verified after ShowModal returns.
        active = QTest::qWaitForWindowActive(p);
        // Leaving an empty price box gives "0"; a wrong price keeps the focus.
        p->txtPrice->setFocus();
        p->txtPrice->clear();
        // Leaving the emptied box with Tab makes the editor write "0" into it.
        QTest::keyClick(p->txtPrice, Qt::Key_Tab);
        emptyLeft = p->txtPrice->text();
        p->txtPrice->setFocus();
        p->txtPrice->setText(QStringLiteral("abc"));
        QTest::keyClick(p->txtPrice, Qt::Key_Tab);
        // Polls with qWaitFor's default timeout until the box has focus again after the rejected
        // "abc".
        refocused = QTest::qWaitFor([p] { return p->txtPrice->hasFocus(); });
        // Enter saves without leaving the box: the check runs again and nothing is stored.
        p->txtName->setText(QStringLiteral("水"));
        p->txtUnit->setText(QStringLiteral("桶"));
        // Drops the box raised by the Tab check, so only the boxes from Enter are collected.
        MsgBox::clearRecorded();
        QTest::keyClick(p->txtPrice, Qt::Key_Return);
        enterBoxes = boxes();
        focusAfterEnter = p->txtPrice->hasFocus();
        return 0;
    });
    f.ShowModal();
    QVERIFY(active);
    QCOMPARE(emptyLeft, QStringLiteral("0"));
    QVERIFY(refocused);
    // The message quotes the rejected text "abc".
    QCOMPARE(enterBoxes, QStringList{QStringLiteral("错误|数据输入格式不正确， abc 不是有效的数字！")});
    QVERIFY(focusAfterEnter);
    // Name and unit were valid, so the empty table shows that the price check alone blocked the
    // insert.
    QCOMPARE(OpenRecordset(Sql("select * from Product"))->RecordCount(), 0);
}

void tst_MasterEditors::productEnterInRemarksSaves()
{
    DORVEX_USE_DB(Engine::SQLite);
    const qint64 id = product(QStringLiteral("水"), false);
    frmProduct f;
    f.mActionType = 2;
    f.mCurID = id;
    Modal::setHandler([&](QWidget* w) {
        auto* p = qobject_cast<frmProduct*>(w);
        if (!p) return 0;
        p->activateWindow();
        (void)QTest::qWaitForWindowActive(p);   // the keys below go to the widget, active or not
        p->txtDetail->setFocus();
        QTest::keyClicks(p->txtDetail, QStringLiteral("abc"));
        // Return in the remarks box saves and accepts the dialog instead of adding a line. The
        // stored detail is exactly "abc", with no line break.
        QTest::keyClick(p->txtDetail, Qt::Key_Return);
        // Handing back the dialog's own result lets ShowModal's caller see Accepted.
        return p->result();
    });
    f.ShowModal();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(field("Product", id, "detail"), QStringLiteral("abc"));

    // Esc closes without saving.
    frmProduct g;
    g.mActionType = 2;
    g.mCurID = id;
    Modal::setHandler([&](QWidget* w) {
        auto* p = qobject_cast<frmProduct*>(w);
        if (!p) return 0;
        p->txtName->setText(QStringLiteral("别的"));
        // The name was changed in the box but never saved, so Escape must leave the row's name as
        // "水".
        QTest::keyClick(p->txtName, Qt::Key_Escape);
        return 0;
    });
    g.ShowModal();
    QVERIFY(!g.isVisible());
    QCOMPARE(field("Product", id, "name"), QStringLiteral("水"));
}

// ---------------------------------------------------------------------------------------------------------
// Operators

void tst_MasterEditors::operatorRights_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QString>("savedBack");
    // Eight rights, one character each in rolestring.
    const QList<bool> none(8, false), all(8, true);
    QTest::newRow("none") << "00000000" << none << "00000000";
    QTest::newRow("all") << "11111111" << all << "11111111";
    // A short string ticks its first three positions; the save pads it to eight characters.
    QTest::newRow("short") << "101" << QList<bool>{true, false, true, false, false, false, false, false} << "10100000";
    // Blanks are trimmed, only '1' ticks a right, and characters past the eighth are ignored.
    // "1x01111111" reads as 1,0,0,1,1,1,1,1 and saves back as "10011111".
    QTest::newRow("long, other characters") << " 1x01111111 " << QList<bool>{true, false, false, true, true, true, true, true}
                                            << "10011111";
}

void tst_MasterEditors::operatorRights()
{
    QFETCH(QString, stored);
    QFETCH(QList<bool>, ticks);
    QFETCH(QString, savedBack);
    DORVEX_USE_DB(Engine::SQLite);
    // Station 7 is not an active station, so the station list cannot show it.
    const qint64 id = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,status,StationID) values ('甲','',?,'1',7)",
                                        {stored}));
    frmUser f;
    f.mActionType = 2;
    f.mCurID = id;
    QVERIFY(f.Form_Load());
    // No box is raised here: only the operator with the lowest ID gets the administrator message.
    QVERIFY(MsgBox::recorded().empty());   // not the administrator
    QCOMPARE(f.lsbRole->count(), 8);
    for (int i = 0; i < 8; ++i) QCOMPARE(f.lsbRole->item(i)->checkState() == Qt::Checked, ticks[i]);
    QCOMPARE(f.lsbRole->item(0)->text(), QStringLiteral("系统管理"));
    QCOMPARE(f.lsbRole->item(7)->text(), QStringLiteral("查询统计"));
    QVERIFY(f.cmbStation->isHidden());
    QVERIFY(f.btnSave_Click());
    QCOMPARE(field("SysUser", id, "rolestring"), savedBack);
    QCOMPARE(field("SysUser", id, "StationID"), QStringLiteral("7"));   // not an active station: kept

    // A new operator with every right, then with none.
    frmUser n;
    QVERIFY(n.Form_Load());
    n.txtName->setText(QStringLiteral("  乙  "));
    // SetRoleString ticks the list from a rights string the same way loading does.
    n.SetRoleString(QStringLiteral("11111111"));
    n.txtDetail->setPlainText(QStringLiteral(" 说明 "));
    QVERIFY(n.btnSave_Click());
    n.txtName->setText(QStringLiteral("丙"));
    // The second save happens after the form was cleared, so the new operator gets no rights
    // ("00000000").
    QVERIFY(n.btnSave_Click());
    RecordSetPtr rs = OpenRecordset(Sql("select * from SysUser where name in ('乙','丙') order by ID"));
    QCOMPARE(rs->RecordCount(), 2);
    QCOMPARE(rs->text("rolestring"), QStringLiteral("11111111"));
    // A new operator's remarks are stored untrimmed. The edit test shows that an edit trims them.
    QCOMPARE(rs->text("detail"), QStringLiteral(" 说明 "));
    // A new operator gets station 1.
    QCOMPARE(rs->toInt("StationID"), 1);
    rs->MoveNext();
    QCOMPARE(rs->text("rolestring"), QStringLiteral("00000000"));
}

void tst_MasterEditors::operatorPasswords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("opens");
    QTest::newRow("empty") << "" << "" << true;
    // An empty password still matches when only blanks are typed at login.
    QTest::newRow("empty, blanks at login") << "" << "   " << true;
    // Surrounding blanks are dropped before hashing, and the login input is trimmed too.
    QTest::newRow("blanks around") << " Ab1 " << "Ab1" << true;
    // Letter case counts: "ab1" does not open "Ab1".
    QTest::newRow("case counts") << "Ab1" << "ab1" << false;
    QTest::newRow("quote") << "a'b" << "a'b" << true;
}

void tst_MasterEditors::operatorPasswords()
{
    QFETCH(QString, typed);
    QFETCH(QString, login);
    QFETCH(bool, opens);
    DORVEX_USE_DB(Engine::SQLite);
    frmUser f;
    QVERIFY(f.Form_Load());
    QVERIFY(f.txtPassword->isEnabled());
    f.txtName->setText(QStringLiteral("新操作员"));
    f.txtPassword->setText(typed);
    QVERIFY(f.btnSave_Click());
    QCOMPARE(f.txtPassword->text(), QString());   // cleared for the next operator
    RecordSetPtr rs = OpenRecordset(Sql("select pwd from SysUser where name=?", {QStringLiteral("新操作员")}));
    const QVariant stored = rs->value("pwd");
    QVERIFY(IsPasswordHash(stored));   // only the hash reaches the table
    // Unless the password is empty, the trimmed plain text must not appear inside the stored
    // value.
    QVERIFY(typed.trimmed().isEmpty() || !stored.toString().contains(typed.trimmed()));
    QCOMPARE(PasswordMatches(stored, login), opens);
}

void tst_MasterEditors::operatorEditKeepsPassword()
{
    DORVEX_USE_DB(Engine::SQLite);
    const QString hash = HashPassword(QStringLiteral("secret"));
    const qint64 id = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,detail,status) values ('甲',?,'01000000',' 备注 ','1')",
                                        {hash}));
    frmUser f;
    f.mActionType = 2;
    f.mCurID = id;
    QVERIFY(f.Form_Load());
    // When editing, the password cannot be typed and shows a fixed eight-star mask, so the save
    // leaves the stored hash as it was.
    QVERIFY(!f.txtPassword->isEnabled());
    QCOMPARE(f.txtPassword->text(), QStringLiteral("********"));
    f.txtName->setText(QStringLiteral(" 甲二 "));
    f.chkDisable->setChecked(true);
    QVERIFY(f.btnSave_Click());
    QCOMPARE(field("SysUser", id, "pwd"), hash);
    // The edit trims the name: " 甲二 " is stored as "甲二".
    QCOMPARE(field("SysUser", id, "name"), QStringLiteral("甲二"));
    QCOMPARE(field("SysUser", id, "detail"), QStringLiteral("备注"));   // trimmed by an edit
    QCOMPARE(field("SysUser", id, "status"), QStringLiteral("0"));
}

void tst_MasterEditors::administratorProtected_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("stored");
    QTest::newRow("sqlite") << Engine::SQLite << "11111111";
    // A one-character string checks that the save leaves a short stored value as it is instead of
    // padding it.
    QTest::newRow("sqlite short string") << Engine::SQLite << "1";
    QTest::newRow("postgresql") << Engine::PostgreSQL << "11111111";
}

void tst_MasterEditors::administratorProtected()
{
    QFETCH(Engine, engine);
    QFETCH(QString, stored);
    DORVEX_USE_DB(engine);
    // The administrator is taken to be the SysUser row with the lowest ID.
    const qint64 admin = GetMinValue(QStringLiteral("SysUser"), QStringLiteral("ID"));
    ExecuteSQL(Sql("update SysUser set rolestring=? where ID=?", {stored, admin}));
    frmUser f;
    f.mActionType = 2;
    f.mCurID = admin;
    QVERIFY(f.Form_Load());
    // Loading him raises this one information box, then locks status, rights and station.
    QCOMPARE(boxes(), QStringList{QStringLiteral("消息|当前用户是系统管理，不能被禁用和修改权限！")});
    QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Information);
    QVERIFY(!f.chkDisable->isEnabled());
    QVERIFY(!f.lsbRole->isEnabled());
    QVERIFY(!f.cmbStation->isEnabled());
    QVERIFY(f.txtName->isEnabled());
    // Whatever reaches the save, his rights and status stay as stored; name and remarks change.
    f.SetRoleString(QStringLiteral("00000000"));
    f.chkDisable->setChecked(true);
    f.txtName->setText(QStringLiteral("老板"));
    QVERIFY(f.btnSave_Click());
    // Even after the rights were set to zero and the disable box was ticked in the form, the
    // stored string and status are unchanged.
    QCOMPARE(field("SysUser", admin, "rolestring"), stored);
    QCOMPARE(field("SysUser", admin, "status"), QStringLiteral("1"));
    QCOMPARE(field("SysUser", admin, "name"), QStringLiteral("老板"));

    // Any other operator: no message, rights and status change.
    const qint64 other = ExecuteInsert(Sql("insert into SysUser(name,pwd,rolestring,status) values ('乙','','11111111','1')"));
    MsgBox::clearRecorded();
    frmUser g;
    g.mActionType = 2;
    g.mCurID = other;
    QVERIFY(g.Form_Load());
    QVERIFY(MsgBox::recorded().empty());
    // Unlike the administrator's stored value, this short string is padded: "0" is saved as
    // "00000000".
    g.SetRoleString(QStringLiteral("0"));
    g.chkDisable->setChecked(true);
    QVERIFY(g.btnSave_Click());
    QCOMPARE(field("SysUser", other, "rolestring"), QStringLiteral("00000000"));
    QCOMPARE(field("SysUser", other, "status"), QStringLiteral("0"));
}

// ---------------------------------------------------------------------------------------------------------
// Delivery staff

void tst_MasterEditors::senderSaves()
{
    DORVEX_USE_DB(Engine::SQLite);
    frmSender f;
    QVERIFY(f.Form_Load());
    // The save button stays off until the name holds more than blanks.
    QVERIFY(!f.btnSave->isEnabled());
    QVERIFY(f.cmbStation->isHidden());
    f.txtName->setText(QStringLiteral("   "));
    QVERIFY(!f.btnSave->isEnabled());
    f.txtName->setText(QStringLiteral(" 老王 "));
    f.txtPhone->setText(QStringLiteral(" 139'0 "));
    f.txtDetail->setPlainText(QStringLiteral(" 夜班 "));
    // The fee is read with its blanks: " 5.5 " gives raw 55000.
    f.txtPrice->setText(QStringLiteral(" 5.5 "));
    QVERIFY(f.btnSave_Click());
    RecordSetPtr rs = OpenRecordset(Sql("select * from Sender"));
    QCOMPARE(rs->RecordCount(), 1);
    // The name is trimmed, while phone and remarks are stored as typed, quote included.
    QCOMPARE(rs->text("name"), QStringLiteral("老王"));
    QCOMPARE(rs->text("phone"), QStringLiteral(" 139'0 "));
    QCOMPARE(rs->text("detail"), QStringLiteral(" 夜班 "));
    QCOMPARE(rs->amount("price"), Currency::fromRaw(55000));
    // A new sender gets station 1 and active status.
    QCOMPARE(rs->toInt("StationID"), 1);
    QCOMPARE(rs->text("status"), QStringLiteral("1"));
    // After a save in new mode the fee box is reset to "0" and the name is emptied.
    QCOMPARE(f.txtPrice->text(), QStringLiteral("0"));
    QCOMPARE(f.txtName->text(), QString());
    const qint64 id = rs->toInt("ID");
    // Station 9 is set directly in the table to check that an edit leaves it as stored.
    ExecuteSQL(Sql("update Sender set StationID=9 where ID=?", {id}));

    frmSender e;
    e.mActionType = 2;
    e.mCurID = id;
    QVERIFY(e.Form_Load());
    QCOMPARE(e.txtPrice->text(), QStringLiteral("5.5"));
    e.txtPrice->setText(QStringLiteral("x"));
    // The fee is checked again at the save, so "x" is refused without writing anything.
    QVERIFY(!e.btnSave_Click());   // the fee is checked again
    QCOMPARE(boxes().last(), QStringLiteral("错误|数据输入格式不正确， x 不是有效的数字！"));
    e.txtPrice->clear();
    e.chkDisable->setChecked(true);
    QVERIFY(e.btnSave_Click());
    // An empty fee is saved as 0.
    QCOMPARE(field("Sender", id, "price").toDouble(), 0.0);
    QCOMPARE(field("Sender", id, "status"), QStringLiteral("0"));
    QCOMPARE(field("Sender", id, "StationID"), QStringLiteral("9"));
    QCOMPARE(field("Sender", id, "phone"), QStringLiteral(" 139'0 "));
}

QTEST_MAIN(tst_MasterEditors)
#include "tst_master_editors.moc"
