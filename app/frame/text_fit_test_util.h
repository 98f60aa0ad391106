// The layout check for long translations: every fixed text under a widget must be shown whole,
// wrapped rather than cut. A tab's test lays its screen out in every language at the narrowest
// width and asks for the problems found here (none expected).
//
// What counts as cut:
// - a label on one line wider than its room, or a wrapped label taller than its room;
// - a push button whose label (with its padding) is wider than the button;
// - the hint of an empty text field (its placeholder) wider than the field's room for text;
// - a drawn control that says so itself by setting the dynamic property "textCut" while it paints;
// - a text shown with an ellipsis that the text itself does not have.
// Texts cut on purpose (a stored value clamped to two lines, a customer's name on the cart's
// button) set the property "elidedByDesign" and are left out; so are hidden widgets and empty texts.
//
// For a person to look at: with VARNEL_TEXT_FIT_SHOTS=<folder> each check saves a picture of the
// window there; with VARNEL_TEXT_FIT_DARK set too, the shop's windows are in the dark theme.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <algorithm>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "frame/app_root.h"
#include "frame/form_controls.h"
#include "frame/frame_test_util.h"
#include "frame/home_shell.h"
#include "frame/overlay.h"
#include "frame/qt_services.h"
#include "frame/theme.h"
#include "frame/ui_context.h"
#include "frame/ui_context_test_util.h"
#include "io/translation.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"

namespace varnel::testing {

inline std::string describeWidget(const QWidget* w) {
  std::string path;
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    const std::string name = p->objectName().isEmpty() ? p->metaObject()->className()
                                                       : p->objectName().toStdString();
    path = path.empty() ? name : name + "/" + path;
  }
  return path;
}

// Paints `root` once (drawn controls report on their texts while painting), then lists every
// fixed text under it that is cut.
inline std::vector<std::string> textFitProblems(QWidget* root) {
  QApplication::processEvents();
  (void)root->grab();
  std::vector<std::string> problems;
  const QChar ellipsis(0x2026);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root->window()) || w->property("elidedByDesign").toBool()) continue;
    if (w->property("textCut").toBool()) {
      problems.push_back(describeWidget(w) + ": drawn text cut");
      continue;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const QString text = label->text();
      if (text.isEmpty() || label->textFormat() == Qt::RichText || !label->pixmap().isNull()) {
        continue;
      }
      const QRect room = label->contentsRect();
      const QFontMetrics fm(label->font());
      if (label->wordWrap()) {
        const int needed = label->heightForWidth(room.width() + label->width() - room.width());
        if (needed > label->height() + 1) {
          problems.push_back(describeWidget(w) + ": \"" + text.toStdString() + "\" needs " +
                             std::to_string(needed) + " px of height, has " +
                             std::to_string(label->height()));
        }
      } else if (fm.horizontalAdvance(text) > room.width() + 1) {
        problems.push_back(describeWidget(w) + ": \"" + text.toStdString() + "\" needs " +
                           std::to_string(fm.horizontalAdvance(text)) + " px, has " +
                           std::to_string(room.width()));
      }
      continue;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      const QString hint = edit->placeholderText();
      if (!edit->text().isEmpty() || hint.isEmpty()) continue;
      const int room = placeholderRoom(edit);
      const int needed = QFontMetrics(edit->font()).horizontalAdvance(hint);
      if (needed > room + 1) {
        problems.push_back(describeWidget(w) + ": hint \"" + hint.toStdString() + "\" needs " +
                           std::to_string(needed) + " px, has " + std::to_string(room));
      }
      continue;
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) continue;
      if (button->text().contains(ellipsis)) {
        problems.push_back(describeWidget(w) + ": \"" + button->text().toStdString() + "\" elided");
      }
      if (button->sizeHint().width() > button->width() + 1) {
        problems.push_back(describeWidget(w) + ": button \"" + button->text().toStdString() +
                           "\" needs " + std::to_string(button->sizeHint().width()) + " px, has " +
                           std::to_string(button->width()));
      }
    }
  }
  return problems;
}

// Each problem of `textFitProblems` as a test failure, saying where it was seen.
inline void expectTextFits(QWidget* root, const std::string& where) {
  for (const std::string& problem : textFitProblems(root)) ADD_FAILURE() << where << ": " << problem;
}

// Every language the app offers, English first.
inline std::vector<std::string> textFitLanguages() {
  std::vector<std::string> codes;
  for (const LanguageOption& option : languageOptions()) codes.emplace_back(option.code);
  return codes;
}

// The narrowest window the app supports, and the smallest common desktop one.
struct TextFitSize {
  int width;
  int height;
};
inline constexpr TextFitSize kTextFitSizes[] = {{360, 740}, {1280, 720}};

#ifdef VARNEL_SOURCE_DIR
// A small shop that is set up and loaded, reading the app's own language files, with a few of
// everything the screens show: products (one running low, one out, one weighed, one untracked),
// customers (one owing), a supplier the shop owes, today's sales paid in different ways (one on the
// customer's account, one partly refunded) and an open drawer.
class TextFitShop {
  TempDir dir_;

