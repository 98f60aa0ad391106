// The Reports tab over the generated busy shop: the time from choosing a range to the page drawn
// with its cards and chart (days of the range already in memory). A program of its own, since it
// needs widgets.
//
//   build/release/bench/varnel_reports_bench             # the busy shop (generated once under /tmp)
//   build/release/bench/varnel_reports_bench --smoke     # the small shop
//   build/release/bench/varnel_reports_bench --shots DIR # screenshots of the tab into DIR
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/overlay.h"
#include "frame/qt_services.h"
#include "frame/theme.h"
#include "bench_ui.h"
#include "ops/app_state.h"
#include "reports/drawer_card.h"
#include "reports/reports_screen.h"
#include "shop_generator.h"
#include "testsupport/temp_dir.h"

#ifndef VARNEL_SOURCE_DIR
#error "VARNEL_SOURCE_DIR must name the source tree"
#endif

namespace varnel::bench {
namespace {

// The app state over a shop's support folder at the generator's clock, and a window with an
// overlay host holding the Reports page.
struct Harness {
  BenchApp app;
  std::unique_ptr<QWidget> window;
  ReportsPage* page = nullptr;

  explicit Harness(const std::string& support, int width, int height) : app(support, readSourceAsset) {
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    new OverlayHost(window.get(), &app.state->translator());
    window->resize(width, height);
  }

  void showPage() {
    page = new ReportsPage(*app.context, [] { return generatedNow(); });
    window->layout()->addWidget(page);
    window->show();
    settle();
  }

  static void settle() {
    for (int i = 0; i < 6; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
};

void BM_ReportsTabShownAfterRangeChosen(benchmark::State& st) {
  const std::string support = ensureGeneratedShop(smokeRun() ? smokeShop() : busyShop());
  Harness h(support, 1280, 720);
  h.showPage();
  const ReportRange ranges[] = {static_cast<ReportRange>(st.range(0)), ReportRange::week};
  size_t i = 0;
  for (auto _ : st) {
    // Alternate with another range so that every pass computes and rebuilds for real.
    h.page->chooseRange(ranges[i++ % 2]);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap frame = h.window->grab();
    benchmark::DoNotOptimize(frame);
    st.PauseTiming();
    Harness::settle();
    st.ResumeTiming();
  }
  st.counters["documents"] =
      h.page->report() ? static_cast<double>(h.page->report()->saleCount) : 0.0;
}
BENCHMARK(BM_ReportsTabShownAfterRangeChosen)
    ->Arg(static_cast<int>(ReportRange::month))
    ->Arg(static_cast<int>(ReportRange::today))
    ->Unit(benchmark::kMillisecond);

// ---- Screenshots -------------------------------------------------------------------------------

void save(QWidget* w, const QString& dir, const QString& name) {
  Harness::settle();
  w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

int writeShots(const QString& dir) {
  QDir().mkpath(dir);
  const std::string generated = ensureGeneratedShop(smokeRun() ? smokeShop() : busyShop());
  struct Look {
    const char* name;
    bool dark;
    const char* language;
  };
  const Look looks[] = {{"light", false, "en"}, {"dark", true, "en"}, {"arabic", false, "ar"}};
  for (const Look& look : looks) {
    // A copy of the shop, so that opening a shift or a language change never touches the cache.
    testing::TempDir copy;
    std::filesystem::copy(generated, copy.path(), std::filesystem::copy_options::recursive);
    applyTheme(look.dark ? darkTheme() : lightTheme());
    for (auto [w, h, tag] : {std::tuple{1280, 720, "wide"}, std::tuple{600, 800, "narrow"},
                             std::tuple{360, 740, "phone"}}) {
      Harness harness(copy.path(), w, h);
      harness.app.state->setLanguage(look.language);
      const bool rtl = std::strcmp(look.language, "ar") == 0;
      QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
      harness.window->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
      harness.showPage();
      const QString base = QStringLiteral("%1-%2").arg(QString::fromLatin1(tag), QString::fromLatin1(look.name));
      save(harness.window.get(), dir, base + QStringLiteral("-today"));
      harness.page->chooseRange(ReportRange::month);
      save(harness.window.get(), dir, base + QStringLiteral("-month"));
      // The whole page at once, as if the window were tall enough.
      harness.window->resize(w, 2200);
      save(harness.window.get(), dir, base + QStringLiteral("-month-full"));
      harness.page->chooseRange(ReportRange::today);
      save(harness.window.get(), dir, base + QStringLiteral("-today-full"));
      harness.window->resize(w, h);
      if (std::strcmp(tag, "phone") == 0) continue;
      // The drawer: open a shift, then its sheets.
      if (!findOpenShift(harness.app.state->data())) (void)harness.app.state->openShiftAndSave(15000);
      Harness::settle();
      save(harness.window.get(), dir, base + QStringLiteral("-drawer-open"));
      harness.page->drawerCard()->showPayInOutSheet();
      save(harness.window.get(), dir, base + QStringLiteral("-sheet-payinout"));
      OverlayHost* host = OverlayHost::of(harness.page);
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      if (host && host->topLayer()) QCoreApplication::sendEvent(host->topLayer(), &esc);
      Harness::settle();
      harness.page->drawerCard()->showCloseShiftSheet();
      save(harness.window.get(), dir, base + QStringLiteral("-sheet-close"));
      if (host && host->topLayer()) QCoreApplication::sendEvent(host->topLayer(), &esc);
      Harness::settle();
      harness.page->exportReport();
      save(harness.window.get(), dir, base + QStringLiteral("-sheet-export"));
      if (host && host->topLayer()) QCoreApplication::sendEvent(host->topLayer(), &esc);
      Harness::settle();
    }
  }
  return 0;
}

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  return varnel::bench::runWidgetBenchmarks(argc, argv, varnel::bench::writeShots);
}
