// Backups of the generated busy shop: building the whole text and restoring it into an empty
// folder. Beside the time, each reports the backup's size and the peak resident memory the step
// added to what the process already held ("peak MiB"), read from the high-water mark after a reset.
// The busy shop's three years of history make a backup of several hundred MB.
#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>

#include "shop_generator.h"
#include "storage/backup.h"
#include "testsupport/temp_dir.h"

namespace varnel::bench {
namespace {

namespace fs = std::filesystem;

ShopSpec busyOrSmoke() { return smokeRun() ? smokeShop() : busyShop(); }

DataStore storeAt(const std::string& support) {
  return DataStore(DataFolder::createDataFolder([support] { return std::optional<std::string>(support); }));
}

// ---- Memory --------------------------------------------------------------------------------

// A "VmXXX:   1234 kB" line of /proc/self/status in MiB; 0 when unknown.
double statusMiB(std::string_view key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(key)) continue;
    size_t at = line.find_first_of("0123456789");
    if (at == std::string::npos) return 0;
    long kib = 0;
    std::from_chars(line.data() + at, line.data() + line.size(), kib);
    return static_cast<double>(kib) / 1024.0;
  }
  return 0;
}

// Measures how far the resident size rises above its level at construction.
class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");  // resets the high-water mark (Linux)
    if (clear) clear << "5";
    clear.close();
    base_ = statusMiB("VmRSS:");
  }
  double addedMiB() const { return statusMiB("VmHWM:") - base_; }

 private:
  double base_ = 0;
};

// ---- Shops -----------------------------------------------------------------------------------

std::string backupOf(const std::string& support, size_t maxBytes) {
  DataStore store = storeAt(support);
  store.loadAllData(generatedNow());
  return buildBackup(store, generatedNow, maxBytes);
}

// ---- Benchmarks ------------------------------------------------------------------------------

void buildBench(benchmark::State& state, const std::string& support, size_t maxBytes) {
  DataStore store = storeAt(support);
  store.loadAllData(generatedNow());
  size_t bytes = 0;
  double peak = 0;
  for (auto _ : state) {
    PeakMemory memory;
    std::string text = buildBackup(store, generatedNow, maxBytes);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
    peak = std::max(peak, memory.addedMiB());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["days"] = static_cast<double>(store.days().size());
  state.counters["peak MiB"] = peak;
}

void restoreBench(benchmark::State& state, const std::string& text) {
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<varnel::testing::TempDir>();
    DataStore store = storeAt(target->path());
    PeakMemory memory;
    state.ResumeTiming();
    restoreBackup(store, text, generatedNow);
    state.PauseTiming();
    peak = std::max(peak, memory.addedMiB());
    target.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak MiB"] = peak;
}

// The whole generated shop, size limit lifted.
void BM_BuildBackupWholeShop(benchmark::State& state) {
  buildBench(state, ensureGeneratedShop(busyOrSmoke()), kMaxBackupBytes);
}
BENCHMARK(BM_BuildBackupWholeShop)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RestoreBackupWholeShop(benchmark::State& state) {
  const std::string text = backupOf(ensureGeneratedShop(busyOrSmoke()), kMaxBackupBytes);
  restoreBench(state, text);
}
BENCHMARK(BM_RestoreBackupWholeShop)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace varnel::bench
