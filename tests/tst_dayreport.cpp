// The day report (builder, window, date dialog) and the day closing, on both engines.
#include "TestDb.h"
#include "PdfText.h"
#include "core/CommandState.h"
#include "core/Globals.h"
#include "core/InputCheck.h"
#include "core/mDatabase.h"
#include "platform/GridPrinter.h"
#include "platform/MsgBox.h"
#include "reports/DayClosing.h"
#include "reports/DayReport.h"
#include "reports/frmSetTodayReport.h"
#include "reports/frmTodayReport.h"
#include "shell/frmMain.h"
#include <QComboBox>
#include <QTableView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using Engine = TestDb::Engine;
// Registers the engine enum as a metatype, so that QTest::addColumn and QFETCH can carry it in
// data rows.
Q_DECLARE_METATYPE(TestDb::Engine)

namespace {

// Parses decimal text into a Currency. The parse result is not checked, so text that does not
// parse yields whatever parse leaves in the default-constructed value. Every caller here passes
// numeric literals.
Currency num(const QString& s)
{
    Currency c;
    Currency::parse(s, &c);
    return c;
}

// Inserts an active or disabled product (status "1" or "0") with unit 桶 and price 10 and returns
// its ID. isContainer "1" marks a bottle, and a non-zero container links water to the bottle it
// comes in. The reference below counts only Status='1' products.
qint64 addProduct(const QString& name, const char* isContainer, const char* status, qint64 container = 0)
{
    return ExecuteInsert(Sql("insert into Product(name,unit,price,IsContainer,ContainerID,status) values (?,'桶',10,?,?,?)",
                             {name, QString::fromLatin1(isContainer), container, QString::fromLatin1(status)}));
}

// Inserts a delivery man at station 1 with an empty phone and a price of 0. Status "1" makes him
// part of the report's per-sender rows and "0" keeps him out.
qint64 addSender(const QString& name, const char* status)
{
    return ExecuteInsert(Sql("insert into Sender(name,phone,detail,status,price,StationID) values (?,'','',?,0,1)",
                             {name, QString::fromLatin1(status)}));
}

// One Sale_Detail line, with its numbers as decimal text for num(). isContainer "1" marks a bottle
// deposit line, which the report and the closing treat apart from goods.
struct Line {
    qint64 product;
    const char* price;
    const char* amount;
    const char* money;
    const char* isContainer;
};

// The defaults describe an open order (finish "0") at station 1: 2 units due and 2 delivered, 20
// due and 20 paid, no bottles. A sender of 0 is the "no delivery man" case of the fixture.
struct Order {
    QDate date;
    qint64 sender = 0;
    qint64 station = 1;
    const char* totalAmount = "2";
    const char* outAmount = "2";
    const char* totalMoney = "20";
    const char* inMoney = "20";
    const char* totalContainer = "0";
    const char* inContainer = "0";
    const char* finish = "0";
    std::vector<Line> lines;
};

// Inserts the order for customer 1 and user 1, then its lines. The header totals are stored as
// given and are not derived from the lines, so each caller keeps them consistent itself, for
// example 85 = 25 water + 60 deposit.
qint64 addOrder(const Order& o)
{
    const qint64 id = ExecuteInsert(Sql(
        "insert into Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
        "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) values (1,?,1,?,?,?,?,?,?,0,'',?,?,?)",
        {o.sender, num(o.totalAmount).toVariant(), num(o.totalMoney).toVariant(), num(o.totalContainer).toVariant(),
         num(o.outAmount).toVariant(), num(o.inMoney).toVariant(), num(o.inContainer).toVariant(), o.date,
         QString::fromLatin1(o.finish), o.station}));
    for (const Line& l : o.lines)
        ExecuteSQL(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) values (?,?,?,?,?,?)",
                       {id, l.product, num(l.price).toVariant(), num(l.amount).toVariant(), num(l.money).toVariant(),
                        QString::fromLatin1(l.isContainer)}));
    return id;
}

// Inserts a stock document with HandInput '1', zero header totals and PaperID R1 unless given.
// Each line is priced 2.5 and its money is amount × 2.5, so "20.5" stores 51.25. The reference
// adds Direction '0' documents to stock and subtracts Direction '1' ones.
qint64 addStore(const QDate& date, const char* direction, const char* finish, qint64 station,
                std::vector<std::pair<qint64, const char*>> lines, const QString& paper = QStringLiteral("R1"))
{
    const qint64 id = ExecuteInsert(
        Sql("insert into Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,Direction,HandInput,FinishFlag,"
            "StationID) values (?,?,0,0,'',1,?,'1',?,?)",
            {paper, date, QString::fromLatin1(direction), QString::fromLatin1(finish), station}));
    for (const auto& l : lines)
        ExecuteSQL(Sql("insert into Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) values (?,?,2.5,?,?)",
                       {id, l.first, num(QString::fromLatin1(l.second)).toVariant(),
                        (num(QString::fromLatin1(l.second)) * num(QStringLiteral("2.5"))).toVariant()}));
    return id;
}

// Products: a bottle, water linked to it, other water, a disabled product; delivery men: two active, one
// disabled. Orders of day R in every state the report and the closing tell apart, earlier open orders, and
// stock documents before and after R.
struct Fixture {
    // Keeps the IDs the tests need later: three active products, the disabled one, and the three
    // delivery men (s3 disabled).
    qint64 bottle, water, other, disabled, s1, s2, s3;
};

// Products are inserted bottle, water, other, so that is also the ID order in which the report
// lists the three active ones.
Fixture fill(const QDate& R)
{
    Fixture f;
    f.bottle = addProduct(QStringLiteral("空桶"), "1", "1");
    f.water = addProduct(QStringLiteral("纯净水"), "0", "1", f.bottle);
    f.other = addProduct(QStringLiteral("矿泉水"), "0", "1");
    f.disabled = addProduct(QStringLiteral("停用水"), "0", "0");
    f.s1 = addSender(QStringLiteral("张三"), "1");
    f.s2 = addSender(QStringLiteral("李四"), "1");
    f.s3 = addSender(QStringLiteral("王五"), "0");
    // Line templates: water 2 × 12.5 = 25, a deposit of 2 bottles × 30 = 60 flagged as container,
    // and other water 1 × 7.35.
    const Line water{f.water, "12.5", "2", "25", "0"};
    const Line deposit{f.bottle, "30", "2", "60", "1"};
    const Line other{f.other, "7.35", "1", "7.35", "0"};
    // Paid and all bottles back.
    Order o;
    // TotalContainer equals InContainer and TotalMoney equals InMoney, so this order is delivered
    // and settled: the closing books it.
    o.date = R; o.sender = f.s1; o.totalMoney = "85"; o.inMoney = "85"; o.totalContainer = "2"; o.inContainer = "2";
    o.lines = {water, deposit};
    addOrder(o);
    // Owing money.
    o = Order(); o.date = R; o.sender = f.s1; o.totalAmount = "1"; o.outAmount = "1"; o.totalMoney = "7.35";
    o.inMoney = "0"; o.lines = {other};
    addOrder(o);
    // Owing bottles.
    o = Order(); o.date = R; o.sender = f.s2; o.totalMoney = "85"; o.inMoney = "85"; o.totalContainer = "2";
    o.inContainer = "1"; o.lines = {water, deposit};
    addOrder(o);
    // Delivered in part.
    o = Order(); o.date = R; o.sender = f.s2; o.outAmount = "1"; o.inMoney = "10"; o.lines = {water};
    addOrder(o);
    // No delivery man, owing money and bottles.
    o = Order(); o.date = R; o.totalMoney = "85"; o.inMoney = "40.5"; o.totalContainer = "2"; o.lines = {water, deposit};
    addOrder(o);
    // Another station.
    o = Order(); o.date = R; o.sender = f.s1; o.station = 2; o.totalMoney = "25"; o.inMoney = "25"; o.lines = {water};
    addOrder(o);
    // Booked already, and by the disabled delivery man.
    o = Order(); o.date = R; o.sender = f.s3; o.finish = "1"; o.totalMoney = "25"; o.inMoney = "25"; o.lines = {water};
    addOrder(o);
    // Earlier: delivered and open (settled; owing bottles), undelivered, paid more than due.
    o = Order(); o.date = R.addDays(-3); o.sender = f.s1; o.totalMoney = "25"; o.inMoney = "25"; o.lines = {water};
    addOrder(o);
    // Earlier and owing two bottles, so it stays open and keeps its water and deposit pending in
    // stock.
    o = Order(); o.date = R.addDays(-3); o.sender = f.s2; o.totalMoney = "85"; o.inMoney = "85";
    o.totalContainer = "2"; o.lines = {water, deposit};
    addOrder(o);
    // Nothing delivered: the closing warns about it and drops it with its line.
    o = Order(); o.date = R.addDays(-2); o.outAmount = "0"; o.inMoney = "0"; o.lines = {water};
    addOrder(o);
    // Paid 30 of 25, so TotalMoney-InMoney is -5. That is not zero, so the closing does not book
    // it, and not positive, so it is not counted as owing money.
    o = Order(); o.date = R.addDays(-1); o.totalMoney = "25"; o.inMoney = "30"; o.lines = {water};
    addOrder(o);
    // After R: settled, outside a cut-off of R.
    o = Order(); o.date = R.addDays(1); o.totalMoney = "25"; o.inMoney = "25"; o.lines = {water};
    addOrder(o);
    // Stock: receipts and issues before R, on R, after R, at another station.
    addStore(R.addDays(-10), "0", "1", 1, {{f.water, "100"}, {f.bottle, "50"}, {f.other, "20.5"}});
    addStore(R.addDays(-1), "1", "0", 1, {{f.water, "3"}});
    addStore(R, "0", "0", 1, {{f.other, "4"}, {f.disabled, "9"}});
    addStore(R.addDays(1), "0", "0", 1, {{f.water, "1000"}});
    addStore(R, "0", "0", 2, {{f.water, "7"}});
    return f;
}

