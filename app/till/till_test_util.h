// A window holding the Sell tab over a test app state, with the overlay host the app's main
// window has, and a few helpers to find what a sheet shows.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <optional>
#include <string>

#include "frame/frame_test_util.h"
#include "frame/overlay.h"
#include "frame/ui_context_test_util.h"
#include "ops/app_state.h"
#include "till/cart_panel.h"
#include "till/product_panel.h"
#include "till/sell_screen.h"

namespace varnel::testing {

struct ProductSpec {
  std::string name;
  int64_t price = 100;
  std::string barcode;
  std::string category;
  double stock = 10;
  bool track = true;
  std::optional<double> lowStockAt;
  std::string unit = "pc";
  bool active = true;
};

class TillFixture {
 public:
  explicit TillFixture(int width = 1280, int height = 720, FakeServicesSetup setup = {},
                       const std::string& language = {})
      : app(std::move(setup)) {
    app.state->startLoad();
    if (!language.empty()) (void)app.state->setLanguage(language);
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    // Stands for the shell's navigation: what holds the focus when the tab is entered.
    nav = new QWidget(window.get());
    nav->setFocusPolicy(Qt::StrongFocus);
    nav->setFixedHeight(0);
    column->addWidget(nav);
    screen = new SellScreen(*app.context, window.get());
    column->addWidget(screen);
    host = new OverlayHost(window.get(), &app.state->translator());
    window->resize(width, height);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    QApplication::setActiveWindow(window.get());
    settle();
  }

  static void settle() { TestWindow::settle(); }

  void resize(int width, int height) {
    window->resize(width, height);
    settle();
  }

  std::shared_ptr<Product> product(const ProductSpec& spec) {
    Product p(spec.name, spec.price);
    p.barcode = spec.barcode;
    p.category = spec.category;
    p.stock = spec.stock;
    p.trackStock = spec.track;
    p.lowStockAt = spec.lowStockAt;
    p.unit = spec.unit;
    p.active = spec.active;
    EXPECT_TRUE(app.state->saveProduct(p).ok());
    settle();
    return app.state->data().products.find(p.id);
  }

  AppState& state() { return *app.state; }
  const Cart& cart() { return app.state->cart(); }
  QLineEdit* search() { return screen->productPanel()->searchField(); }
  CartPanel* cartPanel() { return screen->cartPanel(); }

  // Types the text into the search field key by key (pasted when it is not plain ASCII, which a
  // key stream cannot carry), then presses Enter.
  void scan(const QString& text) {
    search()->setFocus();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) {
      QTest::keyClicks(search(), text);
    } else {
      search()->insert(text);
    }
    settle();
    QTest::keyClick(search(), Qt::Key_Return);
    settle();
  }

  template <class T> T* inSheet(const char* name) {
    QWidget* layer = host->topLayer();
    return layer ? layer->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  void click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    button->click();
    settle();
  }
  QString message() const { return host->messageBar() ? host->messageText() : QString(); }

  // Input through the window's own event queue, as a person gives it: a press and release at the
  // middle of the widget, and one key to whatever has the focus (text and scans: KeyStrokes).
  QWindow* windowHandle() const { return window->windowHandle(); }
  void pressOn(QWidget* widget) {
    ASSERT_TRUE(widget);
    QTest::mouseClick(windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window.get(), widget->rect().center()));
    settle();
  }
  void key(Qt::Key key) {
    QTest::keyClick(windowHandle(), key);
    settle();
  }

  TestApp app;
  std::unique_ptr<QWidget> window;
  QWidget* nav = nullptr;
  SellScreen* screen = nullptr;
  OverlayHost* host = nullptr;
};

// A keyboard and a barcode scanner at a window: each key goes to the window, which hands it to
// the focused widget as it does a platform's key, with its own time stamp, so that a scanner's
// pace is given to the keys rather than waited for.
class KeyStrokes {
 public:
  explicit KeyStrokes(QWindow* window) : window_(window) {}

  // The characters `apart` ms from each other, the first a second after the last key struck.
  // The window handles each key before the next arrives.
  void type(const QString& text, int apart) {
    time_ += 1000;
    bool first = true;
    for (QChar c : text) {
      if (!first) time_ += static_cast<quint64>(apart);
      first = false;
      strike(Qt::Key(c.toUpper().unicode()), QString(c));
    }
  }
  // Enter, `after` ms after the last key.
  void enter(int after) {
    time_ += static_cast<quint64>(after);
    strike(Qt::Key_Return, QStringLiteral("\r"));
  }
  // A fast scanner: a code 1 ms a key, and Enter.
  void scan(const QString& code) {
    type(code, 1);
    enter(1);
  }

 private:
  void strike(Qt::Key key, const QString& text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, text);
      event.setTimestamp(time_);
      QCoreApplication::sendEvent(window_, &event);
    }
    TestWindow::settle();
  }

  QWindow* window_;
  quint64 time_ = 100000;
};

}  // namespace varnel::testing
