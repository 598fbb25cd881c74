// The payment, delivery and bottle-return ledgers and the sale filter on a standard-edition file with 200,000
// customers and 1,000,000 orders over three years (10,000 open: the last week's and older ones still owing;
// some customers with thousands of orders), as an operator meets them: the file is written beforehand by a
// separate process and never analysed, each figure's first run is cold (the file's pages dropped from the
// system's cache, the connection opened again) beside the warm median, and each stands beside a bare engine
// loop over the same statements with the same values, every cell read. AutoDataRefresh is off as delivered:
// a ledger is measured as its window opening plus the refresh command, timed together.
// Run: cmake -DDORVEX_BENCH=ON, build bench_day_ledgers, ./bench/bench_day_ledgers
// (BENCH_DAY_DB=<file> keeps the written file for the next run; BENCH_PLAN=1 prints the plans.)
#include "Connection.h"
#include "SqlCipherConnection.h"
#include "TestDb.h"
#include "core/Globals.h"
#include "mDatabase.h"
#include "platform/MsgBox.h"
#include "sales/DailyLedgers.h"
#include "sales/frmSaleFilter.h"

#include "BenchData.h"
#include "BenchPaint.h"
#include "BenchSqlite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kCustomers = 200000;
constexpr int kOrders = 1000000;
constexpr int kOpen = 10000;
constexpr int kSenders = 60;   // delivery men 1..60; every 61st order has none

using BenchData::exec;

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
    BenchData::OrderPlan plan;
    plan.customers = kCustomers;
    plan.orders = kOrders;
    plan.open = kOpen;
    plan.senders = kSenders;
    if (!BenchData::insertOrders(db, rng, plan)) return false;
    return exec(db, "COMMIT");
}

void paint(LedgerWindow* w) { BenchPaint::visible(w->dbgMain->view()->viewport()); }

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

double shownRows() { return gShown ? gShown->dbgMain->rowCount() : 0; }

void registerLedger(const char* name, LedgerWindow* (*window)())
{
    BenchSqlite::add({std::string(name) + "/open + refresh", [window] {
                          LedgerWindow* w = window();
                          w->Form_Load();
                          w->DataRefresh();
                          paint(w);
                      }, [window] { show(window()); }, nullptr, 5, true, shownRows});
    BenchSqlite::add({std::string(name) + "/refresh, row 1500 kept", [window] {
                          window()->DataRefresh();
                          paint(window());
                      }, [window] {
                          LedgerWindow* w = show(window());
                          if (w->dbgMain->rowCount() == 0) w->DataRefresh();
                          w->dbgMain->setBookmark(1500);
                      }, nullptr, 5, true, shownRows});
}

// A search through the filter dialog on the payment ledger: the criteria set (not timed), then OK and the
// ledger's refresh, painted. Each run starts from the ledger's default list.
using Criteria = std::function<void(frmSaleFilter&)>;
std::unique_ptr<frmSaleFilter> gDialog;

void registerSearch(const char* name, bool newSearch, Criteria criteria, int warmRuns = 5)
{
    BenchSqlite::add({std::string("Filter/") + name, [] {
                          gDialog->btnOk_Click();
                          gShown->DataRefresh();
                          paint(gShown);
                      }, [=] {
                          LedgerWindow* w = show(frmMoneyAdmin::instance());
                          w->Form_Load();
                          w->DataRefresh();
                          gDialog = std::make_unique<frmSaleFilter>(w);
                          gDialog->optSearchType[newSearch ? 1 : 0]->setChecked(true);
                          criteria(*gDialog);
                      }, nullptr, warmRuns, true, shownRows});
}

void tick(QCheckBox* chk, QComboBox* op, QLineEdit* box, const char* comparison, const QString& text)
{
    chk->setChecked(true);
    op->setCurrentIndex(frmSaleFilter::Comparisons().indexOf(QLatin1String(comparison)));
    box->setText(text);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int rc = BenchSqlite::populateRun(argc, argv, populate); rc >= 0) return rc;
    MsgBox::startRecording();
    gCurrentUserID = 1;
    QTemporaryDir dir;
    if (!BenchSqlite::prepareFile(dir, "BENCH_DAY_DB",
                                  QStringLiteral("writing %1 customers and %2 orders (%3 open)...")
                                      .arg(kCustomers).arg(kOrders).arg(kOpen)))
        return 1;
    BenchSqlite::noteDeliveredRefresh();

    registerLedger("Payments", [] { return static_cast<LedgerWindow*>(frmMoneyAdmin::instance()); });
    registerLedger("Deliveries", [] { return static_cast<LedgerWindow*>(frmAmountAdmin::instance()); });
    registerLedger("Bottles", [] { return static_cast<LedgerWindow*>(frmContainerAdmin::instance()); });
    registerSearch("refine default list: address and money owed", false, [](frmSaleFilter& d) {
        d.chkAddress->setChecked(true);
        d.txtAddress->setText(QStringLiteral("路1"));
        tick(d.chkMoneyBalance, d.cmbOperator[5], d.txtMoneyBalance, ">", QStringLiteral("0"));
    });
    registerSearch("new search: one delivery man", true, [](frmSaleFilter& d) {
        d.chkSenderID->setChecked(true);
        d.cmbSenderID->setCurrentIndex(d.cmbSenderID->findData(7));
    });
    const QString household = QString::number(BenchData::regularHousehold(kCustomers));
    registerSearch("new search: one account (a weekly household)", true, [household](frmSaleFilter& d) {
        tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "=", household);
    });
    const QString busiest = QString::number(BenchData::heavyCustomer(kCustomers, 1));
    registerSearch("new search: the account with the most orders", true, [busiest](frmSaleFilter& d) {
        tick(d.chkAccount, d.cmbOperator[0], d.txtAccount, "=", busiest);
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
    BenchSqlite::printSummary();
    if (!MsgBox::recorded().empty())
        std::fprintf(stderr, "boxes shown: %d, first: %s\n", int(MsgBox::recorded().size()),
                     qPrintable(MsgBox::recorded().front().text));
    gDialog.reset();
    if (gShown) gShown->hide();
    gConnection.reset();
    return 0;
}