// ---- The report as the statements one by one would build it, for comparison ------------------------------

QVariant Sum(const Sql& sql, const QString& field, bool nullAsZero)
{
    // Returns the named sum of the first row. A failed query, no row, or a NULL sum (SUM over no
    // rows) gives a zero Currency when nullAsZero is set and an invalid QVariant otherwise. The
    // headings use the latter, so a day without sales leaves them empty.
    RecordSetPtr rs = OpenRecordset(sql);
    if (!rs || rs->isEOF() || rs->isNull(field)) return nullAsZero ? Currency().toVariant() : QVariant();
    return rs->amount(field).toVariant();
}

struct ListItem {
    qint64 id;
    QString name;
};

// Returns ID and name of every row of the statement, in the statement's order.
std::vector<ListItem> List(const char* sql)
{
    std::vector<ListItem> out;
    RecordSetPtr rs = OpenRecordset(Sql(sql));
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext())
        out.push_back({rs->toInt(QStringLiteral("ID")), rs->text(QStringLiteral("name"))});
    return out;
}

// Reads the TotalRows column of the first row of a count statement.
qint64 CountOf(const char* sql)
{
    RecordSetPtr rs = OpenRecordset(Sql(sql));
    return rs->toInt(QStringLiteral("TotalRows"));
}

// Builds the expected day report one statement at a time for day R and station S. With P active
// products, C containers and E active delivery men the table has max(2P+C+2E+10, 25)+1 rows. For
// the fixture, P=3, C=1, E=2 gives 21, raised to 25, so 26 rows.
DayReportTable Reference(const QDate& R, qint64 S)
{
    DayReportTable t;
    const qint64 P = CountOf("SELECT Count(*) as TotalRows from Product WHERE Status='1' ");
    const qint64 C = CountOf("SELECT Count(*) as TotalRows from Product where IsContainer<>'0' and Status='1'");
    const qint64 E = CountOf("SELECT Count(*) as TotalRows from Sender WHERE Status='1'");
    // The bound uses containers counted with IsContainer<>'0', while the bottle rows below list
    // IsContainer='1'. Both match the same products in these tests.
    qint64 N = 2 * P + C + 2 * E + 10;
    if (N < 25) N = 25;
    t.rows.assign(size_t(N + 1), DayReportRow{});
    const auto products = List("select * from Product where Status='1' order by ID");
    const auto senders = List("select * from Sender where Status='1' order by ID");
    const auto bottles = List("select * from Product where IsContainer='1' and Status='1' order by ID");
    // Day totals over fully delivered orders of day R at station S, with no FinishFlag condition,
    // so booked orders count too.
    const Sql totals("SELECT sum(TotalMoney) as TodayMoney,sum(TotalAmount) as TodayAmount,sum(InMoney) as "
                     "TodayInMoney,sum(TotalContainer-InContainer) as TodayLackContainer,sum(TotalMoney-InMoney) as "
                     "TodayLackMoney from Sale where TotalAmount-OutAmount=0 AND CreateDate=? AND StationID=?",
                     {R, S});
    // Fills one item row from a statement whose placeholders are, in order, the date, the product
    // or sender ID and the station.
    auto item = [&](int row, const QString& label, const char* sql, qint64 id) {
        const Sql q(sql, {R, id, S});
        t.rows[size_t(row)] = {label, Sum(q, QStringLiteral("ProductAmount"), true),
                               Sum(q, QStringLiteral("ProductMoney"), true)};
    };
    // The first item of a list carries "其  中：" after the given blanks; each later one gets eight
    // more blanks instead. With 9 blanks the second label starts after 17 spaces.
    auto label = [](const QString& name, bool first, int blanks) {
        return (first ? QString(blanks, QLatin1Char(' ')) + QStringLiteral("其  中：")
                      : QString(blanks + 8, QLatin1Char(' '))) + name;
    };
    // Layout: row 0 is sales, then P products, a blank row, owed money at P+2, then E senders, a
    // blank row, owed bottles at P+E+4, then E senders and B bottles, cash at P+2E+B+6 and stock
    // at P+2E+B+8, followed by P product rows. The last written row is therefore 2P+2E+B+8.
    int r = 0;
    t.rows[0] = {QStringLiteral("今日销售总额："), Sum(totals, QStringLiteral("TodayAmount"), false),
                 Sum(totals, QStringLiteral("TodayMoney"), false)};
    for (size_t i = 0; i < products.size(); ++i)
        item(++r, label(products[i].name, i == 0, 9),
             "select Sum(MyAmount) as ProductAmount,sum(MyMoney) as ProductMoney  from Sale,sale_detail where "
             "Sale.ID=Sale_Detail.SaleID and Sale.TotalAmount-Sale.OutAmount=0 and Sale.CreateDate=? and "
             "Sale_Detail.ProductID=? AND Sale.StationID=?",
             products[i].id);
    r += 2;
    t.rows[size_t(r)] = {QStringLiteral("今日欠款总额："), QVariant(), Sum(totals, QStringLiteral("TodayLackMoney"), false)};
    // Per sender: goods lines (IsContainer '0') of delivered orders that still owe money. The row
    // shows line quantities and line money, not the amount owed.
    for (size_t i = 0; i < senders.size(); ++i)
        item(++r, label(senders[i].name, i == 0, 9),
             "select Sum(MyAmount) as ProductAmount,sum(MyMoney) as ProductMoney  from Sale,sale_detail where "
             "Sale_Detail.IsContainer='0' and Sale.ID=Sale_Detail.SaleID and (Sale.TotalAmount-Sale.OutAmount=0) and "
             "(Sale.TotalMoney-Sale.InMoney)>0 and Sale.CreateDate=? and Sale.SenderID=?  AND Sale.StationID=?",
             senders[i].id);
    r += 2;
    t.rows[size_t(r)] = {QStringLiteral("今日欠瓶总额："), Sum(totals, QStringLiteral("TodayLackContainer"), false),
                         QVariant()};
    // Per sender, then per bottle: deposit lines of delivered orders that still owe bottles.
    for (size_t i = 0; i < senders.size(); ++i)
        item(++r, label(senders[i].name, i == 0, 9),
             "select Sum(MyAmount) as ProductAmount,sum(MyMoney) as ProductMoney  from Sale,sale_detail  where "
             "Sale.ID=Sale_Detail.SaleID and (Sale.TotalContainer-Sale.InContainer>0) and "
             "(Sale.TotalAmount-Sale.OutAmount=0) and Sale.CreateDate=? and Sale_Detail.IsContainer='1' and "
             "Sale.SenderID=? AND Sale.StationID=?",
             senders[i].id);
    for (size_t i = 0; i < bottles.size(); ++i)
        item(++r, label(bottles[i].name, i == 0, 9),
             "select Sum(MyAmount) as ProductAmount,sum(MyMoney) as ProductMoney  from Sale,sale_detail where "
             "Sale.ID=Sale_Detail.SaleID and (Sale.TotalContainer-Sale.InContainer>0) and "
             "(Sale.TotalAmount-Sale.OutAmount=0) and Sale.CreateDate=? and  Sale_Detail.IsContainer='1' and "
             "Sale_Detail.ProductID=?  AND Sale.StationID=?",
             bottles[i].id);
    r += 2;
    t.rows[size_t(r)] = {QStringLiteral("今日现金收入总额："), QVariant(), Sum(totals, QStringLiteral("TodayInMoney"), false)};
    r += 2;
    const int stock = r;
    t.rows[size_t(r)] = {QStringLiteral("今日库存余额："), QVariant(), QVariant()};
    // The quantity total starts as an invalid QVariant and becomes a number only once a product
    // row is added. With no active products the stock heading keeps an empty quantity but a money
    // total of 0.
    QVariant amountTotal;
    Currency moneyTotal;
    for (size_t i = 0; i < products.size(); ++i) {
        const qint64 id = products[i].id;
        auto sums = [&](const char* sql, Currency* amount, Currency* money) {
            // The stock statements bind the product ID first, then the date and station, matching
            // the order of their placeholders.
            const Sql q(sql, {id, R, S});
            *amount = Currency::fromVariant(Sum(q, QStringLiteral("ProductAmount"), true));
            *money = Currency::fromVariant(Sum(q, QStringLiteral("ProductMoney"), true));
        };
        Currency ia, im, oa, om, pa, pm;
        sums("Select Sum(Store_Detail.MyAmount) as ProductAmount, Sum(Store_Detail.MyMoney) as ProductMoney from "
             "Store,Store_Detail where Store.ID=Store_Detail.StoreID and Store.Direction='0' and "
             "Store_Detail.ProductID=? and Store.CreateDate<=? AND Store.StationID=?",
             &ia, &im);
        sums("Select Sum(Store_Detail.MyAmount) as ProductAmount, Sum(Store_Detail.MyMoney) as ProductMoney from "
             "Store,Store_Detail where Store.ID=Store_Detail.StoreID  and Store.Direction='1' and "
             "Store_Detail.ProductID=?  and Store.CreateDate<=? AND Store.StationID=?",
             &oa, &om);
        // Pending sales are delivered, unbooked orders up to R. Goods lines always count; deposit
        // lines count only while the order still owes bottles.
        sums("select sum(Sale_detail.MyAmount) as ProductAmount ,sum(Sale_detail.MyMoney) as ProductMoney from "
             "Sale,Sale_Detail where Sale_detail.SaleID=sale.id and (Sale.TotalAmount-Sale.OutAmount=0) and "
             "Sale.FinishFlag='0' and Sale_Detail.ProductID=? and ((Sale_Detail.IsContainer='0') or "
             "(Sale_Detail.IsContainer='1' and (Sale.TotalContainer-Sale.InContainer>0))) and Sale.CreateDate <=?  "
             "AND Sale.StationID=?",
             &pa, &pm);
        // Stock = receipts − issues − pending. For water at station 1 on R: 100 − 3 − 12 (six
        // delivered open orders of 2 each) = 85.
        const Currency a = ia - oa - pa, m = im - om - pm;
        t.rows[size_t(++r)] = {label(products[i].name, i == 0, 10), a.toVariant(), m.toVariant()};
        amountTotal = (Currency::fromVariant(amountTotal) + a).toVariant();
        moneyTotal += m;
    }
    // The stock heading gets the column totals only after all product rows are summed.
    t.rows[size_t(stock)][1] = amountTotal;
    t.rows[size_t(stock)][2] = moneyTotal.toVariant();
    return t;
}

