// A till over a temporary data folder with a test window, for the payment sheet's widget tests.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "frame/controls.h"
#include "frame/frame_test_util.h"
#include "frame/ui_context_test_util.h"
#include "till/checkout.h"

namespace varnel::testing {

// Members are protected so that test bodies, which are subclasses, can use them directly. Widget
// lookups go through top(), so they follow whichever sheet is in front.
class PaymentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings must be on disk before startLoad() reads the folder, and the window comes last
    // because it takes the state's translator.
    app.writeSetUpSettings();
    app.state->startLoad();
    window = std::make_unique<TestWindow>(1280, 720, &app.state->translator());
  }

  // Returns the product as the store holds it, not the local copy, so the cart gets the
  // catalogue's own record. The price is in cents.
  std::shared_ptr<Product> stocked(const std::string& name, int64_t price, const std::string& barcode = {}) {
    Product product(name, price);
    product.stock = 100;
    product.barcode = barcode;
    EXPECT_TRUE(app.state->saveProduct(product).ok());
    return app.state->data().products.find(product.id);
  }

  // The cart panel's "Pay", recording what the till is asked to do afterwards.
  void pay() {
    payCart(*app.context, window->screen(), [this] { events.push_back("refocus"); },
            [this] { events.push_back("afterSale"); });
    TestWindow::settle();
  }

  QWidget* top() const { return window->host()->topLayer(); }
  template <class W = QWidget> W* find(const char* name) const {
    return top() ? top()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
  }
  QLineEdit* amount() const {
    auto* field = find<MoneyField>("paymentAmount");
    return field ? field->lineEdit() : nullptr;
  }
  // A failed ASSERT leaves only this helper, and the calling test carries on.
  void click(const char* name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isVisible()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
    TestWindow::settle();
  }
  // Clears the field before typing, so an empty text leaves it empty instead of keeping the
  // prefilled due.
  void typeAmount(const QString& text) {
    QLineEdit* edit = amount();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    TestWindow::settle();
  }
  // A missing label and a hidden one both give an empty string, so comparing with QString() checks
  // that nothing is shown.
  QString label(const char* name) const {
    auto* l = find<QLabel>(name);
    return l && l->isVisible() ? l->text() : QString();
  }
  QString message() const { return window->host()->messageBar() ? window->host()->messageText() : QString(); }

  // Declared before the window so that it is destroyed after it: the window was given a pointer to
  // this state's translator.
  TestApp app;
  std::unique_ptr<TestWindow> window;
  std::vector<std::string> events;
};

}  // namespace varnel::testing