 public:
  TextFitShop() {
    darkMode.dark = std::getenv("VARNEL_TEXT_FIT_DARK") != nullptr;
    static const int fonts = loadBundledFonts(QStringLiteral(VARNEL_SOURCE_DIR));
    (void)fonts;
    AppServices s;
    const std::string folder = dir_.path();
    s.appSupportFolder = [folder]() -> std::optional<std::string> { return folder; };
    s.clock = [] { return makeLocalTime(2025, 3, 5, 16, 30); };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [](std::string_view path) -> std::optional<std::string> {
      std::ifstream in(std::string(VARNEL_SOURCE_DIR) + "/" + std::string(path), std::ios::binary);
      if (!in) return std::nullopt;
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    };
    state = std::make_unique<AppState>(std::move(s));
    context = std::make_unique<UiContext>(
        UiContext{*state, log, http, urls, darkMode, files, printing});
    state->startLoad();
    Settings& settings = state->dataToLayOut().settings;
    settings.storeName = "Corner Shop";
    settings.address = "1 Main Street";
    settings.phone = "555-0100";
    settings.cashierName = "Ana";
    settings.setupDone = true;
    EXPECT_TRUE(state->saveSettingsChange(state->data().settings).ok());

    milk = product("Milk 1 L", 120, 24, "4006381333931", "Dairy");
    coffee = product("Coffee beans", 2400, 2, "", "Coffee", "kg");
    bread = product("Bread", 250, 0, "", "Bakery");
    card = product("Phone card", 1000, 0, "", "", "pc", false);
    Customer maria("Maria Lopez");
    maria.phone = "555-0142";
    EXPECT_TRUE(state->saveCustomer(maria).ok());
    customer = state->data().customers.find(maria.id);
    EXPECT_TRUE(state->saveCustomer(Customer("Sam Lee")).ok());
    Supplier farms("Fresh Farms");
    farms.phone = "555-0199";
    farms.balance = 5000;
    EXPECT_TRUE(state->saveSupplier(farms).ok());
    supplier = state->data().suppliers.find(farms.id);

    EXPECT_TRUE(state->openShiftAndSave(10000).ok());
    sell({{milk, 2}, {coffee, 0.5}}, PayMethod::cash);
    sell({{bread, 1}, {card, 1}}, PayMethod::card);
    refundable = sell({{milk, 3}, {bread, 2}}, PayMethod::credit, customer);
    auto refund = state->performRefund(refundable, {{0, 1}}, PayMethod::cash, true);
    EXPECT_TRUE(refund.save.ok());
    state->clearCart();
  }

  std::shared_ptr<Product> product(const std::string& name, int64_t price, double stock,
                                   const std::string& barcode, const std::string& category,
                                   const std::string& unit = "pc", bool track = true) {
    Product p(name, price);
    p.stock = stock;
    p.barcode = barcode;
    p.category = category;
    p.unit = unit;
    p.trackStock = track;
    EXPECT_TRUE(state->saveProduct(p).ok());
    return state->data().products.find(p.id);
  }

  Sale sell(const std::vector<std::pair<std::shared_ptr<Product>, double>>& lines,
            PayMethod method, std::shared_ptr<Customer> buyer = nullptr) {
    return sellInFull(*state, lines, method, std::move(buyer));
  }

  // A cart of two lines (one discounted) for the customer, as a cashier is about to take payment.
  void fillCart() {
    state->clearCart();
    state->addToCart(milk);
    state->addToCart(coffee);
    state->setLineQty(state->cart().lines.back().key, 0.25);
    state->setLineDiscount(state->cart().lines.back().key, Discount::ofPercent(10));
    state->setCartCustomer(customer);
  }

  FakeLog log;
  FakeHttp http;
  FakeUrlOpener urls;
  FakeDarkMode darkMode;
  FakeFileDialogs files;
  FakePrintService printing;
  std::unique_ptr<AppState> state;
  std::unique_ptr<UiContext> context;
  std::shared_ptr<Product> milk, coffee, bread, card;
  std::shared_ptr<Customer> customer;
  std::shared_ptr<Supplier> supplier;
  Sale refundable;
};
#endif

// The app's window in a language at a size, showing one tab (or none, -1), as the app shows it:
// the root view sets the locale and the layout direction (right to left for Arabic and Urdu).
class TextFitWindow {
 public:
  TextFitWindow(UiContext& context, const ScreenFactories& screens, int tab,
                const std::string& language, TextFitSize size)
      : context_(context) {
    (void)context.state.setLanguage(language);
    root_ = std::make_unique<AppRoot>(context, screens);
    root_->resize(size.width, size.height);
    root_->show();
    (void)QTest::qWaitForWindowExposed(root_.get());
    TestWindow::settle();
    if (tab >= 0) {
      root_->shell()->selectTab(tab);
      TestWindow::settle();
    }
  }
  ~TextFitWindow() {
    closeSheets();
    root_.reset();
    TestWindow::settle();
  }

  AppRoot* root() const { return root_.get(); }
  QWidget* page() const { return root_->shell()->page(); }
  OverlayHost* overlay() const { return root_->overlay(); }
  QWidget* sheet() const { return root_->overlay()->topLayer(); }
  template <class T> T* find() const { return root_->findChild<T*>(); }

  // Every fixed text of the window whole, or a failure for each cut one; with a sheet open, of
  // the sheet (the screen under it was looked at before it opened).
  void check(const std::string& where) {
    TestWindow::settle();
    if (const char* shots = std::getenv("VARNEL_TEXT_FIT_SHOTS")) {
      // Pictures of what is checked, for a person to look at.
      std::string name = where;
      for (char& c : name) {
        if (c == ' ' || c == '(' || c == ')') c = '-';
      }
      root_->grab().save(QString::fromStdString(
          std::string(shots) + "/" + context_.state.translator().currentLanguageCode() + "-" +
          std::to_string(root_->width()) + "-" + name +
          (context_.darkMode.isDark() ? "-dark" : "") + ".png"));
    }
    expectTextFits(sheet() ? sheet() : root_.get(), where);
  }
  // Closes every open sheet and message, as Escape does.
  void closeSheets() {
    for (int i = 0; i < 8 && root_ && sheet(); ++i) {
      QTest::keyClick(sheet(), Qt::Key_Escape);
      TestWindow::settle();
    }
  }

 private:
  UiContext& context_;
  std::unique_ptr<AppRoot> root_;
};

}  // namespace varnel::testing