// Turns a cell into comparable text. Invalid or NULL becomes "<empty>", so an empty heading and a
// zero never compare equal. Number columns go through Currency, so the engines' numeric forms
// compare alike.
QString Cell(const QVariant& v, int col)
{
    if (!v.isValid() || v.isNull()) return QStringLiteral("<empty>");
    return col == 0 ? v.toString() : Currency::fromVariant(v).toString();
}

// Compares row count and then all three columns cell by cell, naming row, column and both values
// on a mismatch.
void CompareTables(const DayReportTable& got, const DayReportTable& want)
{
    QCOMPARE(got.rows.size(), want.rows.size());
    for (size_t r = 0; r < got.rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            QVERIFY2(Cell(got.rows[r][size_t(c)], c) == Cell(want.rows[r][size_t(c)], c),
                     qPrintable(QStringLiteral("row %1 col %2: %3 / %4")
                                    .arg(r).arg(c)
                                    .arg(Cell(got.rows[r][size_t(c)], c), Cell(want.rows[r][size_t(c)], c))));
}

// ---- The closing as the statements one by one would run it, and a dump of what it changes --------------

void ReferenceClosing(const QDate& D)
{
    // The whole reference closing runs in one transaction on the current connection.
    QVERIFY(gConnection->BeginTrans());
    // Lines of the undelivered open orders up to D are deleted first, while their sale IDs can
    // still be selected; the orders themselves go next.
    RecordSetPtr drop = OpenRecordset(Sql("select * from Sale where FinishFlag='0' and (TotalAmount-OutAmount)>0 "
                                          "And CreateDate<=?", {D}));
    for (drop->MoveFirst(); !drop->isEOF(); drop->MoveNext())
        QVERIFY(ExecuteSQL(Sql("delete from Sale_detail where SaleID=?", {drop->toInt(QStringLiteral("ID"))})));
    QVERIFY(ExecuteSQL(Sql("delete from Sale where FinishFlag='0' and (TotalAmount-OutAmount)>0 And CreateDate<=?", {D})));
    // Only open orders up to D with neither money nor bottles outstanding are booked, in ID order.
    RecordSetPtr rs = OpenRecordset(Sql("select * from Sale where FinishFlag='0' and (TotalMoney-InMoney)=0 and "
                                        "(TotalContainer-InContainer)=0  And CreateDate<=? order by ID", {D}));
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
        const qint64 sale = rs->toInt(QStringLiteral("ID"));
        // Each booked order gets an issue document (Direction '1', HandInput '0', already booked)
        // whose PaperID is the sale ID. It carries the sale's date, totals and station and the
        // current user.
        const qint64 store = ExecuteInsert(Sql(
            "INSERT INTO Store(PaperID,CreateDate,TotalAmount,TotalMoney,Detail,UserID,HandInput,Direction,FinishFlag,"
            "StationID) Values (?,?,?,?,?,?,'0','1','1',?)",
            {QString::number(sale), rs->value(QStringLiteral("CreateDate")), rs->amount(QStringLiteral("TotalAmount")).toVariant(),
             rs->amount(QStringLiteral("TotalMoney")).toVariant(), QStringLiteral("根据销售单自动生成"), qint64(gCurrentUserID),
             rs->toInt(QStringLiteral("StationID"))}));
        QVERIFY(store > 0);
        RecordSetPtr lines = OpenRecordset(Sql("Select * from Sale_Detail where SaleID=?", {sale}));
        for (lines->MoveFirst(); !lines->isEOF(); lines->MoveNext()) {
            // Deposit lines are not copied, so only goods leave stock.
            if (lines->text(QStringLiteral("IsContainer")) == QLatin1String("1")) continue;
            QVERIFY(ExecuteSQL(Sql("insert into Store_Detail(StoreID,ProductID,Price,MyAmount,MyMoney) values (?,?,?,?,?)",
                                   {store, lines->toInt(QStringLiteral("ProductID")),
                                    lines->amount(QStringLiteral("Price")).toVariant(),
                                    lines->amount(QStringLiteral("MyAmount")).toVariant(),
                                    lines->amount(QStringLiteral("MyMoney")).toVariant()})));
        }
        QVERIFY(ExecuteSQL(Sql("update Sale set FinishFlag='1' where ID=?", {sale})));
    }
    // All stock documents are marked booked, with no date or station condition.
    QVERIFY(ExecuteSQL(Sql("update Store set FinishFlag='1'")));
    QVERIFY(gConnection->Commit() == Connection::CommitOutcome::Committed);
}

