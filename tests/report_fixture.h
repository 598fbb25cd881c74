/*
 * Seeds a test database with one more station, two delivery men, two customers and seven orders.
 * It then reads a loaded frmReport back as text: each result row becomes six space-separated
 * fields, and the footer becomes its first six cells. seed must run before open so that the orders
 * exist. open sets the report's type, range, key and station and then loads it.
 */
#pragma once
// Orders for the period-report tests: two years, two customers, two delivery men, two stations, booked and
// open orders, months whose label texts sort differently from the calendar (2025年9月, 2025年12月).
#include "TestDb.h"
#include "core/InputCheck.h"
#include "mDatabase.h"
#include "reports/frmReport.h"
#include <QDate>
#include <QtTest>

Q_DECLARE_METATYPE(TestDb::Engine)

namespace report {

// Row IDs of the customers and delivery men that seed creates, for tests to pick from.
struct Fixture {
    qint64 cust1 = 0, cust2 = 0;      // accounts 101 and 102
    qint64 sender1 = 0, sender2 = 0;  // "张三", "李四"
};

// Parses a Latin-1 literal into Currency. The result of parse is not checked, so a malformed
// literal is not reported here.
inline Currency num(const char* s)
{
    Currency c;
    Currency::parse(QString::fromLatin1(s), &c);
    return c;
}

// date, customer (1/2), sender (1/2), station, amount, money, bottles, money in, bottles in, fee, booked
struct Order {
    QDate date;
    int cust, sender, station;
    const char *amount, *money, *container, *inMoney, *inContainer, *fee;
    bool booked;
};

inline const std::vector<Order>& orders()
{
    // Built once per run. Two orders share 2025-01-05 with different customers, delivery men and
    // stations. 25.25 carries cents. Orders on 2024-12-31 and 2025-01-05 sit on either side of a
    // year boundary.
    static const std::vector<Order> o = {
        {QDate(2024, 12, 31), 1, 1, 1, "2", "25", "2", "25", "2", "1", true},
        {QDate(2025, 1, 5), 1, 2, 2, "3", "37.5", "3", "0", "1", "0", false},
        {QDate(2025, 1, 5), 2, 1, 1, "1", "12.5", "1", "12.5", "0", "2", false},
        {QDate(2025, 9, 10), 2, 2, 1, "4", "50", "4", "50", "4", "0", true},
        {QDate(2025, 12, 1), 1, 1, 2, "5", "62.5", "5", "30", "5", "3", false},
        {QDate(2025, 12, 20), 2, 1, 1, "2", "25.25", "2", "0", "0", "0", true},
        {QDate(2023, 6, 1), 1, 1, 1, "9", "99", "9", "0", "0", "0", true},   // outside the tests' ranges
    };
    return o;
}

inline Fixture seed()
{
    Fixture f;
    // The orders store their station number as written (1 or 2). So this row must become station
    // 2, and station 1 must already exist.
    ExecuteInsert(Sql("insert into Station(Name,Status) values (?,'1')", {QStringLiteral("二站")}));
    f.sender1 = ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'1',0,'1')", {QStringLiteral("张三")}));
    f.sender2 = ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,'2',0,'1')", {QStringLiteral("李四")}));
    for (int i : {1, 2})
        ExecuteInsert(Sql("insert into Customer(Name,Account,Address,Phone,Detail,CustType,Status,UserID,CreateDate,"
                          "StationID) values (?,?,?,?,'',1,'1',1,?,1)",
                          {QStringLiteral("客户%1").arg(i), 100 + i, QStringLiteral("幸福路%1号").arg(i),
                           QStringLiteral("555%1").arg(i), QDate(2024, 1, 1)}));
    // The customer IDs are read back by account rather than taken from the inserts' return values.
    f.cust1 = GetCustomerIDByAccount(QStringLiteral("101"));
    f.cust2 = GetCustomerIDByAccount(QStringLiteral("102"));
    // booked becomes FinishFlag '1' or '0', and cust and sender pick the seeded IDs. Every order
    // has OutAmount 0 and UserID 1, and fee goes into TransferFee.
    for (const Order& o : orders())
        ExecuteInsert(Sql("insert into Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,"
                          "InMoney,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                          "values (?,?,1,?,?,?,0,?,?,?,'',?,?,?)",
                          {o.cust == 1 ? f.cust1 : f.cust2, o.sender == 1 ? f.sender1 : f.sender2,
                           num(o.amount).toVariant(), num(o.money).toVariant(), num(o.container).toVariant(),
                           num(o.inMoney).toVariant(), num(o.inContainer).toVariant(), num(o.fee).toVariant(), o.date,
                           o.booked ? QStringLiteral("1") : QStringLiteral("0"), o.station}));
    return f;
}

// The report's rows as "period money amount owedMoney owedBottles fee", periods of day reports as ISO dates.
inline QStringList rows(const frmReport* w)
{
    QStringList out;
    // Walks a clone, so MoveFirst and MoveNext here act on the clone and not on curRecordSet
    // itself. Without a recordset the list is empty.
    const RecordSetPtr rs = w->curRecordSet ? w->curRecordSet->Clone() : nullptr;
    if (!rs) return out;
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
        const QVariant period = rs->value(QStringLiteral("ReportDate"));
        QString p = period.toString();
        // A day period that is not a date value is parsed from its text. Either way it ends as an
        // ISO date such as 2025-01-05. Month labels such as 2025年12月 stay as the report's text.
        if (!w->isMonthReport()) {
            QDate d = period.toDate();
            if (!d.isValid()) d = ParseInputDate(p);
            p = d.toString(Qt::ISODate);
        }
        QStringList cells{p};
        for (const char* f : {"SumMoney", "SumAmount", "LackMoney", "LackContainer", "TotalFee"})
            cells << rs->amount(QString::fromLatin1(f)).toString();
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

inline QStringList footer(const frmReport* w)
{
    QStringList out;
    // Six cells, the same count as the fields of each line from rows.
    for (int c = 0; c < 6; ++c) out << w->dbgMain->footerText(c);
    return out;
}

// Loads the report as the report command does.
inline void open(frmReport* w, int type, const QDate& start, const QDate& end, int id = 0, int station = 1)
{
    // All five fields are set before Form_Load, which loads the report from them. id defaults to 0
    // and station to 1.
    w->curReportType = type;
    w->curReportStart = start;
    w->curReportEnd = end;
    w->mCurID = id;
    w->curStationID = station;
    w->Form_Load();
}

}  // namespace report
