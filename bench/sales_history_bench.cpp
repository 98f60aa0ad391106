// The Sales tab over the busy shop with three years of history, on Qt's offscreen platform:
//   - a keystroke in the history search, over the 92 days in memory, to the list updated and
//     painted;
//   - the sale detail sheet of a recent sale, from the tap to the sheet painted;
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
#include <memory>
#include <string>
#include <vector>

#include "frame/overlay.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "sales/history_screen.h"
#include "shop_generator.h"

namespace varnel::bench {
namespace {

class NoNetwork : public HttpClient {
 public:
  void get(const QUrl&, int, std::function<void(std::optional<Response>)> done) override {
    if (done) done(std::nullopt);
  }
};
class NoUrls : public UrlOpener {
 public:
  bool open(const QUrl&) override { return false; }
};
class Light : public DarkModeSource {
 public:
  bool isDark() const override { return false; }
  void onChange(std::function<void(bool)>) override {}
};
class NoLog : public DebugLog {
 public:
  void write(const std::string&) override {}
};
class NoFiles : public FileDialogs {
 public:
  void pickFile(const std::string&, const std::vector<std::string>&,
                std::function<void(std::optional<ChosenFile>)> done) override {
    done(std::nullopt);
  }
  void pickSavePath(const std::string&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  void saveFile(const std::string&, std::string, std::function<void(SaveFileOutcome)> done) override {
    done(SaveFileOutcome{});
  }
};
class NoPrinter : public PrintService {
 public:
  void printPdf(const std::string&, std::string, std::function<void(Outcome)> done) override {
    done(Outcome{});
  }
};

// The generated shop loaded as at start-up, with the Sales tab shown in a 1280 x 720 window.
struct ShownShop {
  NoNetwork http;
  NoUrls urls;
  Light dark;
  NoLog log;
  NoFiles files;
  NoPrinter printer;
  std::unique_ptr<AppState> state;
  std::unique_ptr<UiContext> ctx;
  std::unique_ptr<QWidget> window;
  OverlayHost* host = nullptr;
  SalesHistoryScreen* screen = nullptr;

  ShownShop() {
    const std::string dir = ensureGeneratedShop(smokeRun() ? smokeShop() : busyShop());
    AppServices services;
    services.appSupportFolder = [dir]() -> std::optional<std::string> { return dir; };
    services.clock = [] { return generatedNow(); };
    state = std::make_unique<AppState>(std::move(services));
    state->startLoad();
    ctx = std::make_unique<UiContext>(UiContext{*state, log, http, urls, dark, files, printer});
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    screen = new SalesHistoryScreen(*ctx, window.get());
    column->addWidget(screen);
    host = new OverlayHost(window.get(), &state->translator());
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
  state.counters["sales_in_memory"] = static_cast<double>(s.state->data().sales.size());
  state.counters["rows"] = static_cast<double>(s.screen->model()->rowCount());
  field->clear();
  s.settle();
}
BENCHMARK(BM_HistorySearchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaleDetailOpen(benchmark::State& state) {
  ShownShop& s = shop();
  s.screen->searchField()->clear();
  s.settle();
  const std::string id = s.state->data().sales.back().id;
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
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      varnel::bench::setSmokeRun(true);
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  QApplication app(count, args.data());
  varnel::applyTheme(varnel::lightTheme());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