// Renders every row as cells joined by '|', so results from both engines compare as text. NULL is
// "null" and a date is in ISO form. A number without a hyphen goes through Currency. Anything else
// keeps its first ten characters, trimmed. A failed query yields a single "<failed>".
QStringList Rows(const char* sql)
{
    QStringList out;
    RecordSetPtr rs = OpenRecordset(Sql(sql));
    if (!rs) return {QStringLiteral("<failed>")};
    for (rs->MoveFirst(); !rs->isEOF(); rs->MoveNext()) {
        QStringList cells;
        for (int c = 0; c < rs->fieldCount(); ++c) {
            const QVariant v = rs->value(c);
            bool number = false;
            const Currency n = Currency::fromVariant(v, &number);
            cells << (v.isNull() ? QStringLiteral("null")
                      : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                      : number && !v.toString().contains(QLatin1Char('-')) ? n.toString()
                      : v.toString().left(10).trimmed());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Everything the closing may change, keys of the documents replaced by their PaperID.
QStringList Dump()
{
    // The Store ID is never selected and detail lines are keyed by their document's PaperID, so
    // databases that number their documents differently can still dump alike.
    return Rows("select ID, FinishFlag from Sale order by ID") +
           Rows("select SaleID, ProductID, MyAmount, IsContainer from Sale_Detail order by SaleID, ProductID") +
           Rows("select PaperID, CreateDate, TotalAmount, TotalMoney, Detail, UserID, HandInput, Direction, FinishFlag, "
                "StationID from Store order by ID") +
           Rows("select Store.PaperID, Store_Detail.ProductID, Store_Detail.Price, Store_Detail.MyAmount, "
                "Store_Detail.MyMoney from Store, Store_Detail where Store.ID=Store_Detail.StoreID "
                "order by Store.ID, Store_Detail.ProductID");
}

// Answers the closing's boxes: the input box with `typed` (null: Cancel), each question with Yes except
// the one whose title and text start match `refuse`.
struct ClosingAnswers {
    // A null string cancels the input box, while an empty but non-null string is typed as such.
    QString typed;
    QString refuse;   // "title:text start"; empty: Yes to all
    // Cleared when the success box ("成功进行…") appears while the connection is still inside a
    // transaction.
    bool successOutsideTransaction = true;
};

// Installs both answerers capturing a, so a must outlive the closing it answers. Any modal dialog
// other than the input box is rejected. A refusal matches on "title:text" prefix, so "结帐:" refuses
// every box titled 结帐.
void Answer(ClosingAnswers* a)
{
    Modal::setHandler([a](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        if (!input) return int(QDialog::Rejected);
        if (a->typed.isNull()) return int(QDialog::Rejected);
        input->setTextValue(a->typed);
        return int(QDialog::Accepted);
    });
    MsgBox::startRecording([a](const MsgBox::Shown& s) {
        if (s.text.startsWith(QLatin1String("成功进行")) && gConnection->inTransaction())
            a->successOutsideTransaction = false;
        if (!a->refuse.isEmpty() && (s.title + QLatin1Char(':') + s.text).startsWith(a->refuse)) return MsgBox::IdNo;
        return s.buttons == MsgBox::YesNo ? MsgBox::IdYes : MsgBox::IdOK;
    });
}

// The titles of all boxes recorded so far, in the order they were shown.
QStringList Titles()
{
    QStringList t;
    for (const MsgBox::Shown& s : MsgBox::recorded()) t << s.title;
    return t;
}

}  // namespace

class tst_DayReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportMatchesStatementByStatement_data();
    void reportMatchesStatementByStatement();
    void sizesAndLabels_data();
    void sizesAndLabels();
    void failedQueryLeavesTableEmpty();
    void closingMatchesStatementByStatement_data();
    void closingMatchesStatementByStatement();
    void closingFlow_data();
    void closingFlow();
    void closingSeesAnotherWorkstation();
    void closingBesideLiveSaves();
    void closingDropsWhatItWarnedAbout_data();
    void closingDropsWhatItWarnedAbout();
    void closingNeedsItsRight();
    void windowAndDialog();
    void printsWithItsHeaders();
    void commandsReachIt();
};

void tst_DayReport::init()
{
    // Recording is stopped here, so a test that checks boxes starts recording itself. User 1 is
    // the UserID the closing writes into its documents.
    ResetCommandState();
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    SetDayClosingStepHook(nullptr);
    gCurrentUserID = 1;
}

void tst_DayReport::cleanup()
{
    Modal::setHandler(nullptr);
    MsgBox::stopRecording();
    SetDayClosingStepHook(nullptr);
    // The printer probe is reset as well, since the print test replaces it.
    GridPrinter::setPrinterProbe(nullptr);
}

static void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite") << Engine::SQLite;
    QTest::newRow("pg") << Engine::PostgreSQL;
}

void tst_DayReport::reportMatchesStatementByStatement_data() { addEngines(); }

// Compares the builder with the reference for R, an earlier day and a later day without sales, at
// both stations.
void tst_DayReport::reportMatchesStatementByStatement()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const QDate R(2026, 3, 5);
    fill(R);
    for (const QDate& day : {R, R.addDays(-3), R.addDays(7)}) {
        for (qint64 station : {1, 2}) {
            DayReportTable got;
            QVERIFY(BuildDayReport(day, station, &got));
            CompareTables(got, Reference(day, station));
        }
    }
    // A few cells by hand, so that the reference itself is checked: day R, station 1.
    DayReportTable t;
    QVERIFY(BuildDayReport(R, 1, &t));
    // Delivered sales of R at station 1: paid (85), owing money (7.35), owing bottles (85), no delivery man (85),
    // booked (25); the part delivery counts nowhere.
    QCOMPARE(Cell(t.rows[0][2], 2), QStringLiteral("287.35"));
    QCOMPARE(Cell(t.rows[0][1], 1), QStringLiteral("9"));
    // The first product row: nine blanks and the "其  中：" prefix before the first active product,
    // the bottle.
    QCOMPARE(t.rows[1][0].toString(), QStringLiteral("         其  中：空桶"));
    QCOMPARE(t.rows[2][0].toString(), QString(17, QLatin1Char(' ')) + QStringLiteral("纯净水"));
    // Receipts 100 of water, issues 3 before R, pending deliveries up to R: 2 + 2 + 2 (paid, owing bottles,
    // no delivery man) + 2 + 2 (earlier, open; the one paid more than due) + 2; the booked order is no longer pending.
    const int stock = 3 + 2 + 2 + 2 + 2 + 1 + 2 + 2;   // P=3, E=2, B=1: row 2P+2E+B+8 - P
    QCOMPARE(t.rows[size_t(stock)][0].toString(), QStringLiteral("今日库存余额："));
}

// Row counts follow max(2P+C+2E+10, 25)+1: with nothing active 25+1 = 26, and 40+2+10+10 = 62, so
// 63 rows for twenty products. The last written row is 2P+2E+B+8, which is 8 when nothing is
// active.
void tst_DayReport::sizesAndLabels_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("bottles");
    QTest::addColumn<int>("senders");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lastWritten");
    QTest::newRow("nothing active") << 0 << 0 << 0 << 26 << 8;
    QTest::newRow("three products, two delivery men") << 3 << 1 << 2 << 26 << 6 + 4 + 1 + 8;
    QTest::newRow("twenty products, five delivery men") << 20 << 2 << 5 << 63 << 60;
}

