/*
 * Seeds the products, delivery man and customers that the sale tests share, and reads stored rows
 * back. countRows counts a query's records. saleLines renders an order's detail lines as
 * comparable text. The bottle must exist before water, whose ContainerID points to it.
 */
#pragma once
// Rows the sale tests share: products with and without a bottle, a bottle, a disabled product, a delivery
// man, an active and a disabled customer.
#include "mDatabase.h"
#include <QDate>

struct SaleFixture {
    qint64 water = 0;      // 12.5, linked to the bottle
    qint64 mineral = 0;    // 8, no bottle
    qint64 bottle = 0;     // a bottle product itself
    qint64 disabled = 0;   // status '0'
    qint64 sender = 0;     // price 5
    qint64 custA = 0;      // active: account 101, "幸福路1号", "5550001"
    qint64 custD = 0;      // disabled: account 102, "幸福路2号", "5550002"
};

// Every product gets the unit 桶, and the price text is parsed into Currency without checking that
// the parse worked. isContainer is the '1' or '0' flag; containerId is the product's bottle, 0 for
// none.
inline qint64 addProduct(const QString& name, const char* price, const QString& isContainer, qint64 containerId,
                         const QString& status = QStringLiteral("1"))
{
    Currency p;
    Currency::parse(QString::fromLatin1(price), &p);
    return ExecuteInsert(Sql("insert into Product(Name,Unit,Price,IsContainer,ContainerID,Status) values (?,?,?,?,?,?)",
                             {name, QStringLiteral("桶"), p.toVariant(), isContainer, containerId, status}));
}

// Name defaults to 张三 and status to '1'. The two seeded customers therefore differ only in
// account, address, phone and status.
inline qint64 addTestCustomer(const QString& address, const QString& phone, qint64 account,
                              const QString& status = QStringLiteral("1"), const QString& name = QStringLiteral("张三"))
{
    return ExecuteInsert(Sql("insert into Customer(Name,Account,Address,Phone,Detail,CustType,Status,UserID,CreateDate,"
                             "StationID) values (?,?,?,?,'',1,?,1,?,1)",
                             {name, account, address, phone, status, QDate(2025, 3, 4)}));
}

inline SaleFixture seedSaleFixture()
{
    SaleFixture f;
    // Inserted first because its ID becomes water's ContainerID.
    f.bottle = addProduct(QStringLiteral("空桶"), "30", QStringLiteral("1"), 0);
    f.water = addProduct(QStringLiteral("纯净水"), "12.5", QStringLiteral("0"), f.bottle);
    f.mineral = addProduct(QStringLiteral("矿泉水"), "8", QStringLiteral("0"), 0);
    f.disabled = addProduct(QStringLiteral("停售水"), "9", QStringLiteral("0"), 0, QStringLiteral("0"));
    f.sender = ExecuteInsert(Sql("insert into Sender(Name,Phone,Price,Status) values (?,?,?,'1')",
                                 {QStringLiteral("老王"), QStringLiteral("139"), Currency::fromInt(5).toVariant()}));
    f.custA = addTestCustomer(QStringLiteral("幸福路1号"), QStringLiteral("5550001"), 101);
    f.custD = addTestCustomer(QStringLiteral("幸福路2号"), QStringLiteral("5550002"), 102, QStringLiteral("0"));
    return f;
}

inline qint64 countRows(const Sql& sql)
{
    RecordSetPtr rs = OpenRecordset(sql);
    // Returns -1 for a failed query, so that it is not mistaken for zero rows.
    return rs ? rs->RecordCount() : -1;
}

// The lines of an order as "product,amount,isContainer,price,money", in stored order.
inline QStringList saleLines(qint64 saleId)
{
    QStringList out;
    RecordSetPtr rs = OpenRecordset(Sql("select * from Sale_Detail where SaleID=?", {saleId}));
    // A single "query failed" entry makes a comparison with an expected list fail visibly, instead
    // of matching an order with no lines.
    if (!rs) return {QStringLiteral("query failed")};
    // IsContainer is trimmed so that padded text still reads as 0 or 1, and amounts go through
    // Currency's text form.
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
        out << QStringLiteral("%1,%2,%3,%4,%5")
                   .arg(rs->toInt("ProductID"))
                   .arg(rs->amount("MyAmount").toString(), rs->text("IsContainer").trimmed(),
                        rs->amount("Price").toString(), rs->amount("MyMoney").toString());
    return out;
}
