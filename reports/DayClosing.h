#pragma once
// The day closing ("单据入帐"): up to a cut-off date the operator types, it drops the open orders that were
// never fully delivered, books every settled open order as a generated stock issue with its non-bottle
// lines, marks those orders booked and every stock document booked, all in one transaction. The orders it works
// on are the ones counted for its warnings: an order saved later is left for the next closing, and when the
// orders to drop are no longer those counted (one delivered or taken back meanwhile), it warns again. Checks the
// closing right itself. Returns the number of orders booked, or -1 when it stopped or failed.
#include <functional>

int RunDayClosing();

// Tests: called inside the transaction after each of its statements (0 the orders to drop and to book marked,
// 1 lines of dropped orders deleted,
// 2 dropped orders deleted, 3 documents written, 4 their lines written, 5 orders booked, 6 documents booked).
void SetDayClosingStepHook(std::function<void(int step)> hook);