void tst_DayReport::sizesAndLabels()
{
    QFETCH(int, products);
    QFETCH(int, bottles);
    QFETCH(int, senders);
    QFETCH(int, rows);
    QFETCH(int, lastWritten);
    DORVEX_USE_DB(Engine::SQLite);
    // The first `bottles` products are containers; all of them are active.
    for (int i = 0; i < products; ++i)
        addProduct(QStringLiteral("产品%1").arg(i), i < bottles ? "1" : "0", "1");
    for (int i = 0; i < senders; ++i) addSender(QStringLiteral("送水工%1").arg(i), "1");
    DayReportTable t;
    QVERIFY(BuildDayReport(QDate(2026, 3, 5), 1, &t));
    QCOMPARE(int(t.rows.size()), rows);
    int last = 0;
    // The last row whose label cell is valid is the last row the builder wrote.
    for (int r = 0; r < rows; ++r)
        if (t.rows[size_t(r)][0].isValid()) last = r;
    QCOMPARE(last, lastWritten);
    // A day without sales: headings empty, items 0.
    QVERIFY(!t.rows[0][1].isValid() && !t.rows[0][2].isValid());
    if (products > 0) QCOMPARE(Cell(t.rows[1][1], 1), QStringLiteral("0"));
    if (products == 0) {
        // With nothing active the five headings sit at rows 0, 2, 4, 6 and 8: sales, money,
        // bottles, cash and stock.
        for (int r : {0, 2, 4, 6, 8}) QVERIFY2(!t.rows[size_t(r)][0].toString().isEmpty(), qPrintable(QString::number(r)));
        QVERIFY(!t.rows[8][1].isValid());                      // no products: the quantity total stays empty
        QCOMPARE(Cell(t.rows[8][2], 2), QStringLiteral("0"));  // and the money total is 0
    }
    if (products == 20) {
        // Stock labels: ten blanks before 其 for the first, eighteen for the rest.
        const int stock = 2 * 20 + 2 * 5 + 2 + 8 - 20;
        QCOMPARE(t.rows[size_t(stock + 1)][0].toString(), QString(10, QLatin1Char(' ')) + QStringLiteral("其  中：产品0"));
        QCOMPARE(t.rows[size_t(stock + 2)][0].toString(), QString(18, QLatin1Char(' ')) + QStringLiteral("产品1"));
        // The bottle list starts its prefix again right after the delivery men.
        const int firstBottle = 20 + 2 * 5 + 5;
        QCOMPARE(t.rows[size_t(firstBottle)][0].toString(), QString(9, QLatin1Char(' ')) + QStringLiteral("其  中：产品0"));
    }
}

// Renaming Store_Detail makes the stock statements fail. The builder then returns false, empties
// the table it was given (pre-sized to 3 rows to show this) and shows one system error box.
void tst_DayReport::failedQueryLeavesTableEmpty()
{
    DORVEX_USE_DB(Engine::SQLite);
    fill(QDate(2026, 3, 5));
    QVERIFY(ExecuteSQL(Sql("ALTER TABLE Store_Detail RENAME TO Store_Detail_gone")));
    MsgBox::startRecording();
    DayReportTable t;
    t.rows.resize(3);
    QVERIFY(!BuildDayReport(QDate(2026, 3, 5), 1, &t));
    QVERIFY(t.rows.empty());
    QCOMPARE(Titles(), QStringList{QStringLiteral("系统错误")});
}

void tst_DayReport::closingMatchesStatementByStatement_data() { addEngines(); }

void tst_DayReport::closingMatchesStatementByStatement()
{
    QFETCH(Engine, engine);
    DORVEX_USE_DB(engine);
    const QDate R(2026, 3, 5);
    // The reference closing runs on a copy: the same fixture in a database of its own.
    std::unique_ptr<Connection> copy = TestDb::create(engine);
    QVERIFY(copy);
    std::swap(gConnection, copy);
    fill(R);
    ReferenceClosing(R);
    const QStringList expected = Dump();
    std::swap(gConnection, copy);

    fill(R);
    // The date is typed in the input box's month-day-year form, and an empty refusal answers Yes
    // to every question.
    ClosingAnswers a{DateToMdyText(R), QString()};
    Answer(&a);
    QCOMPARE(RunDayClosing(), 3);   // settled: the paid order of R, the one at station 2, the earlier open one
    QCOMPARE(Dump(), expected);
    QVERIFY(a.successOutsideTransaction);
    const MsgBox::Shown last = MsgBox::recorded().back();
    QCOMPARE(last.text, QStringLiteral("成功进行3 张有效单据入帐！"));
    QCOMPARE(last.title, QStringLiteral("提示"));
    QCOMPARE(last.icon, MsgBox::Information);
    // The three warnings, each counted: undelivered (the part delivery, the earlier undelivered one), owing
    // money (owing money, no delivery man, the part delivery, the undelivered one), owing bottles.
    QStringList texts;
    for (const MsgBox::Shown& s : MsgBox::recorded()) texts << s.text;
    QVERIFY(texts.contains(QStringLiteral("系统发现有2张未出库或未完全出库的单据，如果确认要结帐，这些单据将被删除。继续吗？")));
    QVERIFY(texts.contains(QStringLiteral("系统发现有4张欠费的单据，这些单据将不会被结转入库，继续吗？")));
    QVERIFY(texts.contains(QStringLiteral("系统发现有3张欠瓶的单据，这些单据将不会被结转入库，继续吗？")));
}

void tst_DayReport::closingFlow_data()
{
    // Each row sets what is typed, which box is refused, the closing step at which Store_Detail
    // disappears, the box titles expected in order, and whether the dump changes.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<int>("failAtStep");   // 0: none
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("changes");
    const QString R = QStringLiteral("03-05-2026");
    const QStringList warnings{QStringLiteral("继续"), QStringLiteral("继续"), QStringLiteral("继续")};
    // Cancel and an empty entry both end the closing before any box is shown.
    QTest::newRow("cancel") << QString() << QString() << 0 << QStringList() << false;
    QTest::newRow("empty") << QString("") << QString() << 0 << QStringList() << false;
    QTest::newRow("not a date") << QString("13-45-2026") << QString() << 0 << QStringList{QStringLiteral("错误")} << false;
    QTest::newRow("no to the first question") << R << QString("结帐:") << 0 << QStringList{QStringLiteral("结帐")} << false;
    QTest::newRow("no to the first warning") << R << QString("继续:系统发现有2张未出库") << 0
                                             << QStringList{QStringLiteral("结帐"), QStringLiteral("继续")} << false;
    QTest::newRow("no to the third warning") << R << QString("继续:系统发现有3张欠瓶") << 0
                                             << QStringList{QStringLiteral("结帐")} + warnings << false;
    QTest::newRow("no to the last question") << R << QString("确认:") << 0
                                             << QStringList{QStringLiteral("结帐")} + warnings + QStringList{QStringLiteral("确认")}
                                             << false;
    // Failing at step 3 after every Yes shows a system error, and nothing is left changed.
    QTest::newRow("failure half-way") << R << QString() << 3
                                      << QStringList{QStringLiteral("结帐")} + warnings +
                                             QStringList{QStringLiteral("确认"), QStringLiteral("系统错误")}
                                      << false;
    QTest::newRow("yes") << R << QString() << 0
                         << QStringList{QStringLiteral("结帐")} + warnings +
                                QStringList{QStringLiteral("确认"), QStringLiteral("提示")}
                         << true;
}

