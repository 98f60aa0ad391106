// The report pass over the busy shop's last 30 days (about 12,000 sales, all in memory after the
// start-up load), and the two CSV files of that range.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/local_time.h"
#include "ops/report.h"
#include "ops/report_csv.h"
#include "shop_generator.h"
#include "storage/data_store.h"

namespace varnel::bench {
namespace {

// The store lives only as long as the constructor; the benchmarks work on `data` afterwards.
// Loading at `generatedNow()`, the clock the report ranges also use, keeps the loaded days and the
// range in step.
struct LoadedShop {
  ShopData data;
  LoadedShop() {
    const std::string support = ensureGeneratedShop(smokeRun() ? smokeShop() : busyShop());
    DataStore store(
        DataFolder::createDataFolder([support] { return std::optional<std::string>(support); }));
    data = store.loadAllData(generatedNow());
  }
};

// Loaded on the first call and shared by both benchmarks, which call it before their loops so that
// the load is never timed.
const LoadedShop& shop() {
  static const LoadedShop loaded;
  return loaded;
}

void BM_ComputeReportMonth(benchmark::State& state) {
  const ShopData& data = shop().data;
  const auto [start, end] = reportRangeBounds(ReportRange::month, generatedNow());
  int64_t sales = 0;
  for (auto _ : state) {
    ReportData r = computeReport(data.sales, start, end);
    // Refunds count as documents beside sales.
    sales = r.saleCount + r.refundCount;
    benchmark::DoNotOptimize(r);
  }
  state.counters["documents"] = static_cast<double>(sales);
}
BENCHMARK(BM_ComputeReportMonth)->Unit(benchmark::kMillisecond);

void BM_ReportCsvMonth(benchmark::State& state) {
  const ShopData& data = shop().data;
  const auto [start, end] = reportRangeBounds(ReportRange::month, generatedNow());
  const ReportData report = computeReport(data.sales, start, end);
  // Holds pointers into the shared shop's sales, which stay valid because that shop is const and
  // lives until the program ends.
  std::vector<const Sale*> inRange;
  for (const Sale& s : data.sales) {
    if (saleInRange(s, start, end)) inRange.push_back(&s);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::string summary = buildSummaryCsv(report, data.settings.currency);
    std::string sales = buildSalesCsv(inRange, data.settings.currency);
    bytes = summary.size() + sales.size();
    benchmark::DoNotOptimize(summary);
    benchmark::DoNotOptimize(sales);
  }
  // `bytes` is the size of both files from one pass, so it is multiplied by the passes: 2 MB over
  // 10 passes reports 20 MB.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReportCsvMonth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::bench
