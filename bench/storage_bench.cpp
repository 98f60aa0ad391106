// Start-up load, a year's range load and the saves of the two largest documents, on the generated
// busy shop (and the stress catalogue for saving products). Bytes read per second are reported
// beside each time so the cost of our own mapping over the JSON parse shows.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "ops/app_state.h"
#include "shop_generator.h"
#include "storage/data_store.h"
#include "testsupport/temp_dir.h"

namespace varnel::bench {
namespace {

ShopSpec busyOrSmoke() { return smokeRun() ? smokeShop() : busyShop(); }

DataStore storeAt(const std::string& support) {
  return DataStore(DataFolder::createDataFolder([support] { return std::optional<std::string>(support); }));
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), 0 when it cannot be read.
double statusKb(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      unsigned long v = 0;
      if (std::sscanf(line + n + 1, "%lu", &v) == 1) kb = static_cast<double>(v);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

// Page faults of the process so far (each first touch of fresh memory is one).
double minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

// Resets the process's peak resident size to what is resident now, so that the next reading of
// VmHWM is the peak of what runs in between.
void resetPeakResident() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

void BM_LoadAllData(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  const LocalTime now = generatedNow();
  int64_t bytes = startupBytes(support, now);
  // The memory that one load adds to the process, measured once, untimed, from a heap that has
  // given back what earlier benchmarks freed: at its peak, and what stays with the data.
  double peak = 0, kept = 0, faults = 0;
  {
    malloc_trim(0);
    const double base = statusKb("VmRSS");
    resetPeakResident();
    faults = minorFaults();
    DataStore store = storeAt(support);
    ShopData data = store.loadAllData(now);
    benchmark::DoNotOptimize(data);
    faults = minorFaults() - faults;
    peak = statusKb("VmHWM") - base;
    kept = statusKb("VmRSS") - base;
  }
  size_t sales = 0;
  for (auto _ : state) {
    DataStore store = storeAt(support);
    ShopData data = store.loadAllData(now);
    sales = data.sales.size();
    benchmark::DoNotOptimize(data);
    // Freeing the records is not part of a load.
    state.PauseTiming();
    data = ShopData();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["sales"] = static_cast<double>(sales);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak MB"] = peak / 1024;
  state.counters["kept MB"] = kept / 1024;
  state.counters["page faults"] = faults;
}
BENCHMARK(BM_LoadAllData)->Unit(benchmark::kMillisecond);

// The files a load reads, in the order it reads them: the start-up's documents, or the sales days
// of the year before `now` that the start-up leaves out.
std::vector<std::string> filesOf(const std::string& support, LocalTime now, bool startup) {
  std::vector<std::string> files;
  const std::string startKey = dayKey(subtractRealTime(now, std::chrono::hours(24 * kStartupSalesDays)));
  const std::string yearKey = dayKey(subtractRealTime(now, std::chrono::hours(24 * 365)));
  const TimeParts p = timeParts(now);
  const std::string thisMonth = monthKey(now), lastMonth = monthKey(makeLocalTime(p.year, p.month - 1, 1));
  for (const auto& entry : std::filesystem::directory_iterator(support + "/varnel")) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".json.json")) continue;
    const bool day = name.starts_with("sales-");
    bool wanted;
    if (startup) {
      const bool fixed = !day && !name.starts_with("moves-") && !name.starts_with("entries-");
      wanted = fixed || (day && name.substr(6, 10) >= startKey) ||
               name == movesDocumentName(thisMonth) + ".json" || name == movesDocumentName(lastMonth) + ".json" ||
               name == entriesDocumentName(p.year) + ".json";
    } else {
      wanted = day && name.substr(6, 10) >= yearKey && name.substr(6, 10) < startKey;
    }
    if (wanted) files.push_back(entry.path().string());
  }
  return files;
}

// The floor of a load: reading the same files and parsing them with simdjson, nothing mapped.
// Gives the bytes read.
int64_t parseFiles(simdjson::dom::parser& parser, const std::vector<std::string>& files) {
  int64_t bytes = 0;
  for (const auto& file : files) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(file).get(text)) continue;
    simdjson::dom::element root;
    auto error = parser.parse(text).get(root);
    benchmark::DoNotOptimize(error);
    bytes += static_cast<int64_t>(text.size());
  }
  return bytes;
}

void parseFloor(benchmark::State& state, bool startup) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  const std::vector<std::string> files = filesOf(support, generatedNow(), startup);
  simdjson::dom::parser parser;
  int64_t bytes = 0;
  for (auto _ : state) bytes = parseFiles(parser, files);
  state.SetBytesProcessed(bytes * state.iterations());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_LoadAllDataParseFloor(benchmark::State& state) { parseFloor(state, true); }
BENCHMARK(BM_LoadAllDataParseFloor)->Unit(benchmark::kMillisecond);