// Whatever the path, the closing must leave no transaction open, and the database changes only on
// the full Yes path.
void tst_DayReport::closingFlow()
{
    QFETCH(QString, typed);
    QFETCH(QString, refuse);
    QFETCH(int, failAtStep);
    QFETCH(QStringList, titles);
    QFETCH(bool, changes);
    DORVEX_USE_DB(Engine::SQLite);
    fill(QDate(2026, 3, 5));
    const QStringList before = Dump();
    if (failAtStep)
        SetDayClosingStepHook([failAtStep](int step) {
            // The rename runs on the closing's own connection when the hook reports the given
            // step, so that step's statements on Store_Detail fail.
            if (step == failAtStep) gConnection->execute(Sql("ALTER TABLE Store_Detail RENAME TO Store_Detail_gone"), nullptr);
        });
    ClosingAnswers a{typed, refuse};
    Answer(&a);
    RunDayClosing();
    QCOMPARE(Titles(), titles);
    QVERIFY(!gConnection->inTransaction());
    QCOMPARE(Dump() != before, changes);
    if (titles.contains(QStringLiteral("错误")))
        QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("数据输入格式不正确， 13-45-2026 不是有效的日期！"));
    QVERIFY(a.successOutsideTransaction);
}

void tst_DayReport::closingSeesAnotherWorkstation()
{
    // Needs PostgreSQL, since the test runs a second connection alongside the closing's
    // transaction.
    DORVEX_USE_DB(Engine::PostgreSQL);
    const QDate R(2026, 3, 5);
    fill(R);
    std::unique_ptr<Connection> other = TestDb::secondConnection(Engine::PostgreSQL);
    QVERIFY(other);
    // While the closing runs, another workstation types a stock document: the closing's lines still go to
    // its own documents only.
    SetDayClosingStepHook([&](int step) {
        if (step == 2) {
            QString e;
            QVERIFY2(other->execute(Sql("insert into Store(PaperID,CreateDate,Direction,HandInput,FinishFlag,StationID) "
                                        "values ('9',?,'1','1','0',1)", {R}), &e), qPrintable(e));
        }
    });
    ClosingAnswers a{DateToMdyText(R), QString()};
    Answer(&a);
    QCOMPARE(RunDayClosing(), 3);
    QCOMPARE(Rows("select count(*) from Store_Detail, Store where Store.ID=Store_Detail.StoreID and Store.HandInput='1' "
                  "and Store.PaperID='9'"),
             QStringList{QStringLiteral("0")});
    QCOMPARE(Rows("select count(*) from Store where HandInput='0'"), QStringList{QStringLiteral("3")});
    QCOMPARE(Rows("select count(*) from Store_Detail, Store where Store.ID=Store_Detail.StoreID and Store.HandInput='0'"),
             QStringList{QStringLiteral("3")});

    // A closing elsewhere meanwhile cannot take the same orders: this closing holds them until it ends (the
    // other's booking of order 1 waits for its lock limit and fails), so each is booked once.
    TestDb::use(Engine::PostgreSQL);
    fill(R);
    other = TestDb::secondConnection(Engine::PostgreSQL);
    QString e;
    // With a 500 ms lock timeout the other connection's update fails instead of waiting until the
    // closing ends.
    QVERIFY2(other->execute(Sql("SET lock_timeout = '500ms'"), &e), qPrintable(e));
    QString otherBooking;
    SetDayClosingStepHook([&](int step) {
        // By step 3 the closing holds order 1, the paid and settled order of R, so the other
        // connection's booking of it reports a lock error.
        if (step == 3) {
            QString error;
            otherBooking = other->execute(Sql("update Sale set FinishFlag='1' where ID=1"), &error)
                               ? QStringLiteral("booked")
                               : error;
        }
    });
    ClosingAnswers b{DateToMdyText(R), QString()};
    Answer(&b);
    QCOMPARE(RunDayClosing(), 3);
    QVERIFY2(otherBooking.contains(QStringLiteral("lock")), qPrintable(otherBooking));
    QVERIFY(!gConnection->inTransaction());
    QCOMPARE(Rows("select FinishFlag from Sale where ID=1"), QStringList{QStringLiteral("1")});
    QCOMPARE(Rows("select count(*) from Store where PaperID='1'"), QStringList{QStringLiteral("1")});
}

// Another workstation saves orders of the closing's days between every two of its statements: the closing
// books the orders that were open when it began and nothing else; every order saved meanwhile stays open with
// all its lines for the next closing, which books or drops it.
void tst_DayReport::closingBesideLiveSaves()
{
    DORVEX_USE_DB(Engine::PostgreSQL);
    const QDate R(2026, 3, 5);
    const Fixture f = fill(R);
    std::unique_ptr<Connection> other = TestDb::secondConnection(Engine::PostgreSQL);
    QVERIFY(other);
    // Saves an order dated R-7 through the other connection: 2 units for 25, fully paid, with one
    // water line. It is fully delivered or not delivered at all.
    auto save = [&](bool delivered) {
        QString e;
        const qint64 id = other->insert(
            Sql("insert into Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
                "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) values (1,?,1,2,25,0,?,25,0,0,'',?,'0',1)",
                {f.s1, delivered ? 2 : 0, R.addDays(-7)}),
            &e);
        QVERIFY2(id > 0, qPrintable(e));
        QVERIFY2(other->execute(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                                    "values (?,?,12.5,2,25,'0')", {id, f.water}), &e),
                 qPrintable(e));
    };
    std::vector<int> steps;
    // The hook runs at each of the seven steps 0 to 6 and saves one delivered and one undelivered
    // order each time, 14 in all.
    SetDayClosingStepHook([&](int step) {
        steps.push_back(step);
        save(true);
        save(false);
    });
    ClosingAnswers a{DateToMdyText(R), QString()};
    Answer(&a);
    QCOMPARE(RunDayClosing(), 3);
    QCOMPARE(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(MsgBox::recorded().back().text, QStringLiteral("成功进行3 张有效单据入帐！"));
    // The 14 orders saved meanwhile: open, each with its line, none with a document.
    QCOMPARE(Rows("select count(*) from Sale where FinishFlag='0' and CreateDate=date '2026-02-26'"),
             QStringList{QStringLiteral("14")});
    QCOMPARE(Rows("select count(*) from Sale_Detail d, Sale s where d.SaleID=s.ID and s.CreateDate=date '2026-02-26'"),
             QStringList{QStringLiteral("14")});
    QCOMPARE(Rows("select count(*) from Sale_Detail where SaleID not in (select ID from Sale)"),
             QStringList{QStringLiteral("0")});
    QCOMPARE(Rows("select count(*) from Store where HandInput='0'"), QStringList{QStringLiteral("3")});
    QCOMPARE(Rows("select count(*) from Sale where FinishFlag not in ('0','1')"), QStringList{QStringLiteral("0")});

    // The next closing takes them: 7 delivered and settled booked, 7 undelivered dropped with their lines.
    SetDayClosingStepHook(nullptr);
    MsgBox::clearRecorded();
    ClosingAnswers next{DateToMdyText(R), QString()};
    Answer(&next);
    QCOMPARE(RunDayClosing(), 7);
    QCOMPARE(Rows("select count(*) from Sale where CreateDate=date '2026-02-26'"), QStringList{QStringLiteral("7")});
    QCOMPARE(Rows("select count(*) from Store where HandInput='0'"), QStringList{QStringLiteral("10")});
    QCOMPARE(Rows("select count(*) from Sale_Detail where SaleID not in (select ID from Sale)"),
             QStringList{QStringLiteral("0")});
}

