// Completing a sale with all its saves on the stress shop at month end, beside the physical floor:
// writing and flushing the same bytes with a plain loop. The ratio shows what our own work costs
// over the disk.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "shop_generator.h"
#include "testsupport/temp_dir.h"

namespace varnel::bench {
namespace {

namespace fs = std::filesystem;

// Copies the documents the start-up load reads (not the years of older days) into `target`.
void copyStartupDocuments(const std::string& support, const std::string& target, LocalTime now) {
  fs::create_directories(target + "/varnel");
  const std::string startKey = dayKey(subtractRealTime(now, std::chrono::hours(24 * kStartupSalesDays)));
  for (const auto& entry : fs::directory_iterator(support + "/varnel")) {
    const std::string name = entry.path().filename().string();
    bool oldDay = name.rfind("sales-", 0) == 0 && name.substr(6, 10) < startKey;
    bool oldMonth = name.rfind("moves-", 0) == 0 && name.substr(6, 7) < monthKey(now).substr(0, 7) &&
                    name.substr(6, 7) != monthKey(subtractRealTime(now, std::chrono::hours(24 * 31)));
    if (oldDay || oldMonth) continue;
    fs::copy_file(entry.path(), target + "/varnel/" + name, fs::copy_options::overwrite_existing);
  }
}

struct CheckoutFixture {
  testing::TempDir dir;
  LocalTime now = generatedNow();
  std::unique_ptr<AppState> app;

  CheckoutFixture() {
    const ShopSpec spec = smokeRun() ? smokeShop() : stressShop();
    copyStartupDocuments(ensureGeneratedShop(spec), dir.path(), now);
    AppServices services;
    services.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    services.clock = [this] { return now; };
    app = std::make_unique<AppState>(services);
    app->startLoad();
  }

  // Four lines; gives what is due.
  int64_t fillCart() {
    const auto& products = app->data().products;
    for (size_t i = 0; i < 4; ++i) app->addToCart(products.at((i * 7919) % products.size()));
    return computeCartTotals(app->cart(), app->data().settings).total;
  }
};

void BM_CheckoutWithSaves(benchmark::State& state) {
  CheckoutFixture f;
  // The first checkout of a run encodes every record of the documents it writes; the later ones
  // reuse the texts of the records that did not change. It is measured on its own below.
  f.app->checkout({Payment{PayMethod::card, f.fillCart()}});
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int64_t due = f.fillCart();
    f.now += std::chrono::milliseconds(10);
    state.ResumeTiming();
    auto result = f.app->checkout({Payment{PayMethod::card, due}});
    if (!result.save.ok()) state.SkipWithError(result.save.error->c_str());
  }
  // What one checkout writes: the day's sales, counters, products and the month's moves.
  for (const char* prefix : {"products.json", "counters.json"})
    bytes += static_cast<int64_t>(fs::file_size(f.dir.path() + "/varnel/" + prefix + ".json"));
  bytes += static_cast<int64_t>(
      fs::file_size(f.dir.path() + "/varnel/" + salesDocumentName(dayKey(f.now)) + ".json"));
  bytes += static_cast<int64_t>(
      fs::file_size(f.dir.path() + "/varnel/" + movesDocumentName(monthKey(f.now)) + ".json"));
  state.counters["bytes written"] = static_cast<double>(bytes);
  state.counters["products"] = static_cast<double>(f.app->data().products.size());
}
BENCHMARK(BM_CheckoutWithSaves)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first checkout after the start-up load, which encodes the documents whole.
void BM_FirstCheckoutAfterStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<CheckoutFixture>();
    int64_t due = f->fillCart();
    state.ResumeTiming();
    auto result = f->app->checkout({Payment{PayMethod::card, due}});
    if (!result.save.ok()) state.SkipWithError(result.save.error->c_str());
    state.PauseTiming();
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstCheckoutAfterStart)->Unit(benchmark::kMillisecond)->Iterations(3);

// The physical floor: the same four files' bytes written through a temporary file, flushed and
// renamed, with nothing computed.
void BM_PlainWriteAndFlushFloor(benchmark::State& state) {
  CheckoutFixture f;
  int64_t due = f.fillCart();
  f.app->checkout({Payment{PayMethod::card, due}});
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string name : {std::string("products.json"), std::string("counters.json"),
                                 salesDocumentName(dayKey(f.now)), movesDocumentName(monthKey(f.now))}) {
    std::string path = f.dir.path() + "/varnel/" + name + ".json";
    files.emplace_back(path, testing::readFileBytes(path));
  }
  for (auto _ : state) {
    for (const auto& [path, bytes] : files) {
      std::string tmp = path + ".floor";
      int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::fsync(fd);
      ::close(fd);
      ::rename(tmp.c_str(), path.c_str());
    }
  }
}
BENCHMARK(BM_PlainWriteAndFlushFloor)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace varnel::bench
