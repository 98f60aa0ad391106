// The Sales tab's refund sheet, with a quantity above what is left to refund.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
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

void salesShots(const QString& output) {
  const QString folder = areaFolder(output, "sales");
  testing::SalesApp app;
  app.assets = qtAssetReader(QStringLiteral(VARNEL_SOURCE_DIR));
  auto tea = app.product("Green tea", 250, 10);
  auto milk = app.product("Oat milk", 180, 5);
  auto ana = app.customer("Ana Lima");
  (void)app.state->openShiftAndSave(5000);
  const Sale sale = app.sell({{tea, 2}, {milk, 1}}, PayMethod::card, ana);
  app.now += std::chrono::minutes(10);

  const struct {
    const char* name;
    const char* code;
    bool dark;
  } looks[] = {{"en_light", "en", false}, {"en_dark", "en", true}, {"de_light", "de", false},
               {"ar_light", "ar", false}, {"ar_dark", "ar", true}};
  for (const auto& look : looks) {
    (void)app.state->setLanguage(look.code);
    applyTheme(look.dark ? darkTheme() : lightTheme());
    QGuiApplication::setLayoutDirection(std::string_view(look.code) == "ar" ? Qt::RightToLeft
                                                                           : Qt::LeftToRight);
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{400, 800}}) {
      auto window = std::make_unique<testing::TestWindow>(width, height, &app.state->translator());
      auto* screen = new SalesHistoryScreen(*app.ctx, window->window());
      window->window()->layout()->addWidget(screen);
      testing::TestWindow::settle();
      showRefundDialog(*app.ctx, screen, sale);
      testing::TestWindow::settle();
      // More of the first line than is left to refund.
      if (QWidget* layer = window->host()->topLayer()) {
        if (QWidget* row = layer->findChild<QWidget*>(QStringLiteral("refundLine0"))) {
          if (auto* field = row->findChild<RefundQtyField*>()) {
            QLineEdit* edit = field->edit();
            edit->setFocus();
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
  applyTheme(lightTheme());
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace varnel::shots
