// The payment, delivery and bottle-return ledgers and the sale filter on a standard-edition database with
// 200,000 customers and 1,000,000 orders (the newest 2,000 open, half of them today's), as an operator meets
// them: the file is written first and opened afresh, each search is measured warm and cold (the file's pages
// dropped from the system's cache and the connection opened again), and each figure is set beside a bare
// engine loop that runs the same statement with the same values and reads every cell (counter "ratio").
// Run: cmake -DDORVEX_BENCH=ON, build bench_day_ledgers, ./bench/bench_day_ledgers
// (BENCH_DAY_DB=<file> keeps the populated file for the next run.)
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sales/DailyLedgers.h"
#include "sales/frmSaleFilter.h"

#include "BenchData.h"
#include "BenchSqlite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;
constexpr int kOpen = 2000;
constexpr int kSenders = 60;   // delivery men 1..60; every 61st order has none

using BenchData::exec;

using BenchSqlite::bareLoop;
using BenchSqlite::gPath;
using BenchSqlite::handle;
using BenchSqlite::openDatabase;

bool populate(sqlite3* db)
{
    std::mt19937 rng(11);
    exec(db, "BEGIN");
    if (!BenchData::insertCustomers(db, kCustomers)) return false;
    sqlite3_stmt* sender = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Sender(Name,Phone,Price,Status) VALUES(?,'139',5,'1')", -1, &sender, nullptr);
    for (int s = 1; s <= kSenders; ++s) {
        const QByteArray name = QStringLiteral("送水员%1").arg(s).toUtf8();
        sqlite3_bind_text(sender, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_step(sender);
        sqlite3_reset(sender);
    }
    sqlite3_finalize(sender);

    if (!BenchData::insertOrders(db, rng, kCustomers, kOrders, kOpen, kSenders, false)) return false;
    return exec(db, "COMMIT");
}

using BenchData::resetPeak;
using BenchData::statusMB;

void paint(LedgerWindow* w) { w->dbgMain->view()->viewport()->repaint(); }

LedgerWindow* gShown = nullptr;

// Shows one ledger (the one being measured) as the program would.
LedgerWindow* show(LedgerWindow* w)
{
    if (gShown && gShown != w) gShown->hide();
    gShown = w;
    w->resize(1400, 900);
    if (!w->isVisible()) w->show();
    return w;
}

// Puts the figures of one run beside the bare loop.
void report(benchmark::State& state, LedgerWindow* w, double programMs, double bareMs, double peak)
{
    state.counters["rows"] = w->dbgMain->rowCount();
    state.counters["bare ms"] = bareMs;
    state.counters["ratio"] = bareMs > 0 ? programMs / bareMs : 0;
    if (peak > 0) state.counters["peak RSS MB"] = peak;
}

// Opening a ledger (its load with the default list, painted), warm or cold.
void BM_Open(benchmark::State& state, LedgerWindow* (*window)(), bool cold)
{
    LedgerWindow* w = show(window());
    if (!cold) w->Form_Load();   // warm: opened once before
    const BenchSqlite::Figures f = BenchSqlite::measure(state, cold, [&] {
        w->Form_Load();
        paint(w);
    }, [&] { return bareLoop(w->curShortSQL + w->curFilterSQL + w->curSortSQL); });
    report(state, w, f.program, f.bare, 0);
}

void BM_Refresh(benchmark::State& state, LedgerWindow* (*window)())
{
    LedgerWindow* w = show(window());
    w->Form_Load();
    w->dbgMain->setBookmark(1500);
    double program = 0, bare = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        w->DataRefresh();
        paint(w);
        program += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        bare += bareLoop(w->curFullSQL);
        ++n;
        state.ResumeTiming();
    }
    report(state, w, program / n, bare / n, 0);
    state.counters["kept row"] = w->dbgMain->Bookmark();
}

// A search through the filter dialog on the payment ledger: the criteria set, then OK and the ledger's
// refresh, painted. Each run starts from the ledger's default list.
using Criteria = std::function<void(frmSaleFilter&)>;

void BM_Search(benchmark::State& state, bool newSearch, Criteria criteria, bool cold)
{
    LedgerWindow* w = show(frmMoneyAdmin::instance());
    const auto search = [&](frmSaleFilter& dlg) {
        dlg.optSearchType[newSearch ? 1 : 0]->setChecked(true);
        criteria(dlg);
    };
    if (!cold) {   // warm: the search has run once before
        w->Form_Load();
        frmSaleFilter dlg(w);
        search(dlg);
        dlg.btnOk_Click();
        w->DataRefresh();
    }
    double program = 0, bare = 0, peak = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->Form_Load();
        if (cold) openDatabase(true);
        frmSaleFilter dlg(w);
        search(dlg);
        resetPeak();
        QElapsedTimer t;
        state.ResumeTiming();
        t.start();
        dlg.btnOk_Click();
        w->DataRefresh();
        paint(w);
        program += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        peak = qMax(peak, statusMB("VmHWM:"));
        if (cold) openDatabase(true);
        bare += bareLoop(w->curFullSQL);
        ++n;
        state.ResumeTiming();
    }
    report(state, w, program / n, bare / n, peak);
}

