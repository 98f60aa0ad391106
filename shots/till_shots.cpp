// The Sell tab and its sheets.
#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "frame/controls.h"
#include "frame/form_controls.h"
#include "frame/theme.h"
#include "shots.h"
#include "till/till_sheets.h"
#include "till/till_test_util.h"

namespace varnel::shots {
namespace {

using testing::TillFixture;

std::string sourceFile(const std::string& path) {
  QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/") + QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

struct Look {
  const char* name;
  bool dark;
  bool arabic;
  const char* language = "ar";  // the language of a look that is not English
};

// English light and dark, German, and Arabic light and dark: the looks of the sheets about money.
constexpr Look kMoneyLooks[] = {{"en_light", false, false, "en"}, {"en_dark", true, false, "en"},
                                {"de_light", false, false, "de"}, {"ar_light", false, true},
                                {"ar_dark", true, true}};

class TillShots {
 public:
  TillShots(const QString& folder, const Look& look, int width, int height)
      : folder_(folder), look_(look), width_(width), height_(height) {
    applyTheme(look.dark ? darkTheme() : lightTheme());
    QGuiApplication::setLayoutDirection(look.arabic ? Qt::RightToLeft : Qt::LeftToRight);
  }
  ~TillShots() {
    applyTheme(lightTheme());
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  }

  std::unique_ptr<TillFixture> make() {
    testing::FakeServicesSetup setup;
    const std::string code = look_.language;
    for (const char* area : {"", "till/", "receipt/", "sales/", "products/", "customers/", "settings/"}) {
      const std::string path = std::string("assets/l10n/") + area + code + ".json";
      setup.assets[path] = sourceFile(path);
    }
    const bool translated = look_.arabic || code != "ar";
    auto till = std::make_unique<TillFixture>(width_, height_, std::move(setup), translated ? code : "");
    till->state().addExampleProducts();
    till->settle();
    return till;
  }

  void shoot(TillFixture& till, const std::string& what) {
    till.settle();
    const QString file = QStringLiteral("%1/%2_%3_%4x%5.png")
                             .arg(folder_, QString::fromStdString(what), QLatin1String(look_.name))
                             .arg(width_)
                             .arg(height_);
    till.window->grab().save(file);
  }

 private:
  QString folder_;
  Look look_;
  int width_, height_;
};

void fillLongCart(TillFixture& till) {
  int i = 0;
  for (const auto& product : till.state().data().products) {
    till.state().addToCart(product);
    if (i % 3 == 0) till.state().addToCart(product);
    if (++i == 11) break;
  }
  till.state().setLineDiscount(till.cart().lines[1].key, Discount::ofPercent(10));
  till.state().setCartDiscount(Discount::ofAmount(150));
  Customer anna("Anna Lindqvist-Montgomery");
  till.state().saveCustomer(anna);
  till.state().setCartCustomer(till.state().data().customers.find(anna.id));
  till.settle();
}

// The Sell tab with an empty and a long cart, a search without a match, the cart page, and every
// sheet of the cart panel, with the keyboard focus on a sheet's button and on the grid.
void cartAndSheets(const QString& folder) {
  const Look looks[] = {{"light", false, false},
                       {"dark", true, false},
                       {"german", false, false, "de"},
                       {"arabic", false, true}};
  for (const Look& look : looks) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{600, 800}, std::pair{360, 740}}) {
      TillShots shots(folder, look, w, h);
      auto till = shots.make();
      shots.shoot(*till, "01_empty_cart");
      fillLongCart(*till);
      shots.shoot(*till, "02_long_cart");
      QTest::keyClicks(till->search(), QStringLiteral("zzz"));
      till->search()->setText(QStringLiteral("zzz"));
      till->settle();
      shots.shoot(*till, "03_no_match");
      till->search()->clear();
      if (!till->screen->wide()) {
        till->screen->openCartPage();
        shots.shoot(*till, "04_cart_page");
      }
      CartPanel* panel = till->cartPanel();
      openLineEditor(*till->app.context, panel, till->cart().lines[1].key);
      shots.shoot(*till, "05_line_editor");
      QTest::keyClick(till->window->focusWidget(), Qt::Key_Escape);
      panel->openSaleDiscount();
      shots.shoot(*till, "06_discount");
      QTest::keyClick(till->window->focusWidget(), Qt::Key_Escape);
      for (int i = 0; i < 35; ++i) {
        Customer c(std::string(i % 2 ? "Maria " : "Omar ") + std::to_string(i));
        c.phone = "0712 " + std::to_string(100 + i);
        c.balance = i % 4 == 0 ? 1250 * i : 0;
        till->state().saveCustomer(c);
      }
      panel->openCustomerPicker();
      shots.shoot(*till, "07_customer_picker");
      QTest::keyClick(till->window->focusWidget(), Qt::Key_Escape);
      till->state().holdCart();
      till->state().addToCart(*till->state().data().products.begin());
      till->state().holdCart();
      till->settle();
      panel = till->cartPanel();
      panel->openHeldSales();
      shots.shoot(*till, "08_held_sales");
      QTest::keyClick(till->window->focusWidget(), Qt::Key_Escape);
      till->settle();
      // Keyboard focus on a sheet's button and on the product grid.
      if (till->screen->wide()) {
        till->state().addToCart(*till->state().data().products.begin());
        till->settle();
        openLineEditor(*till->app.context, till->cartPanel(), till->cart().lines[0].key);
        till->settle();
        if (auto* save = till->inSheet<QPushButton>("saveLine")) save->setFocus(Qt::TabFocusReason);
        shots.shoot(*till, "09_line_editor_save_focused");
        QTest::keyClick(till->window->focusWidget(), Qt::Key_Escape);
        till->screen->productPanel()->grid()->setFocus(Qt::TabFocusReason);
        shots.shoot(*till, "10_grid_focused");
      }
    }
  }
}

