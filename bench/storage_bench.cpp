// Start-up load, a year's range load and the saves of the two largest documents, on the generated
// busy shop (and the stress catalogue for saving products). Bytes read per second are reported
// beside each time so the cost of our own mapping over the JSON parse shows.
#include <benchmark/benchmark.h>

#include "shop_generator.h"
#include "storage/data_store.h"

namespace varnel::bench {
namespace {

ShopSpec busyOrSmoke() { return smokeRun() ? smokeShop() : busyShop(); }

DataStore storeAt(const std::string& support) {
  return DataStore(DataFolder::createDataFolder([support] { return std::optional<std::string>(support); }));
}

void BM_LoadAllData(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  const LocalTime now = generatedNow();
  int64_t bytes = startupBytes(support, now);
  size_t sales = 0;
  for (auto _ : state) {
    DataStore store = storeAt(support);
    ShopData data = store.loadAllData(now);
    sales = data.sales.size();
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["sales"] = static_cast<double>(sales);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_LoadAllData)->Unit(benchmark::kMillisecond);

void BM_LoadSalesInRangeOneYear(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  const LocalTime now = generatedNow();
  for (auto _ : state) {
    state.PauseTiming();
    DataStore store = storeAt(support);
    ShopData data = store.loadAllData(now);
    size_t before = data.sales.size();
    state.ResumeTiming();
    store.loadSalesInRange(data, subtractRealTime(now, std::chrono::hours(24 * 365)), now);
    state.counters["sales loaded"] = static_cast<double>(data.sales.size() - before);
  }
}
BENCHMARK(BM_LoadSalesInRangeOneYear)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveProducts(benchmark::State& state) {
  const ShopSpec spec = smokeRun() ? smokeShop() : (state.range(0) ? stressShop() : busyShop());
  const std::string support = ensureGeneratedShop(spec);
  DataStore store = storeAt(support);
  ShopData data = store.loadAllData(generatedNow());
  std::string probe;
  for (const auto& p : data.products) p->appendJson(probe);
  for (auto _ : state) store.saveProducts(data);
  state.SetBytesProcessed(static_cast<int64_t>(probe.size()) * state.iterations());
  state.counters["products"] = static_cast<double>(data.products.size());
}
BENCHMARK(BM_SaveProducts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveMovesMonth(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  DataStore store = storeAt(support);
  const LocalTime now = generatedNow();
  ShopData data = store.loadAllData(now);
  size_t moves = 0;
  for (const auto& m : data.moves) moves += monthKey(m.time) == monthKey(now);
  for (auto _ : state) store.saveMovesMonth(data, now);
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_SaveMovesMonth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnel::bench
