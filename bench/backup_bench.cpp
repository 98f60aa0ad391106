// Backups of the generated busy shop: building the whole text and restoring it into an empty
// folder. Beside the time, each reports the backup's size and the peak resident memory the step
// added to what the process already held ("peak MiB"), read from the high-water mark after a reset.
// The busy shop's three years of history make a backup of several hundred MB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <simdjson.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/local_time.h"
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

std::string backupOf(const std::string& support) {
  DataStore store = storeAt(support);
  store.loadAllData(generatedNow());
  return buildBackup(store, generatedNow);
}

// ---- Benchmarks ------------------------------------------------------------------------------

void buildBench(benchmark::State& state, const std::string& support) {
  DataStore store = storeAt(support);
  store.loadAllData(generatedNow());
  size_t bytes = 0;
  double peak = 0;
  for (auto _ : state) {
    PeakMemory memory;
    std::string text = buildBackup(store, generatedNow);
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

// The whole generated shop as one text in memory.
void BM_BuildBackupWholeShop(benchmark::State& state) { buildBench(state, ensureGeneratedShop(busyOrSmoke())); }
BENCHMARK(BM_BuildBackupWholeShop)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RestoreBackupWholeShop(benchmark::State& state) {
  const std::string text = backupOf(ensureGeneratedShop(busyOrSmoke()));
  restoreBench(state, text);
}
BENCHMARK(BM_RestoreBackupWholeShop)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- To and from a file, beside the floors ------------------------------------------------------
//
// What the Back up and Restore rows do with the busy shop: the backup written to a file atomically
// as it is built (saveBackupFile), and a backup file read, checked, written into an empty data
// folder and loaded again, as the restore flow does. Each is reported beside floors measured in the
// same run, since the machine's load moves every figure:
//   floor_parse_ms        every document of the shop parsed once by the fast parser, from memory;
//   floor_write_flush_ms  the backup's bytes written to one file and flushed.

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes the bytes to a temporary file beside `path`, flushes it and renames it into place.
void writeAndFlush(const std::string& path, std::string_view bytes) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + temp);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("write failed");
    }
    done += static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  fs::rename(temp, path);
}

// Every document the backup holds, as stored, each with the fast parser's padding.
std::vector<simdjson::padded_string> shopDocuments(const std::string& support) {
  DataStore store = storeAt(support);
  store.loadAllData(generatedNow());
  std::vector<simdjson::padded_string> docs;
  for (const auto& name : backupDocumentNames(store.days(), generatedNow()))
    if (auto doc = store.folder().readDocumentPadded(name)) docs.push_back(std::move(*doc));
  return docs;
}

// The parse floor: each document parsed once, one parser for all.
double parseFloorSeconds(const std::vector<simdjson::padded_string>& docs) {
  const auto start = std::chrono::steady_clock::now();
  simdjson::dom::parser parser;
  for (const auto& doc : docs) {
    simdjson::dom::element root;
    if (parser.parse(doc).get(root) != simdjson::SUCCESS) throw std::runtime_error("parse failed");
    benchmark::DoNotOptimize(root);
  }
  return secondsSince(start);
}

double writeFloorSeconds(const std::string& path, std::string_view bytes) {
  const auto start = std::chrono::steady_clock::now();
  writeAndFlush(path, bytes);
  const double seconds = secondsSince(start);
  fs::remove(path);
  return seconds;
}