// The payment sheet with change to give, and the completion sheet with its receipt, for the
// words of money ("Change") and the order of amounts and Latin names right to left.
void paymentAndCompletion(const QString& folder) {
  for (const Look& look : kMoneyLooks) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{400, 800}}) {
      TillShots shots(folder, look, w, h);
      auto till = shots.make();
      Product oil("Olive oil, extra virgin", 1299);
      oil.stock = 10;
      till->state().saveProduct(oil);
      till->state().addToCart(till->state().data().products.find(oil.id));
      till->state().addToCart(*till->state().data().products.begin());
      till->settle();
      if (!till->screen->wide()) till->screen->openCartPage();
      shots.shoot(*till, "20_cart");
      // Through the cart panel's own "Pay", so that the till's actions after the sale are its own.
      till->cartPanel()->payButton()->click();
      till->settle();
      auto* field = till->inSheet<MoneyField>("paymentAmount");
      if (field) {
        // Typed at a person's pace (a burst would be taken for a scan), and far too much.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("99999"), Qt::NoModifier, 100);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return, Qt::NoModifier, 100);
        shots.shoot(*till, "21a_payment_far_too_much");
        // A code read at a person's pace: refused by its text, with no change shown for it.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("0000000000048"), Qt::NoModifier, 100);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return, Qt::NoModifier, 100);
        shots.shoot(*till, "21c_payment_scanned_code");
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("50"));
      }
      shots.shoot(*till, "21_payment_change");
      if (auto* add = till->inSheet<QAbstractButton>("addPayment")) add->click();
      shots.shoot(*till, "21b_payment_added");
      if (auto* complete = till->inSheet<QAbstractButton>("completeSale")) complete->click();
      shots.shoot(*till, "22_completion");
      // The next customer's first item scanned while "Sale complete" is open.
      testing::KeyStrokes(till->window->windowHandle()).scan(QStringLiteral("0000000000024"));
      shots.shoot(*till, "23_next_customer_scanned");
    }
  }
}

// About the largest line and sale the till takes, and "More" refused on it: every digit of the
// cart's figures, the narrow bar's total and the payment sheet's.
void largestLine(const QString& folder) {
  for (const Look& look : kMoneyLooks) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{400, 800}}) {
      TillShots shots(folder, look, w, h);
      auto till = shots.make();
      auto products = till->state().data().products.begin();
      till->state().addToCart(*products);
      till->state().addToCart(*++products);
      till->state().setLine(till->cart().lines[0].key, 1'000'000, 99'999'999, Discount::none());
      till->state().setLine(till->cart().lines[1].key, 2.5, 399, Discount::ofPercent(10));
      till->settle();
      shots.shoot(*till, "30_largest_line");
      if (!till->screen->wide()) till->screen->openCartPage();
      till->settle();
      till->pressOn(till->cartPanel()->lineTiles().at(0)->stepper()->moreButton());
      shots.shoot(*till, "31_more_refused");
      till->cartPanel()->payButton()->click();
      shots.shoot(*till, "32_payment_largest");
    }
  }
}

}  // namespace

void tillShots(const QString& output) {
  const QString folder = areaFolder(output, "till");
  cartAndSheets(folder);
  paymentAndCompletion(folder);
  largestLine(folder);
}

}  // namespace varnel::shots