void tst_DayReport::closingDropsWhatItWarnedAbout_data()
{
    QTest::addColumn<Engine>("engine");
    // The title of the box during which the other workstation acts.
    QTest::addColumn<QString>("askedWhen");   // the box during which the other workstation works
    QTest::addColumn<QString>("change");      // "new": it saves a new undelivered order; "takeBack": it takes
                                              // back the delivery of a settled order; "swap": it also delivers
                                              // one of the orders the warning counted, so the count stays
    QTest::addColumn<QStringList>("dropWarnings");
    QTest::addColumn<int>("booked");
    QTest::addColumn<int>("undeliveredLeft");
    const QString two = QStringLiteral("系统发现有2张未出库或未完全出库的单据，如果确认要结帐，这些单据将被删除。继续吗？");
    const QString three = QStringLiteral("系统发现有3张未出库或未完全出库的单据，如果确认要结帐，这些单据将被删除。继续吗？");
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const char* e = engine == Engine::SQLite ? "sqlite" : "pg";
        // A new undelivered order is left open: 3 are booked, 1 order stays undelivered, and the
        // warning is shown once with the count of 2.
        QTest::addRow("%s: new order while the warning is open", e)
            << engine << QStringLiteral("继续") << QStringLiteral("new") << QStringList{two} << 3 << 1;
        QTest::addRow("%s: new order while the last question is open", e)
            << engine << QStringLiteral("确认") << QStringLiteral("new") << QStringList{two} << 3 << 1;
        // The settled order turning undelivered raises the count to 3. The warning comes again,
        // all three are dropped, and only 2 are booked.
        QTest::addRow("%s: delivery taken back while the last question is open", e)
            << engine << QStringLiteral("确认") << QStringLiteral("takeBack") << QStringList{two, three} << 2 << 0;
        // Delivering one counted order and taking back a settled one keeps the count at 2, yet the
        // warning is still shown a second time.
        QTest::addRow("%s: one delivered and one taken back while the last question is open", e)
            << engine << QStringLiteral("确认") << QStringLiteral("swap") << QStringList{two, two} << 2 << 0;
    }
}