void BM_LoadSalesInRangeOneYearParseFloor(benchmark::State& state) { parseFloor(state, false); }
BENCHMARK(BM_LoadSalesInRangeOneYearParseFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loads, each in a process of its own, as when the program starts: the heap is new, so
// every page that the records take is touched for the first time. The loops above run on a heap
// that earlier rounds have warmed. The floor is measured the same way.
enum class FreshRun { load, floor, yearLoad, yearFloor };
constexpr const char* kFreshChildFlag = "--fresh-child";

struct FreshResult {
  double seconds = 0;
  double faults = 0;
  double peakKb = 0;
};

// Runs in the spawned process: one timed run, then its figures on standard output.
FreshResult freshRun(FreshRun what, const std::string& support) {
  const LocalTime now = generatedNow();
  FreshResult result;
  auto timed = [&](auto&& work) {
    const double faults = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    work();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.faults = minorFaults() - faults;
  };
  auto parseAll = [](const std::vector<std::string>& files) {
    simdjson::dom::parser parser;
    parseFiles(parser, files);
  };
  switch (what) {
    case FreshRun::load:
      timed([&] {
        DataStore store = storeAt(support);
        ShopData data = store.loadAllData(now);
        benchmark::DoNotOptimize(data);
      });
      break;
    case FreshRun::floor: {
      const std::vector<std::string> files = filesOf(support, now, true);
      timed([&] { parseAll(files); });
      break;
    }
    case FreshRun::yearLoad: {
      DataStore store = storeAt(support);
      ShopData data = store.loadAllData(now);
      timed([&] { store.loadSalesInRange(data, subtractRealTime(now, std::chrono::hours(24 * 365)), now); });
      break;
    }
    case FreshRun::yearFloor: {
      // As for the load, the start-up's documents are read first, untimed.
      DataStore store = storeAt(support);
      ShopData data = store.loadAllData(now);
      const std::vector<std::string> files = filesOf(support, now, false);
      timed([&] { parseAll(files); });
      break;
    }
  }
  result.peakKb = statusKb("VmHWM");
  return result;
}

std::optional<FreshResult> spawnFresh(FreshRun what, const std::string& support) {
  std::vector<std::string> args{kFreshChildFlag, std::to_string(static_cast<int>(what)), support};
  if (smokeRun()) args.push_back("--smoke");
  const auto child = spawnSelf(args);
  if (!child) return std::nullopt;
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(child->output, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  FreshResult result;
  if (!finishChild(*child) ||
      std::sscanf(out.c_str(), "%lf %lf %lf", &result.seconds, &result.faults, &result.peakKb) != 3)
    return std::nullopt;
  return result;
}

void freshBenchmark(benchmark::State& state, FreshRun what) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  FreshResult last;
  for (auto _ : state) {
    auto run = spawnFresh(what, support);
    if (!run) {
      state.SkipWithError("the fresh process did not report");
      return;
    }
    state.SetIterationTime(run->seconds);
    last = *run;
  }
  state.counters["page faults"] = last.faults;
  state.counters["process peak MB"] = last.peakKb / 1024;
}

void BM_LoadAllDataFreshProcess(benchmark::State& state) { freshBenchmark(state, FreshRun::load); }
BENCHMARK(BM_LoadAllDataFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_LoadAllDataParseFloorFreshProcess(benchmark::State& state) { freshBenchmark(state, FreshRun::floor); }
BENCHMARK(BM_LoadAllDataParseFloorFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_LoadSalesInRangeOneYearFreshProcess(benchmark::State& state) { freshBenchmark(state, FreshRun::yearLoad); }
BENCHMARK(BM_LoadSalesInRangeOneYearFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_LoadSalesInRangeOneYearParseFloorFreshProcess(benchmark::State& state) {
  freshBenchmark(state, FreshRun::yearFloor);
}
BENCHMARK(BM_LoadSalesInRangeOneYearParseFloorFreshProcess)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Deleting a product of the busy shop that was sold long ago (so every day may have to be read)
// and one never sold, on a copy of the shop; the resident memory before and after is reported.
size_t residentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  if (std::fscanf(f, "%lu %lu", &size, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * 4;
}

void BM_DeleteProduct(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  testing::TempDir copy;
  std::filesystem::copy(support + "/varnel", copy.path() + "/varnel");
  LocalTime now = generatedNow();
  AppServices services;
  services.appSupportFolder = [&] { return std::optional<std::string>(copy.path()); };
  services.clock = [&] { return now; };
  AppState app(services);
  app.startLoad();
  double before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A product no sale names: the delete searches every day on disk before removing it.
    Product fresh("Never sold", 100);
    app.saveProduct(fresh);
    auto product = app.data().products.find(fresh.id);
    before = static_cast<double>(residentKb());
    state.ResumeTiming();
    auto saved = app.deleteProduct(product);
    state.PauseTiming();
    after = static_cast<double>(residentKb());
    if (!saved.ok()) state.SkipWithError(saved.error->c_str());
    state.ResumeTiming();
  }
  state.counters["RSS before MB"] = before / 1024;
  state.counters["RSS after MB"] = after / 1024;
}
BENCHMARK(BM_DeleteProduct)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadSalesInRangeOneYear(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  const LocalTime now = generatedNow();
  for (auto _ : state) {
    state.PauseTiming();
    DataStore store = storeAt(support);
    ShopData data = store.loadAllData(now);
    size_t before = data.sales.size();
    const double faults = minorFaults();
    state.ResumeTiming();
    store.loadSalesInRange(data, subtractRealTime(now, std::chrono::hours(24 * 365)), now);
    state.PauseTiming();
    state.counters["page faults"] = minorFaults() - faults;
    state.counters["sales loaded"] = static_cast<double>(data.sales.size() - before);
    data = ShopData();
    state.ResumeTiming();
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

// The entry of a spawned process of the fresh-process benchmarks: `--fresh-child KIND DIR`.
bool runFreshChild(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[1], kFreshChildFlag) != 0) return false;
  if (argc > 4 && std::strcmp(argv[4], "--smoke") == 0) setSmokeRun(true);
  const FreshResult r = freshRun(static_cast<FreshRun>(std::atoi(argv[2])), argv[3]);
  std::printf("%.9f %.0f %.0f\n", r.seconds, r.faults, r.peakKb);
  return true;
}

}  // namespace varnel::bench
