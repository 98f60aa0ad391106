// A loaded app state over a temporary data folder and a window with an overlay host, for the
// Customers tab's widget tests, with helpers to fill the shop and to answer the open sheet.
#pragma once

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "frame/form_controls.h"
#include "frame/controls.h"
#include "frame/frame_test_util.h"
#include "frame/ui_context_test_util.h"
#include "storage/data_store.h"

// Readable failure messages for QString values.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace varnel::testing {

// The visible push button under `root` with the text, or null.
inline QPushButton* visibleButton(QWidget* root, const QString& text) {
  for (QPushButton* b : root->findChildren<QPushButton*>()) {
    if (b->text() == text && b->isVisible()) return b;
  }
  return nullptr;
}

class CustomersFixture {
 public:
  explicit CustomersFixture(FakeServicesSetup setup = {}, int width = 1280, int height = 720)
      : app(std::move(setup)), window(width, height) {
    app.state->startLoad();
  }

  UiContext& ctx() { return *app.context; }
  AppState& state() { return *app.state; }
  ShopData& data() { return app.state->dataToLayOut(); }

  std::shared_ptr<Customer> addCustomer(const std::string& name, const std::string& phone = "",
                                        int64_t balance = 0) {
    Customer c(name);
    c.phone = phone;
    c.balance = balance;
    data().customers.put(c);
    return data().customers.find(c.id);
  }
  std::shared_ptr<Supplier> addSupplier(const std::string& name, int64_t balance = 0) {
    Supplier s(name);
    s.balance = balance;
    data().suppliers.put(s);
    return data().suppliers.find(s.id);
  }

  // Puts the widget into the window, under the overlay host.
  template <class W> W* place(W* widget) {
    window.window()->layout()->addWidget(widget);
    widget->show();
    TestWindow::settle();
    return widget;
  }

  // The open sheet (the host's top layer), or null.
  QWidget* sheet() const { return window.host()->topLayer(); }
  int layers() const { return window.host()->layerCount(); }
  QString message() const { return window.host()->messageText(); }
  bool messageIsError() const { return window.host()->messageIsError(); }

  QLineEdit* sheetField(const char* name) const {
    auto* field = sheet() ? sheet()->findChild<LabeledField*>(QString::fromLatin1(name)) : nullptr;
    return field ? field->edit() : nullptr;
  }
  QLineEdit* amountField() const {
    auto* field = sheet() ? sheet()->findChild<MoneyField*>(QStringLiteral("amount")) : nullptr;
    return field ? field->lineEdit() : nullptr;
  }
  // Clicks the sheet's filled action ("Save", "Save payment").
  void clickSheetAction() {
    ASSERT_TRUE(sheet());
    auto* button = sheet()->findChild<QPushButton*>(QStringLiteral("sheetAction"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    TestWindow::settle();
  }
  // Closes the sheet with its close control (no value).
  void dismissSheet() {
    ASSERT_TRUE(sheet());
    QTest::keyClick(sheet(), Qt::Key_Escape);
    TestWindow::settle();
  }
  // The first layer's destructive button of a confirmation, by its label.
  void answerConfirmation(const QString& label) {
    ASSERT_TRUE(sheet());
    QPushButton* button = visibleButton(sheet(), label);
    ASSERT_TRUE(button) << label.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    TestWindow::settle();
  }

  // Makes every later write of a document fail: the data folder becomes a plain file.
  void breakDataFolder() {
    const std::string folder = app.folder() + "/varnel";
    std::filesystem::remove_all(folder);
    writeFileBytes(folder, "not a folder");
  }
  // Reads the customers and suppliers back from the data folder, as the next start would.
  ShopData reloaded() {
    DataStore store(DataFolder::createDataFolder(
        [folder = app.folder()]() -> std::optional<std::string> { return folder; }));
    return store.loadAllData(app.state->now());
  }

  TestApp app;
  TestWindow window;
};

}  // namespace varnel::testing