void BM_BackupToFile(benchmark::State& state) {
  const std::string support = ensureGeneratedShop(busyOrSmoke());
  const auto docs = shopDocuments(support);
  DataStore store = storeAt(support);
  store.loadAllData(generatedNow());
  varnel::testing::TempDir out;
  const std::string file = out.path() + "/varnel-backup.json";
  size_t bytes = 0;
  double parseFloor = 0, writeFloor = 0, peak = 0;
  for (auto _ : state) {
    PeakMemory memory;
    saveBackupFile(store, file, generatedNow);
    state.PauseTiming();
    peak = std::max(peak, memory.addedMiB());
    const std::string text = varnel::testing::readFileBytes(file);
    bytes = text.size();
    parseFloor += parseFloorSeconds(docs);
    writeFloor += writeFloorSeconds(out.path() + "/floor.json", text);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak MiB"] = peak;
  state.counters["floor_parse_ms"] = 1000.0 * parseFloor / n;
  state.counters["floor_write_flush_ms"] = 1000.0 * writeFloor / n;
}
BENCHMARK(BM_BackupToFile)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor of a restore: every document the restore wrote parsed once by the fast parser and
// written to a file of its own, then every file flushed, as the restore's commit does. The
// documents are read from the restored folder one at a time; only the parse, the writes and the
// flushes are timed.
double restoreFloorSeconds(const std::string& restoredFolder, const std::string& floorFolder) {
  fs::create_directories(floorFolder);
  double seconds = 0;
  simdjson::dom::parser parser;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(restoredFolder)) {
    if (!entry.is_regular_file()) continue;
    const simdjson::padded_string doc = simdjson::padded_string::load(entry.path().string()).value();
    const auto start = std::chrono::steady_clock::now();
    simdjson::dom::element root;
    if (parser.parse(doc).get(root) != simdjson::SUCCESS) throw std::runtime_error("parse failed");
    benchmark::DoNotOptimize(root);
    const std::string file = floorFolder + "/" + entry.path().filename().string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file);
    size_t done = 0;
    while (done < doc.size()) {
      const ssize_t n = ::write(fd, doc.data() + done, doc.size() - done);
      if (n <= 0) throw std::runtime_error("write failed");
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    written.push_back(file);
    seconds += secondsSince(start);
  }
  const auto start = std::chrono::steady_clock::now();
  for (const auto& file : written) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
  }
  seconds += secondsSince(start);
  fs::remove_all(floorFolder);
  return seconds;
}

// A backup file of the shop restored into an empty folder as the restore flow does it: read as a
// stream, checked, written, committed (then loaded, not timed: the load is the start-up's own).
// Goals: peak memory under 128 MiB whatever the backup's size, and time at most twice the floor
// (restore_vs_floor <= 2).
void restoreFileBench(benchmark::State& state, const ShopSpec& spec) {
  const std::string support = ensureGeneratedShop(spec);
  varnel::testing::TempDir out;
  const std::string file = out.path() + "/varnel-backup.json";
  double backupPeak = 0;
  {
    DataStore store = storeAt(support);
    store.loadAllData(generatedNow());
    PeakMemory memory;
    saveBackupFile(store, file, generatedNow);
    backupPeak = memory.addedMiB();
  }
  const auto bytes = static_cast<double>(fs::file_size(file));
  double floor = 0, restored = 0, peak = 0, loadPeak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<varnel::testing::TempDir>();
    DataStore store = storeAt(target->path());
    PeakMemory memory;
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    restoreBackupFile(store, file, generatedNow);
    state.PauseTiming();
    restored += secondsSince(start);
    peak = std::max(peak, memory.addedMiB());
    ShopData data = store.loadAllData(generatedNow());
    benchmark::DoNotOptimize(data);
    loadPeak = std::max(loadPeak, memory.addedMiB());
    floor += restoreFloorSeconds(target->path() + "/varnel", out.path() + "/floor");
    target.reset();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["MB"] = bytes / 1e6;
  state.counters["peak MiB"] = peak;
  state.counters["peak_with_load_MiB"] = loadPeak;
  state.counters["backup_peak_MiB"] = backupPeak;
  state.counters["floor_ms"] = 1000.0 * floor / n;
  state.counters["restore_vs_floor"] = floor > 0 ? restored / floor : 0;
}

void BM_RestoreFromFile(benchmark::State& state) { restoreFileBench(state, busyOrSmoke()); }
BENCHMARK(BM_RestoreFromFile)->Unit(benchmark::kMillisecond)->Iterations(2);

// Ten years of the busy shop: a backup of about 2 GB, above what a restore held in memory could
// take, made and restored in bounded memory. Its shop is generated once (several minutes) and
// reused; the quick pass runs the small shop instead.
void BM_RestoreTenYearsFromFile(benchmark::State& state) {
  restoreFileBench(state, smokeRun() ? smokeShop() : decadeShop());
}
BENCHMARK(BM_RestoreTenYearsFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace varnel::bench
