// The operations that scan every sale in memory, over a busy shop's year: 400 sales a day of 3 to
// 4 lines, a refund for about one sale in a hundred and a few ledger entries a day.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "model/local_time.h"
#include "model/records.h"
#include "ops/operations.h"
#include "shop_generator.h"

namespace varnel {
namespace {

// A year; a week for the quick CI pass.
int days() { return bench::smokeRun() ? 7 : 365; }
// Tied to the 108-second step between sales below: 400 x 108 s is 43,200 s, the 12 hours of a
// trading day.
constexpr int kSalesPerDay = 400;
constexpr int kProducts = 3000;

// The generated shop together with the Operations object that works on it. The clock handed to ops
// captures this object's address, so a YearShop must stay where it was built.
struct YearShop {
  ShopData data;
  LocalTime now;
  std::unique_ptr<Operations> ops;
  // An index into data.sales. 0 means none chosen yet, which cannot be mistaken for a real choice
  // because the middle day comes after other days' sales.
  size_t refundedSale = 0;  // a sale in mid-year with refunds
  Shift lastDayShift;

  YearShop() {
    // The fixed seed and plain remainders give the same draws on every run; adding a draw anywhere
    // shifts all those after it.
    std::mt19937_64 rng(20250305);
    auto pick = [&](uint64_t n) { return rng() % n; };

    std::vector<std::shared_ptr<Product>> products;
    for (int i = 0; i < kProducts; ++i) {
      Product p("Product " + std::to_string(i), 100 + static_cast<int64_t>(pick(5000)));
      p.cost = p.price / 2;
      p.stock = 50;
      data.products.put(p);
      products.push_back(data.products.find(p.id));
    }
    Customer c("Regular");
    data.customers.put(c);

    const LocalTime first = makeLocalTime(2024, 1, 1);
    int64_t saleNo = 0, refundNo = 0;
    // Room for 2% more than the sales, above the one refund in a hundred expected: 148,920 places
    // for the 146,000 sales of a full year.
    data.sales.reserve(static_cast<size_t>(days()) * kSalesPerDay * 102 / 100);
    for (int day = 0; day < days(); ++day) {
      const LocalTime opening = first + std::chrono::days(day) + std::chrono::hours(9);
      for (int k = 0; k < kSalesPerDay; ++k) {
        Sale s = Sale::create();
        // Adding 1,000,000 and dropping the first digit pads to six places: sale 42 becomes
        // S-000042.
        s.number = "S-" + std::to_string(1000000 + ++saleNo).substr(1);
        s.time = opening + std::chrono::seconds(k * 108);  // spread over 12 hours
        const int lines = 3 + static_cast<int>(pick(2));
        int64_t total = 0;
        for (int l = 0; l < lines; ++l) {
          const Product& p = *products[pick(kProducts)];
          SaleLine line;
          line.productId = p.id;
          line.name = p.name;
          line.sku = p.sku;
          line.qty = 1 + static_cast<double>(pick(3));
          line.unitPrice = p.price;
          line.unitCost = p.cost;
          line.gross = static_cast<int64_t>(line.qty) * p.price;
          line.total = line.gross;
          total += line.total;
          s.lines.push_back(std::move(line));
        }
        s.payments = {Payment{pick(2) == 0 ? PayMethod::cash : PayMethod::card, total}};
        data.sales.push_back(std::move(s));

        if (pick(100) == 0) {
          // Refers into data.sales, so it must not be used after the push_back of the refund,
          // which may move the elements.
          const Sale& sold = data.sales.back();
          Sale r = Sale::create();
          r.kind = SaleKind::refund;
          r.number = "R-" + std::to_string(1000000 + ++refundNo).substr(1);
          // Earlier than the next sale, 108 seconds on, so data.sales stays in time order.
          r.time = sold.time + std::chrono::seconds(30);
          r.refundOf = sold.id;
          SaleLine line = sold.lines[0];
          line.sku = "#0";
          line.qty = 1;
          r.lines = {line};
          r.payments = {Payment{PayMethod::cash, line.total}};
          data.sales.push_back(std::move(r));
          // The refund is now last and its sale just before it, hence size minus 2. Only the first
          // refund of the middle day is taken.
          if (day == days() / 2 && refundedSale == 0) refundedSale = data.sales.size() - 2;
        }
      }
      for (int e = 0; e < 6; ++e) {
        LedgerEntry entry;
        // Each day has ten ids and uses six, so none repeats: day 12, entry 3 is e123.
        entry.id = "e" + std::to_string(day * 10 + e);
        entry.party = e % 2 == 0 ? "customer" : "supplier";
        entry.amount = 1000 + static_cast<int64_t>(pick(9000));
        entry.method = pick(2) == 0 ? PayMethod::cash : PayMethod::card;
        entry.time = opening + std::chrono::hours(e);
        data.entries.push_back(std::move(entry));
      }
    }
    data.counters["sale"] = saleNo;
    data.counters["refund"] = refundNo;

    const LocalTime lastOpening = first + std::chrono::days(days() - 1) + std::chrono::hours(9);
    // 22:00 on the last day, an hour after the 12 hours of sales end, so the shift opened at 09:00
    // spans all of that day's sales.
    now = lastOpening + std::chrono::hours(13);
    lastDayShift = Shift::create("Ana", lastOpening, 10000);
    lastDayShift.moves.push_back(CashMove{500, "in", lastOpening + std::chrono::hours(1)});
    lastDayShift.closedAt = now;
    data.shifts.push_back(lastDayShift);
    // The clock returns the stored time, so it does not depend on when the benchmark runs.
    ops = std::make_unique<Operations>(data, [this] { return now; });
  }
};

// Built on the first call and shared by the benchmarks below, which call it before their timed
// loops so that building is not measured. The smoke flag must be set before that first call, since
// it decides the number of days.
YearShop& yearShop() {
  static YearShop shop;
  return shop;
}

void BM_RefundedQtyByLine(benchmark::State& state) {
  YearShop& shop = yearShop();
  const Sale& sale = shop.data.sales[shop.refundedSale];
  for (auto _ : state) {
    std::vector<double> refunded = refundedQtyByLine(shop.data, sale);
    benchmark::DoNotOptimize(refunded.data());
  }
  state.counters["sales"] = static_cast<double>(shop.data.sales.size());
}
BENCHMARK(BM_RefundedQtyByLine)->Unit(benchmark::kMillisecond);

void BM_SummarizeShift(benchmark::State& state) {
  YearShop& shop = yearShop();
  for (auto _ : state) {
    ShiftSummary summary = shop.ops->summarizeShift(shop.lastDayShift);
    benchmark::DoNotOptimize(summary.expectedCash);
  }
  state.counters["sales"] = static_cast<double>(shop.data.sales.size());
}
BENCHMARK(BM_SummarizeShift)->Unit(benchmark::kMillisecond);

// Numbering looks over the sales in memory so that a stale counter never repeats a number; this is
// part of every sale and refund.
void BM_NextDocumentNumber(benchmark::State& state) {
  YearShop& shop = yearShop();
  for (auto _ : state) {
    // The key and prefix match the counter and the S- numbers given to the generated sales.
    std::string number = shop.ops->nextDocumentNumber("sale", "S");
    benchmark::DoNotOptimize(number.data());
  }
}
BENCHMARK(BM_NextDocumentNumber)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel
