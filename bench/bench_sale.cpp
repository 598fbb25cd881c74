// Taking orders on a standard-edition database with 200,000 customers and 1,000,000 orders: saving a
// three-line order, a customer lookup by telephone or account with its history, one keystroke of the address
// search. Run: cmake -DDORVEX_BENCH=ON, build bench_sale, QT_QPA_PLATFORM=offscreen ./bench/bench_sale
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/LinesGrid.h"
#include "platform/MsgBox.h"
#include "sales/SaleOrder.h"
#include "sales/frmSale.h"

#include "BenchData.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;
qint64 gWater = 0, gMineral = 0, gBottle = 0;

using BenchData::addressOf;
using BenchData::phoneOf;

using BenchData::exec;

// Customers, orders (one or two product lines each, with bottle lines) straight through the engine's API.
bool populate(sqlite3* db)
{
    std::mt19937 rng(7);
    exec(db, "BEGIN");
    exec(db, "INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) VALUES('空桶','个',30,'1',0,'1')");
    gBottle = sqlite3_last_insert_rowid(db);
    const QByteArray water = QStringLiteral("INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) "
                                            "VALUES('纯净水','桶',12.5,'0',%1,'1')").arg(gBottle).toUtf8();
    exec(db, water.constData());
    gWater = sqlite3_last_insert_rowid(db);
    exec(db, "INSERT INTO Product(name,unit,price,IsContainer,ContainerID,status) VALUES('矿泉水','桶',8,'0',0,'1')");
    gMineral = sqlite3_last_insert_rowid(db);
    exec(db, "INSERT INTO Sender(name,phone,price,status) VALUES('老王','139',5,'1')");

    if (!BenchData::insertCustomers(db, kCustomers, 50)) return false;

    sqlite3_stmt* sale = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sale(CustomerID,SenderID,UserID,TotalAmount,TotalMoney,TotalContainer,InMoney,"
                           "OutAmount,InContainer,TransferFee,Detail,CreateDate,FinishFlag,StationID) "
                           "VALUES(?,1,1,?,?,?,?,?,0,5,'',?,?,1)", -1, &sale, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Sale_Detail(SaleID,ProductID,Price,MyAmount,MyMoney,IsContainer) "
                           "VALUES(?,?,?,?,?,?)", -1, &line, nullptr);
    std::uniform_int_distribution<int> cust(1, kCustomers), qty(1, 4), day(0, 729);
    const QDate start(2024, 1, 1);
    for (int n = 0; n < kOrders; ++n) {
        const int q = qty(rng);
        const QByteArray date = start.addDays(day(rng)).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(sale, 1, cust(rng));
        sqlite3_bind_int(sale, 2, q);
        sqlite3_bind_double(sale, 3, 12.5 * q);
        sqlite3_bind_int(sale, 4, q);
        sqlite3_bind_double(sale, 5, n % 3 ? 12.5 * q : 0);
        sqlite3_bind_int(sale, 6, q);
        sqlite3_bind_text(sale, 7, date.constData(), date.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(sale, 8, n < kOrders - 2000 ? "1" : "0", 1, SQLITE_STATIC);
        if (sqlite3_step(sale) != SQLITE_DONE) return false;
        sqlite3_reset(sale);
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        auto addLine = [&](qint64 product, double price, int amount, const char* bottle) {
            sqlite3_bind_int64(line, 1, id);
            sqlite3_bind_int64(line, 2, product);
            sqlite3_bind_double(line, 3, price);
            sqlite3_bind_int(line, 4, amount);
            sqlite3_bind_double(line, 5, price * amount);
            sqlite3_bind_text(line, 6, bottle, 1, SQLITE_STATIC);
            sqlite3_step(line);
            sqlite3_reset(line);
        };
        addLine(gWater, 12.5, q, "0");
        addLine(gBottle, 0, q, "1");
    }
    sqlite3_finalize(sale);
    sqlite3_finalize(line);
    return exec(db, "COMMIT") && exec(db, "ANALYZE");
}

std::mt19937 gRng(11);
int randomCustomer() { return std::uniform_int_distribution<int>(1, kCustomers)(gRng); }

void BM_SaveThreeLineOrder(benchmark::State& state)
{
    SaleOrder o;
    o.createDate = QDate::currentDate();
    o.senderId = 1;
    o.transferFee = Currency::fromInt(5);
    const qint64 products[] = {gWater, gMineral, gWater};
    for (qint64 p : products) {
        SaleLine l;
        l.productId = p;
        l.price = Currency::fromInt(10);
        l.quantity = Currency::fromInt(2);
        l.money = Currency::fromInt(20);
        o.lines.push_back(l);
    }
    o.totalAmount = Currency::fromInt(6);
    o.totalMoney = Currency::fromInt(60);
    o.totalContainer = Currency::fromInt(4);
    for (auto _ : state) {
        const int c = randomCustomer();
        o.address = addressOf(c);
        o.phone = phoneOf(c);
        if (SaleStore::SaveNew(o, 1) < 0) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void lookup(benchmark::State& state, int way)
{
    frmSale* f = frmSale::instance();
    for (auto _ : state) {
        const int c = randomCustomer() / 50 * 50 + 1;   // an active customer
        if (way == 0) f->txtCustAccount->setText(QString::number(c));
        else f->txtCustPhone->setText(phoneOf(c));
        if (!f->GetCustomerInfo(way)) {
            state.SkipWithError("not found");
            break;
        }
    }
}
void BM_LookupByTelephone(benchmark::State& state) { lookup(state, 1); }
void BM_LookupByAccount(benchmark::State& state) { lookup(state, 0); }

// One keystroke of the address search: the setting, the search and the filling of the list.
void keystroke(benchmark::State& state, const QString& text)
{
    frmSale* f = frmSale::instance();
    int listed = 0;
    for (auto _ : state) {
        f->txtCustAddress->setText(text);
        listed = f->dtlCustomer->count();
        state.PauseTiming();
        f->mModifyWay = 0;
        f->txtCustAddress->clear();
        f->mModifyWay = 1;
        state.ResumeTiming();
    }
    state.counters["listed"] = listed;
}
void BM_AddressKeystroke_Narrow(benchmark::State& state) { keystroke(state, QStringLiteral("幸福路12345")); }
void BM_AddressKeystroke_NoMatch(benchmark::State& state) { keystroke(state, QStringLiteral("光明街")); }
void BM_AddressKeystroke_OneCharacter(benchmark::State& state) { keystroke(state, QStringLiteral("路")); }

// The same keystroke with the form on screen: the list's layout and painting count too.
void BM_AddressKeystroke_OneCharacterShown(benchmark::State& state)
{
    frmSale* f = frmSale::instance();
    f->show();
    int listed = 0;
    for (auto _ : state) {
        f->txtCustAddress->setText(QStringLiteral("路"));
        QCoreApplication::processEvents();
        listed = f->dtlCustomer->count();
        state.PauseTiming();
        f->mModifyWay = 0;
        f->txtCustAddress->clear();
        f->dtlCustomer->hide();
        QCoreApplication::processEvents();
        f->mModifyWay = 1;
        state.ResumeTiming();
    }
    f->hide();
    state.counters["listed"] = listed;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();
    gCurrentUserID = 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    if (!TestDb::createSqliteFile(path)) return 1;
    DbError e;
    std::unique_ptr<SqlCipherConnection> c = SqlCipherConnection::open(path, TestDb::sqlitePassword(), &e);
    if (!c) return 1;
    std::fprintf(stderr, "populating %d customers and %d orders...\n", kCustomers, kOrders);
    if (!populate(c->handle())) return 1;
    if (qEnvironmentVariableIsSet("BENCH_CACHE_KB")) {
        const QByteArray pragma = "PRAGMA cache_size=-" + qgetenv("BENCH_CACHE_KB");
        exec(c->handle(), pragma.constData());
    }
    gConnection = std::move(c);
    SetSysValue(QStringLiteral("SearchAddress"), QStringLiteral("1"));
    frmSale* f = frmSale::instance();
    f->mActionType = 1;
    f->Form_Load();

    benchmark::RegisterBenchmark("SaveThreeLineOrder", BM_SaveThreeLineOrder)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LookupByTelephone", BM_LookupByTelephone)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LookupByAccount", BM_LookupByAccount)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddressKeystroke/narrow", BM_AddressKeystroke_Narrow)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddressKeystroke/no match", BM_AddressKeystroke_NoMatch)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddressKeystroke/one character", BM_AddressKeystroke_OneCharacter)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("AddressKeystroke/one character, shown", BM_AddressKeystroke_OneCharacterShown)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gConnection.reset();
    return 0;
}