// Another workstation changes the orders while a question of the closing is open: the closing drops exactly
// the orders it warned about. A new order is left open for the next closing; an order that has become
// undelivered among those counted brings the warning again, with the new count, also when another counted one
// has been delivered meanwhile and the number is the same.
void tst_DayReport::closingDropsWhatItWarnedAbout()
{
    QFETCH(Engine, engine);
    QFETCH(QString, askedWhen);
    QFETCH(QString, change);
    QFETCH(QStringList, dropWarnings);
    QFETCH(int, booked);
    QFETCH(int, undeliveredLeft);
    DORVEX_USE_DB(engine);
    const QDate R(2026, 3, 5);
    const Fixture f = fill(R);
    std::unique_ptr<Connection> other = TestDb::secondConnection(engine);
    QVERIFY(other);
    // The smallest ID among the open, settled, delivered orders up to R; this is the one the other
    // workstation may take back.
    RecordSetPtr rs = OpenRecordset(Sql("select min(ID) as ID from Sale where FinishFlag='0' and TotalAmount-OutAmount=0 "
                                        "and TotalMoney-InMoney=0 and TotalContainer-InContainer=0 and CreateDate<=?",
                                        {R}));
    QVERIFY(rs && rs->toInt(QStringLiteral("ID")) > 0);
    const qint64 settled = rs->toInt(QStringLiteral("ID"));
    // The smallest ID among the orders up to R with nothing delivered; this is the one "swap"
    // delivers.
    rs = OpenRecordset(Sql("select min(ID) as ID from Sale where FinishFlag='0' and OutAmount=0 and TotalAmount>0 "
                           "and CreateDate<=?", {R}));
    QVERIFY(rs && rs->toInt(QStringLiteral("ID")) > 0);
    const qint64 warned = rs->toInt(QStringLiteral("ID"));   // one of the two undelivered orders
    // `what` supplies the FROM list and the start of the WHERE clause, so the fixed conditions
    // join onto it. A failed query gives -1.
    auto undelivered = [&](const char* what) {
        RecordSetPtr n = OpenRecordset(Sql(QStringLiteral("select count(*) as N from %1 s.FinishFlag='0' "
                                                          "and s.TotalAmount-s.OutAmount>0 and s.CreateDate<=?")
                                               .arg(QLatin1String(what)),
                                           {R}));
        return n ? int(n->toInt(QStringLiteral("N"))) : -1;
    };
    QString otherError;
    bool worked = false;
    // Runs once, on the other connection. "swap" first delivers the warned order and then, like
    // "takeBack", clears the settled order's delivery; "new" saves an undelivered order with one
    // line.
    auto work = [&] {
        worked = true;
        if (change == QLatin1String("swap"))
            other->execute(Sql("update Sale set OutAmount=TotalAmount where ID=?", {warned}), &otherError);
        if (change != QLatin1String("new")) {
            other->execute(Sql("update Sale set OutAmount=0 where ID=?", {settled}), &otherError);
            return;
        }
        const qint64 id = other->insert(
            Sql("insert into Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,OutAmount,InMoney,"
                "InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) values (1,?,1,2,25,0,0,0,0,0,'',?,'0',1)",
                {f.s1, R}),
            &otherError);
        if (id > 0)
            other->execute(Sql("insert into Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                               "values (?,?,12.5,2,25,'0')", {id, f.water}), &otherError);
    };
    ClosingAnswers a{DateToMdyText(R), QString()};
    Answer(&a);
    // Replaces the recording callback set by Answer, so every question gets Yes; Answer's
    // input-box handler stays in place. The other workstation acts during the first box with the
    // chosen title.
    MsgBox::startRecording([&](const MsgBox::Shown& s) {
        if (!worked && s.title == askedWhen) work();
        return s.buttons == MsgBox::YesNo ? MsgBox::IdYes : MsgBox::IdOK;
    });
    QCOMPARE(RunDayClosing(), booked);
    QVERIFY2(worked && otherError.isEmpty(), qPrintable(otherError));
    QVERIFY(!gConnection->inTransaction());
    QStringList shown;
    for (const MsgBox::Shown& s : MsgBox::recorded())
        if (s.text.contains(QStringLiteral("未出库"))) shown << s.text;
    QCOMPARE(shown, dropWarnings);
    QCOMPARE(MsgBox::recorded().back().text, QStringLiteral("成功进行%1 张有效单据入帐！").arg(booked));
    // What is left undelivered is the order saved after the count, with its line.
    QCOMPARE(undelivered("Sale s where"), undeliveredLeft);
    QCOMPARE(undelivered("Sale_Detail d, Sale s where d.SaleID=s.ID and"), undeliveredLeft);
    QCOMPARE(Rows("select count(*) from Sale_Detail where SaleID not in (select ID from Sale)"),
             QStringList{QStringLiteral("0")});
    // The order delivered meanwhile was warned about but is no longer to be dropped: it is kept (it owes money).
    if (change == QLatin1String("swap")) QCOMPARE(GetFieldByID(warned, QStringLiteral("Sale"), QStringLiteral("FinishFlag")), QStringLiteral("0"));
}

void tst_DayReport::closingNeedsItsRight()
{
    DORVEX_USE_DB(Engine::SQLite);
    fill(QDate(2026, 3, 5));
    // Changing the user's role string and reapplying the rights makes the closing refuse with -1.
    // It shows the rights box only and opens no dialog.
    QVERIFY(ExecuteSQL(Sql("update SysUser set rolestring='11111101' where ID=1")));
    ApplyUserRights(1);
    bool asked = false;
    Modal::setHandler([&](QWidget*) { asked = true; return 0; });
    MsgBox::startRecording();
    QCOMPARE(RunDayClosing(), -1);
    QVERIFY(!asked);
    QCOMPARE(MsgBox::recorded().size(), size_t(1));
    QCOMPARE(MsgBox::recorded()[0].text, QStringLiteral("您没有执行此项操作的权限！"));
}

void tst_DayReport::windowAndDialog()
{
    DORVEX_USE_DB(Engine::SQLite);
    const QDate R(2026, 3, 5);
    fill(R);
    frmTodayReport w;
    w.resize(900, 700);
    // The dialog opens with today's date; the operator types R and presses Enter.
    QString shownDate;
    bool stationHidden = false, okWithBlanks = true;
    Modal::setHandler([&](QWidget* dlg) {
        auto* d = qobject_cast<frmSetTodayReport*>(dlg);
        if (!d) return 0;
        shownDate = d->txtDate->text();
        stationHidden = !d->cmbStation->isVisibleTo(d) && !d->lblStation->isVisibleTo(d);
        d->txtDate->setFocus();
        d->txtDate->selectAll();
        QTest::keyClicks(d->txtDate, QStringLiteral("   "));
        okWithBlanks = d->btnOk->isEnabled();   // blanks only disable "开始盘点"
        d->txtDate->selectAll();
        QTest::keyClicks(d->txtDate, DateToMdyText(R));
        QTest::keyClick(d->txtDate, Qt::Key_Return);
        return d->result();
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(shownDate, DateToMdyText(QDate::currentDate()));
    QVERIFY(stationHidden);
    QVERIFY(!okWithBlanks);
    QCOMPARE(w.ReportDate, R);
    // The caption is 总站, then the date, then 日盘点表; the fixture gives 26 rows, as computed for P=3,
    // C=1, E=2.
    QCOMPARE(w.dbgMain->caption(), QStringLiteral("总站") + DateToText(R) + QStringLiteral("日盘点表"));
    QCOMPARE(w.dbgMain->rowCount(), 26);
    QCOMPARE(w.dbgMain->text(0, 0), QStringLiteral("今日销售总额："));
    QCOMPARE(w.dbgMain->column(0).caption, QStringLiteral("         项           目"));
    QCOMPARE(w.dbgMain->column(1).caption, QStringLiteral("  数     量   "));
    QCOMPARE(w.dbgMain->column(2).caption, QStringLiteral(" 金    额  "));
    QVERIFY(!w.dbgMain->footerVisible());
    // No empty rows are ruled below the report's last row.
    {
        // Grabs the grid and checks that every sampled pixel below the last row equals the colour
        // near the bottom-left corner.
        QWidget* viewport = w.dbgMain->view()->viewport();
        const QImage shot = viewport->grab().toImage();
        const int below = w.dbgMain->view()->rowViewportPosition(w.dbgMain->rowCount() - 1) +
                          w.dbgMain->view()->rowHeight(w.dbgMain->rowCount() - 1) + 2;
        QVERIFY(below < shot.height() - 4);
        const QRgb blank = shot.pixel(5, shot.height() - 2);
        bool ruled = false;
        for (int y = below; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); x += 7) ruled = ruled || shot.pixel(x, y) != blank;
        QVERIFY(!ruled);
    }

    // Refresh does not pick up a sale entered since; the filter with OK does.
    Order o;
    // A delivered, paid sale of 100 on R at station 1. Refresh keeps the table built earlier; only
    // the filter with OK rebuilds it, and sales go from 287.35 + 100 to 387.35.
    o.date = R; o.totalMoney = "100"; o.inMoney = "100"; o.lines = {{1, "100", "2", "100", "0"}};
    addOrder(o);
    const QString before = w.dbgMain->text(0, 2);
    w.DataRefresh();
    QCOMPARE(w.dbgMain->text(0, 2), before);
    Modal::setHandler([&](QWidget* dlg) {
        auto* d = qobject_cast<frmSetTodayReport*>(dlg);
        d->txtDate->setText(DateToMdyText(R));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        return d->result();
    });
    w.ShowFilter();
    QVERIFY(w.dbgMain->text(0, 2) != before);
    QCOMPARE(Currency::fromVariant(w.dbgMain->value(0, 2)).toString(), QStringLiteral("387.35"));

    // A date that is no date keeps the dialog open with the date message; Cancel then keeps the report.
    bool stillOpen = false;
    QStringList boxes;
    Modal::setHandler([&](QWidget* dlg) {
        auto* d = qobject_cast<frmSetTodayReport*>(dlg);
        // An impossible date. After the OK click the dialog must still be open with the focus in
        // the date field, and must have shown one error box; Cancel then leaves the report date
        // and figures as they were.
        d->txtDate->setText(QStringLiteral("2026-02-30"));
        MsgBox::startRecording();
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        stillOpen = d->isVisible() && d->txtDate->isEnabled() && d->focusWidget() == d->txtDate;
        boxes = Titles();
        MsgBox::stopRecording();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        return d->result();
    });
    w.ShowFilter();
    QVERIFY(stillOpen);
    QCOMPARE(boxes, QStringList{QStringLiteral("错误")});
    QCOMPARE(w.ReportDate, R);
    QCOMPARE(Currency::fromVariant(w.dbgMain->value(0, 2)).toString(), QStringLiteral("387.35"));
}

void tst_DayReport::printsWithItsHeaders()
{
    DORVEX_USE_DB(Engine::SQLite);
    const QDate R(2026, 3, 5);
    fill(R);
    frmTodayReport w;
    // Accepts the date dialog with R and answers any other modal, the preview window, with 0.
    Modal::setHandler([&](QWidget* dlg) {
        if (auto* d = qobject_cast<frmSetTodayReport*>(dlg)) {
            d->txtDate->setText(DateToMdyText(R));
            d->btnOk_Click();
            return d->result();
        }
        return 0;   // the preview window
    });
    w.Form_Load();
    QTemporaryDir dir;
    // The probe reports a printer. The output file name still sends the printout to a PDF in the
    // temporary directory.
    GridPrinter::setPrinterProbe([] { return true; });
    w.dbgMain->PrintInfo.OutputFileName = dir.filePath(QStringLiteral("day.pdf"));
    w.PrintPreview();
    // The preview's page header puts the date before 总站, while PrintSale's header puts 总站 before
    // the date.
    QCOMPARE(w.dbgMain->PrintInfo.PageHeader, QStringLiteral("\\t") + DateToText(R) + QStringLiteral("总站日盘点表"));
    MsgBox::startRecording();
    w.PrintSale();   // prints as PrintReport does
    QVERIFY(MsgBox::recorded().empty());
    QCOMPARE(w.dbgMain->PrintInfo.PageHeader, QStringLiteral("\\t总站") + DateToText(R) + QStringLiteral("日盘点表"));
    const QStringList pages = PdfPages(w.dbgMain->PrintInfo.OutputFileName);
    QVERIFY(!pages.isEmpty());
    // The header as printed (pdftotext spreads a date with blanks over the line: look for its parts).
    const QString head = pages[0].left(pages[0].indexOf(QStringLiteral("项")));
    QVERIFY2(head.contains(QStringLiteral("总站")) && head.contains(QStringLiteral("日盘点表")) &&
                 head.indexOf(QStringLiteral("总站")) < head.indexOf(QStringLiteral("日盘点表")),
             qPrintable(head));
    QVERIFY(pages.join(QString()).contains(QStringLiteral("今日库存余额")));
}

void tst_DayReport::commandsReachIt()
{
    DORVEX_USE_DB(Engine::SQLite);
    fill(QDate(2026, 3, 5));
    frmMain* main = frmMain::instance();
    main->resize(1000, 800);
    main->show();
    int dialogs = 0;
    // Counts the date dialogs and accepts each one with its default date.
    Modal::setHandler([&](QWidget* dlg) {
        if (auto* d = qobject_cast<frmSetTodayReport*>(dlg)) {
            ++dialogs;
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
            return d->result();
        }
        return 0;
    });
    main->acbMain_ToolClick(QStringLiteral("tlTodayReport"));
    // The dialog opens after the window is up; waiting 50 ms more proves it opens only once and
    // the report stays the active child.
    QTRY_COMPARE(dialogs, 1);   // the dialog opens once the window is up
    QWidget* child = main->activeChild();
    QVERIFY(child);
    QCOMPARE(child->objectName(), QStringLiteral("frmTodayReport"));
    QTest::qWait(50);
    QCOMPARE(dialogs, 1);
    QCOMPARE(main->activeChild(), child);
    // tlFinish calls the closing on it: Cancel in the input box ends it at once.
    MsgBox::startRecording();
    // The closing starts with its input box, and rejecting it ends the closing before any message
    // box.
    Modal::setHandler([&](QWidget* dlg) { return qobject_cast<QInputDialog*>(dlg) ? int(QDialog::Rejected) : 0; });
    main->acbMain_ToolClick(QStringLiteral("tlFinish"));
    QVERIFY(MsgBox::recorded().empty());
    main->CloseChild(child);
    main->hide();
}

QTEST_MAIN(tst_DayReport)
#include "tst_dayreport.moc"
