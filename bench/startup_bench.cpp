// Start-up of the real app over the generated busy shop: the time from starting the process to the
// first frame drawn with the loaded data (the home shell), the time to the loading screen's first
// frame (loading_screen_ms), and the process's memory at that moment. Processor times stay close
// to their quiet values on a busy machine, where the wall-clock times do not: the user-interface
// thread's by the loading screen's frame (loading_cpu_ms; the other threads run beside it) and the
// whole process's by the loaded frame (loaded_cpu_ms, the start-up load on its worker included).
//
// Each iteration starts this program again as a child that runs the app library's entry with the
// generated shop as its data folder, the generator's clock and no network (the update check finds
// nothing), on Qt's offscreen platform unless
// another is asked for (QT_QPA_PLATFORM=xcb under xvfb-run). The child reports its memory and
// closes the window once the loaded frame is drawn; the parent times the child from its spawn to
// that report.
//
// Beside it, the floor: the same program started to show one bare window with a label, timed from
// its spawn to that window's first frame (BM_BareWindowFloor).
//
//   build/release/bench/varnel_startup_bench            # the busy shop (generated once under /tmp)
//   build/release/bench/varnel_startup_bench --smoke    # the small shop
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app_entry.h"
#include "child_process.h"
#include "frame/ui_context.h"
#include "shop_generator.h"

namespace varnel::bench {
namespace {

constexpr const char* kChildFlag = "--startup-child";
constexpr const char* kBareChildFlag = "--bare-window-child";

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    long kb = 0;
    for (char c : line.substr(field.size() + 1)) {
      if (c >= '0' && c <= '9') kb = kb * 10 + (c - '0');
    }
    return kb;
  }
  return 0;
}

// The processor time used so far by the process or by the calling thread, in microseconds.
long cpuMicros(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return long(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The update check finds nothing, at once and without the network: a benchmark sends no traffic.
class NoNetwork : public HttpClient {
 public:
  void get(const QUrl&, int, std::function<void(std::optional<Response>)> done) override {
    if (done) done(std::nullopt);
  }
};

int runChild(char* program, const std::string& supportDir) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  NoNetwork noNetwork;
  AppRunOptions options;
  options.http = &noNetwork;
  options.appSupportFolder = [supportDir]() -> std::optional<std::string> { return supportDir; };
  options.clock = [] { return generatedNow(); };
  options.onLoadingFrameDrawn = [](QWidget*) {
    std::printf("loading %ld\n", cpuMicros(CLOCK_THREAD_CPUTIME_ID));
    std::fflush(stdout);
  };
  options.onLoadedFrameDrawn = [](QWidget* window) {
    std::printf("drawn %ld %ld %ld\n", statusKb("VmRSS"), statusKb("VmHWM"),
                cpuMicros(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stdout);
    window->close();  // the last window: the app quits
  };
  char* args[] = {program, nullptr};
  return varnelRunWith(1, args, options);
}

// The floor of the loading screen: a Qt program that shows one window with one label and nothing
// else. The same program (and so the same libraries to load) as the app's child, on the same
// platform; it reports its first frame as the app reports its loading screen's.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      // Once the paint has returned and the frame has gone to the screen.
      QTimer::singleShot(0, [] {
        std::printf("loading 0\ndrawn 0 0 0\n");
        std::fflush(stdout);
        QApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool reported_ = false;
};

int runBareChild(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  (void)argc;
  QLabel window(QStringLiteral("Loading"));
  FirstPaint watcher;
  window.installEventFilter(&watcher);
  window.resize(1280, 720);
  window.show();
  return app.exec();
}

struct ChildRun {
  double loadingSeconds = 0;  // to the loading screen drawn
  double seconds = 0;
  long rssKb = 0;
  long peakKb = 0;
  long loadingCpuMicros = 0;
  long loadedCpuMicros = 0;
};

std::optional<ChildRun> spawnChild(const std::string& supportDir, const char* childFlag = kChildFlag) {
  const std::vector<std::string> args{childFlag, supportDir};
  const auto start = std::chrono::steady_clock::now();
  const auto child = spawnSelf(args);
  if (!child) return std::nullopt;

  std::string line;
  char c;
  auto loading = start;
  long loadingCpu = 0;
  for (;;) {
    line.clear();
    while (read(child->output, &c, 1) == 1 && c != '\n') line.push_back(c);
    if (line.rfind("loading", 0) != 0) break;
    loading = std::chrono::steady_clock::now();
    std::sscanf(line.c_str(), "loading %ld", &loadingCpu);
  }
  const auto drawn = std::chrono::steady_clock::now();
  finishChild(*child);

  ChildRun run;
  run.seconds = std::chrono::duration<double>(drawn - start).count();
  run.loadingSeconds = std::chrono::duration<double>(loading - start).count();
  run.loadingCpuMicros = loadingCpu;
  if (std::sscanf(line.c_str(), "drawn %ld %ld %ld", &run.rssKb, &run.peakKb, &run.loadedCpuMicros) < 2) {
    return std::nullopt;
  }
  return run;
}

void BM_StartupToLoadedShell(benchmark::State& state) {
  const std::string dir = ensureGeneratedShop(smokeRun() ? smokeShop() : busyShop());
  long maxRss = 0;
  long maxPeak = 0;
  double loadingTotal = 0;
  double loadingCpuTotal = 0;
  double loadedCpuTotal = 0;
  for (auto _ : state) {
    const std::optional<ChildRun> run = spawnChild(dir);
    if (!run) {
      state.SkipWithError("the app did not report a drawn frame");
      return;
    }
    state.SetIterationTime(run->seconds);
    loadingTotal += run->loadingSeconds;
    loadingCpuTotal += double(run->loadingCpuMicros);
    loadedCpuTotal += double(run->loadedCpuMicros);
    maxRss = std::max(maxRss, run->rssKb);
    maxPeak = std::max(maxPeak, run->peakKb);
  }
  // Process start to the loading screen's first frame, averaged over the runs.
  state.counters["loading_screen_ms"] = 1000.0 * loadingTotal / double(state.iterations());
  state.counters["loading_cpu_ms"] = loadingCpuTotal / 1000.0 / double(state.iterations());
  state.counters["loaded_cpu_ms"] = loadedCpuTotal / 1000.0 / double(state.iterations());
  state.counters["rss_MB"] = double(maxRss) / 1024.0;
  state.counters["peak_MB"] = double(maxPeak) / 1024.0;
}
BENCHMARK(BM_StartupToLoadedShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Process start to the first frame of a bare window: what the loading screen's time is set beside.
void BM_BareWindowFloor(benchmark::State& state) {
  for (auto _ : state) {
    const std::optional<ChildRun> run = spawnChild({}, kBareChildFlag);
    if (!run) {
      state.SkipWithError("the bare window did not report a drawn frame");
      return;
    }
    state.SetIterationTime(run->seconds);
  }
}
BENCHMARK(BM_BareWindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], varnel::bench::kChildFlag) == 0) {
    return varnel::bench::runChild(argv[0], argv[2]);
  }
  if (argc >= 2 && std::strcmp(argv[1], varnel::bench::kBareChildFlag) == 0) {
    return varnel::bench::runBareChild(argc, argv);
  }
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      varnel::bench::setSmokeRun(true);
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
