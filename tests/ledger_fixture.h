#pragma once
// Orders for the ledger tests: a customer and orders written straight into Sale and Sale_Detail.
#include "TestDb.h"
#include "core/ListWindow.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include <QDate>
#include <QtTest>
#include <functional>

Q_DECLARE_METATYPE(TestDb::Engine)

namespace ledger {

inline Currency num(const QString& s)
{
    Currency c;
    Currency::parse(s, &c);
    return c;
}

inline qint64 addCustomer(const QString& address, qint64 account)
{
    return ExecuteInsert(Sql("insert into Customer(Name,Account,Address,Phone,Detail,CustType,Status,UserID,CreateDate,"
                             "StationID) values (?,?,?,?,'',1,'1',1,?,1)",
                             {QStringLiteral("客户%1").arg(account), account, address,
                              QStringLiteral("555%1").arg(account), QDate(2024, 1, 1)}));
}

// The product the fixture's order lines name (the first product of a fresh database has ID 1).
inline qint64 addProduct()
{
    return ExecuteInsert(Sql("insert into Product(Name,Unit,Price,IsContainer,ContainerID,Status) "
                             "values (?,?,12.5,'0',0,'1')", {QStringLiteral("纯净水"), QStringLiteral("桶")}));
}

struct Order {
    QString totalAmount = "3";
    QString totalMoney = "37.5";
    QString totalContainer = "2";
    QString outAmount = "0";
    QString inMoney = "0";
    QString inContainer = "0";
    QString finish = "0";
    QDate date = QDate::currentDate();
    int lines = 2;
};

// An order with its lines; returns its ID.
inline qint64 addOrder(qint64 customer, const Order& o = Order())
{
    const qint64 id = ExecuteInsert(
        Sql("insert into Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
            "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) values (?,1,1,?,?,?,?,?,?,0,'',?,?,1)",
            {customer, num(o.totalAmount).toVariant(), num(o.totalMoney).toVariant(), num(o.totalContainer).toVariant(),
             num(o.outAmount).toVariant(), num(o.inMoney).toVariant(), num(o.inContainer).toVariant(), o.date, o.finish}));
    for (int i = 0; i < o.lines; ++i)
        ExecuteSQL(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                       "values (?,1,12.5,1,12.5,?)",
                       {id, QString::number(i % 2)}));
    return id;
}

inline qint64 count(const Sql& sql)
{
    RecordSetPtr rs = OpenRecordset(sql);
    return rs && !rs->isEOF() ? rs->toInt(rs->fieldName(0)) : -1;
}

inline qint64 lineCount(qint64 saleId) { return count(Sql("select count(*) from Sale_Detail where SaleID=?", {saleId})); }

// A stored column of an order as plain number text; "gone" when the order no longer exists.
inline QString stored(qint64 id, const QString& column)
{
    RecordSetPtr rs = OpenRecordset(Sql(QStringLiteral("select ") + column + QStringLiteral(" from Sale where ID=?"), {id}));
    if (!rs || rs->isEOF()) return QStringLiteral("gone");
    return rs->amount(column).toString();
}

// Makes the row of this key current in the window's grid; false when it is not listed.
inline bool selectRow(ListWindow* w, qint64 id)
{
    for (int r = 0; r < w->dbgMain->rowCount(); ++r)
        if (w->dbgMain->text(r, 0) == QString::number(id)) return w->dbgMain->setBookmark(r);
    return false;
}

// Runs work with `other` (another workstation's connection) as gConnection, so that the helpers above write
// through it.
inline void onConnection(std::unique_ptr<Connection>& other, const std::function<void()>& work)
{
    std::swap(gConnection, other);
    work();
    std::swap(gConnection, other);
}

// The rows of a "delete all" race (deleteAllRace below).
inline void addDeleteAllRaceRows()
{
    QTest::addColumn<TestDb::Engine>("engine");
    QTest::addColumn<bool>("drawnBefore");   // the other workstation's document has a key drawn before the question
    QTest::newRow("sqlite: new document saved during the question") << TestDb::Engine::SQLite << false;
    QTest::newRow("pg: new document saved during the question") << TestDb::Engine::PostgreSQL << false;
    QTest::newRow("pg: a key drawn before the question, stored during it") << TestDb::Engine::PostgreSQL << true;
}

// "Delete all" while another workstation saves a document during the question for which `during` is true. Two
// documents are written first; with drawnBefore a third one's key is drawn between theirs on the other
// connection, which stores it during the question, else the other connection saves a new document then.
struct DeleteAllRace {
    std::vector<qint64> named;   // the documents there when the question was asked
    qint64 late = 0;             // drawnBefore: the document stored during the question
    qint64 saved = 0;            // otherwise: the document saved during the question
    bool ok = false;             // the other connection opened and the steps ran in the expected order
};

inline DeleteAllRace deleteAllRace(TestDb::Engine engine, bool drawnBefore, const std::function<qint64()>& add,
                                   const std::function<bool(const MsgBox::Shown&)>& during,
                                   const std::function<void()>& deleteAll)
{
    DeleteAllRace r;
    std::unique_ptr<Connection> other = TestDb::secondConnection(engine);
    if (!other) return r;
    r.named.push_back(add());
    if (drawnBefore) onConnection(other, [&] {
        gConnection->BeginTrans();
        r.late = add();
    });
    r.named.push_back(add());
    bool worked = false;
    MsgBox::startRecording([&](const MsgBox::Shown& s) {
        if (!worked && during(s)) {
            worked = true;
            onConnection(other, [&] {
                if (drawnBefore) gConnection->Commit();
                else r.saved = add();
            });
        }
        return s.buttons == MsgBox::YesNo ? MsgBox::IdYes : MsgBox::IdOK;
    });
    deleteAll();
    r.ok = worked && !other->inTransaction() &&
           (drawnBefore ? r.late > r.named.front() && r.late < r.named.back() : r.saved > r.named.back());
    return r;
}

// Texts of the recorded boxes.
inline QStringList boxTexts()
{
    QStringList out;
    for (const MsgBox::Shown& s : MsgBox::recorded()) out << s.text;
    return out;
}

}  // namespace ledger
