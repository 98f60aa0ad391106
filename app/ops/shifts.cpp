// Cash-drawer shifts. A shift opens with a float, collects pay-ins and pay-outs and closes with the
// cash counted; at any moment the drawer should hold the float plus the cash that came in and minus
// the cash that went out within the shift's time window.
#include <utility>

#include "model/record_id.h"
#include "model/money_math.h"
#include "model/placeholders.h"
#include "ops/operations.h"

namespace varnel {

// The result points into data.shifts, so recordCashMove and closeShift change the stored shift
// through it.
Shift* findOpenShift(ShopData& data) {
  for (Shift& shift : data.shifts) {
    if (!shift.closedAt) return &shift;
  }
  return nullptr;
}

const Shift* findOpenShift(const ShopData& data) {
  for (const Shift& shift : data.shifts) {
    if (!shift.closedAt) return &shift;
  }
  return nullptr;
}

// Refusing a second open shift matters because recordCashMove and closeShift simply take the first
// one found. The returned shift is a copy, so later moves and the closing do not show in it.
Shift Operations::openShift(int64_t openingFloat) {
  if (findOpenShift(data_) != nullptr) throw OpError("A shift is already open.");
  if (openingFloat < 0) throw OpError("The opening float cannot be negative.");
  Shift shift = Shift::create(data_.settings.cashierName, clock_(), openingFloat);
  data_.shifts.push_back(shift);
  return shift;
}

CashMove Operations::recordCashMove(int64_t amount, const std::string& reason) {
  Shift* open = findOpenShift(data_);
  if (open == nullptr) throw OpError("Open a shift first.");
  if (amount == 0) throw OpError("Enter an amount.");
  CashMove move;
  move.amount = amount;
  move.reason = reason;
  move.time = clock_();
  open->moves.push_back(move);
  return move;
}

ShiftSummary Operations::closeShift(int64_t counted) {
  Shift* open = findOpenShift(data_);
  if (open == nullptr) throw OpError("No shift is open.");
  if (counted < 0) throw OpError("The counted cash cannot be negative.");
  const LocalTime now = clock_();
  // Both fields are set before summarizing because the summary copies the shift. One clock reading
  // serves as closing time and window end, so summarizeShift later uses the same window.
  open->closedAt = now;
  open->counted = counted;
  return summarize(*open, now);
}

ShiftSummary Operations::summarizeShift(const Shift& shift) const {
  return summarize(shift, shift.closedAt ? *shift.closedAt : clock_());
}

ShiftSummary Operations::summarize(const Shift& shift, LocalTime end) const {
  ShiftSummary s;
  s.shift = shift;
  const LocalTime start = shift.openedAt;
  auto inWindow = [&](LocalTime t) { return start <= t && t <= end; };

  for (const Sale& sale : data_.sales) {
    if (!inWindow(sale.time)) continue;
    // Only the cash part of a split payment counts. A sale paid wholly by card adds 0 here but
    // still raises saleCount.
    int64_t cash = 0;
    for (const Payment& p : sale.payments) {
      if (p.method == PayMethod::cash) cash = addMoney(cash, p.amount);
    }
    if (sale.kind == SaleKind::refund) {
      s.cashRefunds = addMoney(s.cashRefunds, cash);
    } else {
      s.cashSales = addMoney(s.cashSales, cash);
      ++s.saleCount;
    }
  }
  for (const LedgerEntry& entry : data_.entries) {
    // Any party other than "customer" is treated as money paid out.
    if (entry.method != PayMethod::cash || !inWindow(entry.time)) continue;
    if (entry.party == "customer") {
      s.customerCash = addMoney(s.customerCash, entry.amount);
    } else {
      s.supplierCash = addMoney(s.supplierCash, entry.amount);
    }
  }
  // Moves are stored in the shift itself, so they need no window check. Pay-outs are negative: 500
  // and -200 add up to 300.
  for (const CashMove& move : shift.moves) s.cashMoves = addMoney(s.cashMoves, move.amount);

  // For example, 10000 float + 1150 sales + 3000 from customers + 300 moves - 500 refunds - 2000
  // to suppliers = 11950.
  int64_t expected = addMoney(shift.openingFloat, s.cashSales);
  expected = addMoney(expected, s.customerCash);
  expected = addMoney(expected, s.cashMoves);
  expected = subMoney(expected, s.cashRefunds);
  expected = subMoney(expected, s.supplierCash);
  s.expectedCash = expected;
  return s;
}

}  // namespace varnel
