// The Sales tab's refund sheet, with a quantity above what is left to refund, and the detail of a
// sale long ago while its later days are read and once its refund shows.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string_view>

#include "frame/qt_services.h"
#include "frame/theme.h"
#include "sales/history_screen.h"
#include "sales/refund_sheet.h"
#include "sales/sales_controls.h"
#include "sales/sales_test_util.h"
#include "shots.h"

namespace varnel::shots {

namespace {

// Pictures the sales history in two runs, each with its own SalesApp, over the same looks and
// window sizes. The first opens an old sale while a gate holds back the reading of its refund's
// day, then opens the gate and pictures the finished detail. The second makes one sale and types
// too large a quantity into its refund sheet. A look is applied before its windows are built, and
// salesShots puts the theme and direction back at the end.
struct SalesLook {
  const char* name;
  const char* code;
  bool dark;
};
// The names go into the file names, so they must differ from one another, or pictures would
// overwrite each other.
constexpr SalesLook kLooks[] = {{"en_light", "en", false}, {"en_dark", "en", true}, {"de_light", "de", false},
                                {"ar_light", "ar", false}, {"ar_dark", "ar", true}};

void applyLook(testing::SalesApp& app, const SalesLook& look) {
  (void)app.state->setLanguage(look.code);
  applyTheme(look.dark ? darkTheme() : lightTheme());
  // The code is a const char*, so comparing it directly with "ar" would compare addresses;
  // string_view compares the text.
  QGuiApplication::setLayoutDirection(std::string_view(look.code) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
}

void oldSaleShots(const QString& folder) {
  testing::SalesApp app;
  app.assets = qtAssetReader(QStringLiteral(VARNEL_SOURCE_DIR));
  testing::sellARefundedSaleLongAgo(app);
  for (const SalesLook& look : kLooks) {
    applyLook(app, look);
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{400, 800}}) {
      // A gate on the refund's day holds the detail in its busy state until it is shot.
      auto gate = std::make_shared<testing::DayReadGate>("sales-2024-06-02");
      // Set before restart(), so that the restarted app reads through this gate. Each pass needs a
      // new one, since the last pass opened its own.
      app.fileOps = gate;
      app.restart();
      // Built after the restart, because it takes its translator and context from the app as it
      // then stands.
      auto window = std::make_unique<testing::TestWindow>(width, height, &app.state->translator());
      auto* screen = new SalesHistoryScreen(*app.ctx, window->window());
      window->window()->layout()->addWidget(screen);
      // Searching for the number brings the old sale into the loaded data, where it is looked up
      // below. Settling before the wait gives the search time to start; otherwise the wait could
      // find none running and end at once.
      screen->searchField()->setText(QStringLiteral("S-000001"));
      testing::TestWindow::settle();
      (void)QTest::qWaitFor([&] { return !screen->olderSearchRunning(); });
      const auto& sales = app.state->data().sales;
      const auto sale = std::find_if(sales.begin(), sales.end(), [](const Sale& s) { return s.number == "S-000001"; });
      // Without the sale there is nothing to open, so this size is skipped with no picture.
      if (sale == sales.end()) continue;
      screen->openSale(sale->id);
      testing::TestWindow::settle();
      // Filled in twice, for example as old_sale_reading_en_light_1280x720.png and then
      // old_sale_read_en_light_1280x720.png.
      const QString name = QStringLiteral("%1/old_sale_%2_%3_%4x%5.png");
      window->window()->grab().save(
          name.arg(folder, QStringLiteral("reading"), QLatin1String(look.name)).arg(width).arg(height));
      // Opened only after the first picture, as the detail could otherwise finish reading before
      // it is shot.
      gate->open();
      (void)QTest::qWaitFor([&] {
        // The top layer is fetched anew at each check rather than kept, and a missing layer counts
        // as not ready.
        QWidget* layer = window->host()->topLayer();
        return layer && !layer->findChild<QWidget*>(QStringLiteral("refundsReading"));
      });
      testing::TestWindow::settle();
      window->window()->grab().save(
          name.arg(folder, QStringLiteral("read"), QLatin1String(look.name)).arg(width).arg(height));
    }
  }
}

}  // namespace

void salesShots(const QString& output) {
  const QString folder = areaFolder(output, "sales");
  oldSaleShots(folder);
  testing::SalesApp app;
  app.assets = qtAssetReader(QStringLiteral(VARNEL_SOURCE_DIR));
  auto tea = app.product("Green tea", 250, 10);
  auto milk = app.product("Oat milk", 180, 5);
  auto ana = app.customer("Ana Lima");
  (void)app.state->openShiftAndSave(5000);
  // Two teas are sold, so the 7 typed into the first line below is more than can be refunded. The
  // loops only open the sheet and never complete a refund, so the full quantity is left each time.
  const Sale sale = app.sell({{tea, 2}, {milk, 1}}, PayMethod::card, ana);
  app.now += std::chrono::minutes(10);

  for (const SalesLook& look : kLooks) {
    applyLook(app, look);
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{400, 800}}) {
      auto window = std::make_unique<testing::TestWindow>(width, height, &app.state->translator());
      auto* screen = new SalesHistoryScreen(*app.ctx, window->window());
      window->window()->layout()->addWidget(screen);
      testing::TestWindow::settle();
      showRefundDialog(*app.ctx, screen, sale);
      testing::TestWindow::settle();
      // More of the first line than is left to refund.
      if (QWidget* layer = window->host()->topLayer()) {
        // If the row or its field isn't found, the typing is skipped but the picture is still
        // taken.
        if (QWidget* row = layer->findChild<QWidget*>(QStringLiteral("refundLine0"))) {
          if (auto* field = row->findChild<RefundQtyField*>()) {
            QLineEdit* edit = field->edit();
            edit->setFocus();
            // Select all and Backspace empty the field whatever it held, so the 7 stands alone.
            // Real key presses take the field's own input path, which setting the text would not.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QStringLiteral("7"));
          }
        }
      }
      testing::TestWindow::settle();
      window->window()->grab().save(
          QStringLiteral("%1/refund_%2_%3x%4.png").arg(folder, QLatin1String(look.name)).arg(width).arg(height));
    }
  }
  // The last look is dark and right to left, and both settings apply to the whole application.
  applyTheme(lightTheme());
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace varnel::shots
