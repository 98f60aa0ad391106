// The receipt and the end of a sale, with the widgets: building the PDF of a 30-line and a
// 300-line receipt, and on the stress shop at month end the time from "Complete sale" to the
// completion sheet drawn, beside the bare checkout (the same sale and saves with no window).
//
//   build/release/bench/varnel_receipt_bench            # the stress shop (generated once under /tmp)
//   build/release/bench/varnel_receipt_bench --smoke    # the small shop
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_ui.h"
#include "frame/frame_test_util.h"
#include "frame/qt_services.h"
#include "frame/theme.h"
#include "frame/ui_context_test_util.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "receipt/receipt_pdf.h"
#include "shop_generator.h"
#include "till/checkout.h"

namespace varnel::bench {
namespace {

namespace fs = std::filesystem;

ReceiptData receiptOf(int lines) {
  ReceiptData r;
  r.settings.storeName = "Corner Shop";
  r.settings.address = "1 Main Street";
  r.settings.taxId = "12-345";
  r.sale.number = "S-000042";
  r.sale.time = makeLocalTime(2025, 3, 3, 14, 5);
  r.sale.cashier = "Ana";
  int64_t total = 0;
  for (int i = 0; i < lines; ++i) {
    SaleLine line;
    line.name = "Product number " + std::to_string(i + 1);
    line.qty = 1 + i % 3;
    line.unitPrice = 199 + i;
    line.gross = static_cast<int64_t>(line.qty) * line.unitPrice;
    line.discount = i % 5 == 0 ? 20 : 0;
    line.total = line.gross - line.discount;
    total += line.total;
    r.sale.lines.push_back(line);
  }
  // One card payment for the sum of the line totals, so payments and lines agree whatever the line
  // count.
  r.sale.payments = {{PayMethod::card, total}};
  return r;
}

// Receipt, translator and look are made once before the loop, so the time covers only
// `buildReceiptPdf`. The print time is a constant too, which keeps the wall clock out of the
// document.
void BM_ReceiptPdf(benchmark::State& state) {
  const ReceiptData receipt = receiptOf(static_cast<int>(state.range(0)));
  const Translator english;
  const ReceiptLook look = receiptLookFor(english);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string pdf = buildReceiptPdf(receipt, english, look, makeLocalTime(2025, 3, 5, 10, 30));
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["pdf bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReceiptPdf)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

// Copies the documents the start-up load reads (not the years of older days) into `target`.
void copyStartupDocuments(const std::string& support, const std::string& target, LocalTime now) {
  fs::create_directories(target + "/varnel");
  // Day keys are compared as text below, which works because they sort by date.
  const std::string startKey = dayKey(subtractRealTime(now, std::chrono::hours(24 * kStartupSalesDays)));
  for (const auto& entry : fs::directory_iterator(support + "/varnel")) {
    const std::string name = entry.path().filename().string();
    // Both prefixes are six characters long, so the key starts at position 6: ten characters for a
    // day, seven for a month. Documents with neither prefix are copied whatever their age.
    const bool oldDay = name.rfind("sales-", 0) == 0 && name.substr(6, 10) < startKey;
    const bool oldMonth = name.rfind("moves-", 0) == 0 && name.substr(6, 7) < monthKey(now).substr(0, 7) &&
                          name.substr(6, 7) != monthKey(subtractRealTime(now, std::chrono::hours(24 * 31)));
    if (oldDay || oldMonth) continue;
    fs::copy_file(entry.path(), target + "/varnel/" + name, fs::copy_options::overwrite_existing);
  }
}

// The stress shop loaded in an app state with a window and the fake platform services.
struct TillFixture {
  // Members are destroyed in reverse order: the window first, then the context, the fakes and the
  // app, and last the clock value and folder that the app's callbacks read.
  testing::TempDir dir;
  LocalTime now = generatedNow();
  std::unique_ptr<AppState> app;
  testing::FakeLog log;
  testing::FakeHttp http;
  testing::FakeUrlOpener urls;
  testing::FakeDarkMode darkMode;
  testing::FakeFileDialogs files;
  testing::FakePrintService printing;
  std::unique_ptr<UiContext> context;
  std::unique_ptr<testing::TestWindow> window;

  TillFixture() {
    const ShopSpec spec = smokeRun() ? smokeShop() : stressShop();
    // The documents must be in place before `startLoad`. Working on a copy also keeps the
    // benchmarks' sales out of the generated shop that later runs reuse.
    copyStartupDocuments(ensureGeneratedShop(spec), dir.path(), now);
    AppServices services;
    // Both callbacks capture `this`, so the fixture has to stay where it was built. Changing `now`
    // moves the app's clock.
    services.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    services.clock = [this] { return now; };
    app = std::make_unique<AppState>(services);
    app->startLoad();
    context = std::make_unique<UiContext>(UiContext{*app, log, http, urls, darkMode, files, printing});
    window = std::make_unique<testing::TestWindow>(1280, 720, &app->translator());
  }

  // Adds four products spread over the catalogue and returns the total of the whole cart. With
  // 10,000 products the indexes are 0, 7919, 5838 and 3757. The catalogue must not be empty, since
  // its size is the divisor.
  int64_t fillCart() {
    const auto& products = app->data().products;
    for (size_t i = 0; i < 4; ++i) app->addToCart(products.at((i * 7919) % products.size()));
    return computeCartTotals(app->cart(), app->data().settings).total;
  }

  // Searches only the topmost overlay layer, at any depth. Null means that no layer is open or
  // that it has no such button, which callers take as the expected sheet not being there.
  QAbstractButton* button(const char* name) const {
    QWidget* top = window->host()->topLayer();
    return top ? top->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
  }
};

// Filling the cart, opening the payment sheet and closing the completion sheet all happen with the
// timer paused. Only the click, the pending layout requests and the immediate repaint are timed.
void BM_CompleteSaleToCompletionSheetDrawn(benchmark::State& state) {
  TillFixture f;
  for (auto _ : state) {
    state.PauseTiming();
    f.fillCart();
    f.now += std::chrono::milliseconds(10);
    payCart(*f.context, f.window->screen(), {}, {});
    testing::TestWindow::settle();
    QAbstractButton* complete = f.button("completeSale");
    if (!complete) {
      state.SkipWithError("no payment sheet");
      // `SkipWithError` does not leave a range-based loop by itself, so the break is needed before
      // the null button is used.
      break;
    }
    state.ResumeTiming();
    complete->click();
    // Drawn: the layout settled and the window painted with the completion sheet on top.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.window->window()->repaint();
    state.PauseTiming();
    QAbstractButton* close = f.button("closeSaleComplete");
    if (!close) {
      state.SkipWithError("no completion sheet");
      break;
    }
    close->click();
    testing::TestWindow::settle();
    state.ResumeTiming();
  }
  state.counters["products"] = static_cast<double>(f.app->data().products.size());
}
// Each pass adds a sale to the shop, so the fixed count keeps its growth the same from run to run.
BENCHMARK(BM_CompleteSaleToCompletionSheetDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

// Uses the same fixture and cart, but calls `checkout` directly and leaves the window alone. The
// amount due is worked out while paused, and the card payment covers it exactly.
void BM_BareCheckout(benchmark::State& state) {
  TillFixture f;
  for (auto _ : state) {
    state.PauseTiming();
    const int64_t due = f.fillCart();
    f.now += std::chrono::milliseconds(10);
    state.ResumeTiming();
    auto result = f.app->checkout({Payment{PayMethod::card, due}});
    if (!result.save.ok()) state.SkipWithError(result.save.error->c_str());
  }
}
BENCHMARK(BM_BareCheckout)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace varnel::bench

int main(int argc, char** argv) {
  return varnel::bench::runWidgetBenchmarks(argc, argv);
}
