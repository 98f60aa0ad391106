// The Sales tab over the busy shop with three years of history, on Qt's offscreen platform:
//   - a keystroke in the history search, over the 92 days in memory, to the list updated and
//     painted;
//   - the sale detail sheet of a recent sale, from the tap to the sheet painted;
//   - the sale detail sheet of a refunded sale 1,000 days old (its day brought into memory as the
//     older-days search brings it), from the tap to the sheet painted (goal: under 100 ms; the
//     window's thread is busy that long): the refunds of the sale are looked for in every later day
//     not in memory, on a worker while the sheet shows a busy bar; beside the time, how long until
//     the refund state shows ("refunds_shown_ms"), the resident memory the openings added and the
//     days held in memory afterwards (both must stay where they were);
//   - a search that finds nothing in memory and looks through every older day on disk (the worst
//     case: no day matches, so all three years are read), from the keystroke to the search
//     finished, with its progress shown and the event loop running between its steps.
//
//   build/release/bench/varnel_sales_bench            # the busy shop (generated once under /tmp)
//   build/release/bench/varnel_sales_bench --smoke    # the small shop
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "frame/overlay.h"
#include "frame/theme.h"
#include "bench_ui.h"
#include "model/local_time.h"
#include "ops/app_state.h"
#include "sales/history_screen.h"
#include "shop_generator.h"

namespace varnel::bench {
namespace {

// The generated shop loaded as at start-up, with the Sales tab shown in a 1280 x 720 window.
struct ShownShop {
  BenchApp app{ensureGeneratedShop(smokeRun() ? smokeShop() : busyShop())};
  std::unique_ptr<QWidget> window;
  OverlayHost* host = nullptr;
  SalesHistoryScreen* screen = nullptr;

  ShownShop() {
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    screen = new SalesHistoryScreen(*app.context, window.get());
    column->addWidget(screen);
    host = new OverlayHost(window.get(), &app.state->translator());
    window->resize(1280, 720);
    window->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Runs the event loop until the list has been worked out again and painted.
  void updateAndPaint() {
    QCoreApplication::processEvents();
    screen->list()->viewport()->repaint();
  }
};

// A key pressed and released on the widget, as the keyboard sends it.
void keyClick(QWidget* widget, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &release);
}

ShownShop& shop() {
  static ShownShop* shown = new ShownShop();
  return *shown;
}

void BM_HistorySearchKeystroke(benchmark::State& state) {
  ShownShop& s = shop();
  QLineEdit* field = s.screen->searchField();
  field->setFocus();
  field->clear();
  s.settle();
  // Typing and erasing a product-name fragment: each keystroke filters every sale in memory.
  const QString word = QStringLiteral("milk");
  size_t typed = 0;
  bool erasing = false;
  for (auto _ : state) {
    if (!erasing) {
      const QChar c = word[static_cast<int>(typed)];
      keyClick(field, Qt::Key_A + (c.unicode() - 'a'), QString(c));
      if (++typed == static_cast<size_t>(word.size())) erasing = true;
    } else {
      keyClick(field, Qt::Key_Backspace);
      if (--typed == 0) erasing = false;
    }
    s.updateAndPaint();
  }
  state.counters["sales_in_memory"] = static_cast<double>(s.app.state->data().sales.size());
  state.counters["rows"] = static_cast<double>(s.screen->model()->rowCount());
  field->clear();
  s.settle();
}
BENCHMARK(BM_HistorySearchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaleDetailOpen(benchmark::State& state) {
  ShownShop& s = shop();
  s.screen->searchField()->clear();
  s.settle();
  const std::string id = s.app.state->data().sales.back().id;
  for (auto _ : state) {
    // The tap's work, then the event loop's turns that lay the sheet out and paint the frame.
    s.screen->openSale(id);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QWidget* sheet = s.host->topLayer();
    state.PauseTiming();
    if (!sheet) {
      state.SkipWithError("the detail sheet did not open");
      return;
    }
    keyClick(sheet, Qt::Key_Escape);
    s.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaleDetailOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The process's resident size in MiB, from /proc/self/statm; 0 when unknown.
double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * 4096.0 / (1024.0 * 1024.0);
}

void BM_OldSaleDetailOpen(benchmark::State& state) {
  ShownShop& s = shop();
  s.screen->searchField()->clear();
  s.settle();
  AppState& app = *s.app.state;
  DataStore& store = app.store();
  // The first listed day 1,000 days back (fewer in the small shop), brought into memory as a hit
  // of the older-days search brings it.
  const int back = smokeRun() ? 20 : 1000;
  const std::string wanted = dayKey(subtractRealTime(generatedNow(), std::chrono::hours(24 * back)));
  std::string day;
  for (const std::string& key : store.days()) {
    if (key >= wanted) {
      day = key;
      break;
    }
  }
  if (day.empty()) {
    state.SkipWithError("no day on disk that far back");
    return;
  }
  // The benchmark runs more than once; the first run brings the day in.
  store.loadSalesDay(app.dataToLayOut(), day);
  // A sale of that day with a refund, so the sheet has something to find.
  std::string id;
  for (const Sale& sale : app.data().sales) {
    if (sale.kind == SaleKind::refund && sale.refundOf && dayKey(sale.time) == day) {
      id = *sale.refundOf;
      break;
    }
  }
  if (id.empty()) {
    state.SkipWithError("no refunded sale on that day");
    return;
  }
  const size_t daysBefore = store.loadedDays().size();
  malloc_trim(0);
  const double before = residentMiB();
  bool badge = false;
  double shownMs = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    s.screen->openSale(id);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QWidget* sheet = s.host->topLayer();
    state.PauseTiming();
    if (!sheet) {
      state.SkipWithError("the detail sheet did not open");
      return;
    }
    // The later days are read on a worker while the sheet shows its busy bar; the window's
    // thread is free meanwhile. Then the refund state shows.
    while (sheet->findChild<QWidget*>(QStringLiteral("refundsReading"))) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    shownMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    badge = sheet->findChild<QWidget*>(QStringLiteral("partlyRefunded")) != nullptr;
    keyClick(sheet, Qt::Key_Escape);
    s.settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  malloc_trim(0);
  state.counters["days_back"] = back;
  state.counters["resident_added_MiB"] = residentMiB() - before;
  state.counters["days_loaded_added"] = static_cast<double>(store.loadedDays().size() - daysBefore);
  state.counters["refund_found"] = badge ? 1 : 0;
  state.counters["refunds_shown_ms"] = runs > 0 ? shownMs / runs : 0;
}
BENCHMARK(BM_OldSaleDetailOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_OlderDaysSearch(benchmark::State& state) {
  ShownShop& s = shop();
  QLineEdit* field = s.screen->searchField();
  int round = 0;
  double days = 0;
  for (auto _ : state) {
    // A text no sale holds: every day on disk is read.
    field->setText(QStringLiteral("no such sale %1").arg(++round));
    QCoreApplication::processEvents();
    if (!s.screen->olderSearchRunning()) {
      state.SkipWithError("every day is in memory: there is nothing on disk to search");
      return;
    }
    days = s.screen->olderProgressBar()->maximum();
    while (s.screen->olderSearchRunning()) QCoreApplication::processEvents();
  }
  state.counters["days_on_disk"] = days;
  field->clear();
  s.settle();
}
BENCHMARK(BM_OlderDaysSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  return varnel::bench::runWidgetBenchmarks(argc, argv);
}