void tick(QCheckBox* chk, QComboBox* op, QLineEdit* box, const char* comparison, const QString& text)
{
    chk->setChecked(true);
    op->setCurrentIndex(frmSaleFilter::Comparisons().indexOf(QLatin1String(comparison)));
    box->setText(text);
}

void registerSearch(const char* name, bool newSearch, Criteria criteria, int iterations = 5)
{
    for (bool cold : {false, true}) {
        const std::string n = std::string("Filter/") + name + (cold ? ", cold" : ", warm");
        benchmark::RegisterBenchmark(n.c_str(), [=](benchmark::State& s) { BM_Search(s, newSearch, criteria, cold); })
            ->Unit(benchmark::kMillisecond)->Iterations(cold ? 3 : iterations);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::startRecording();
    gCurrentUserID = 1;
    QTemporaryDir dir;
    if (!BenchSqlite::prepareFile(dir, "BENCH_DAY_DB",
                                  QStringLiteral("populating %1 customers and %2 orders (%3 open)...")
                                      .arg(kCustomers).arg(kOrders).arg(kOpen),
                                  populate))
        return 1;
    // The open orders are the last two days': keep them in step with today for a kept file.
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    const QByteArray yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate).toUtf8();
    exec(handle(), ("UPDATE Sale SET CreateDate='" + today + "' WHERE FinishFlag='0' AND ID>" +
                    QByteArray::number(kOrders - kOpen / 2) + " AND CreateDate<>'" + today + "'").constData());
    exec(handle(), ("UPDATE Sale SET CreateDate='" + yesterday + "' WHERE FinishFlag='0' AND ID<=" +
                    QByteArray::number(kOrders - kOpen / 2) + " AND CreateDate<>'" + yesterday + "'").constData());
    SetSysValue(QStringLiteral("AutoDataRefresh"), QStringLiteral("1"));
    openDatabase(true);

    const struct {
        const char* name;
        LedgerWindow* (*window)();
    } ledgers[] = {
        {"Payments", [] { return static_cast<LedgerWindow*>(frmMoneyAdmin::instance()); }},
        {"Deliveries", [] { return static_cast<LedgerWindow*>(frmAmountAdmin::instance()); }},
        {"Bottles", [] { return static_cast<LedgerWindow*>(frmContainerAdmin::instance()); }},
    };
    for (const auto& l : ledgers) {
        auto* window = l.window;
        benchmark::RegisterBenchmark((std::string(l.name) + "/open, cold").c_str(),
                                     [window](benchmark::State& s) { BM_Open(s, window, true); })
            ->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark((std::string(l.name) + "/open, warm").c_str(),
                                     [window](benchmark::State& s) { BM_Open(s, window, false); })
            ->Unit(benchmark::kMillisecond)->Iterations(10);
        benchmark::RegisterBenchmark((std::string(l.name) + "/refresh").c_str(),
                                     [window](benchmark::State& s) { BM_Refresh(s, window); })
            ->Unit(benchmark::kMillisecond)->Iterations(10);
    }
    registerSearch("refine default list: address and money owed", false, [](frmSaleFilter& d) {
        d.chkAddress->setChecked(true);
        d.txtAddress->setText(QStringLiteral("路1"));
        tick(d.chkMoneyBalance, d.cmbOperator[5], d.txtMoneyBalance, ">", QStringLiteral("0"));
    });
    registerSearch("new search: one delivery man", true, [](frmSaleFilter& d) {
        d.chkSenderID->setChecked(true);
        d.cmbSenderID->setCurrentIndex(d.cmbSenderID->findData(7));
    });
    registerSearch("new search: one account", true, [](frmSaleFilter& d) {
        tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "=", QStringLiteral("1234"));
    });
    registerSearch("new search: accounts below 4000", true, [](frmSaleFilter& d) {
        tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "<", QStringLiteral("4000"));
    });
    registerSearch("new search: the last 14 days", true, [](frmSaleFilter& d) {
        tick(d.chkCreateDate, d.cmbOperator[1], d.txtCreateDate, ">=", QDate::currentDate().addDays(-14).toString(Qt::ISODate));
    });
    registerSearch("new search: address substring", true, [](frmSaleFilter& d) {
        d.chkAddress->setChecked(true);
        d.txtAddress->setText(QStringLiteral("路1234"));
    }, 3);
    registerSearch("new search: money owed over all orders", true, [](frmSaleFilter& d) {
        tick(d.chkMoneyBalance, d.cmbOperator[5], d.txtMoneyBalance, ">", QStringLiteral("0"));
    }, 3);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    if (gShown) gShown->hide();
    gConnection.reset();
    return 0;
}
