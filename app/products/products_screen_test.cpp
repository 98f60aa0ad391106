#include "products/products_screen.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "frame/form_controls.h"
#include "frame/controls.h"
#include "frame/frame_test_util.h"
#include "frame/qt_services.h"
#include "frame/ui_context_test_util.h"
#include "ops/product_import.h"
#include "products/import_steps.h"
#include "products/product_list.h"
#include "products/spreadsheet_test_util.h"
#include "testsupport/temp_dir.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace varnel {
namespace {

using testing::TestApp;
using testing::TestWindow;

void typeInto(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  if (!text.isEmpty()) QTest::keyClicks(edit, text);
}

class ProductsScreenTest : public ::testing::Test {
 protected:
  explicit ProductsScreenTest(bool unreadable = false) {
    if (unreadable) app.writeUnreadableDocuments();
    app.state->startLoad();
  }

  ProductsScreen& show(int width = 1280, int height = 720) {
    window = std::make_unique<TestWindow>(width, height, &app.state->translator());
    window->screen()->hide();
    screen = new ProductsScreen(*app.context, window->window());
    window->window()->layout()->addWidget(screen);
    screen->show();
    settle();
    return *screen;
  }

  static void settle() { TestWindow::settle(); }

  // A stored product; its id.
  std::string addProduct(const std::string& name, int64_t price, double stock = 10,
                         bool track = true, const std::string& barcode = "") {
    Product p(name, price);
    p.stock = stock;
    p.trackStock = track;
    p.barcode = barcode;
    p.cost = 50;
    EXPECT_TRUE(app.state->saveProduct(p).ok());
    return p.id;
  }

  QWidget* sheet() const { return window->host()->topLayer(); }
  template <class T> T* inSheet(const char* name) const {
    return sheet() ? sheet()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  QPushButton* sheetButton(const QString& text) const {
    if (!sheet()) return nullptr;
    for (QPushButton* b : sheet()->findChildren<QPushButton*>()) {
      if (b->text() == text && b->isVisible()) return b;
    }
    return nullptr;
  }
  void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  QString message() const { return window->host()->messageText(); }
  std::shared_ptr<Product> product(const std::string& id) { return app.state->data().products.find(id); }

  TestApp app;
  std::unique_ptr<TestWindow> window;
  ProductsScreen* screen = nullptr;
};

// ---- The list ---------------------------------------------------------------------------------

TEST_F(ProductsScreenTest, AnEmptyCatalogueOffersTheExampleProducts) {
  show();
  EXPECT_EQ(screen->totalsLabel()->text(), "0 products \u00B7 stock value at cost $0.00");
  EXPECT_TRUE(screen->emptyNotice()->isVisible());
  EXPECT_TRUE(screen->examplesButton()->isVisible());
  click(screen->examplesButton());
  EXPECT_EQ(screen->totalsLabel()->text(), "12 products \u00B7 stock value at cost $336.70");
  EXPECT_EQ(screen->model()->rowCount(), 12);
  EXPECT_TRUE(screen->list()->isVisible());
  EXPECT_EQ(screen->lowStockChip()->text(), "Low stock (2)");
}

TEST_F(ProductsScreenTest, ASearchThatFindsNothingNeverOffersToFillTheCatalogue) {
  addProduct("Tea", 250, 2);
  show();
  const QString chip = screen->lowStockChip()->text();
  const QString totals = screen->totalsLabel()->text();
  QTest::keyClicks(screen->searchField(), "zzz");
  settle();
  EXPECT_TRUE(screen->emptyNotice()->isVisible());
  EXPECT_FALSE(screen->examplesButton()->isVisible());
  EXPECT_EQ(screen->lowStockChip()->text(), chip);
  EXPECT_EQ(screen->totalsLabel()->text(), totals);
  screen->addExamples();  // even when asked directly
  EXPECT_EQ(app.state->data().products.size(), 1u);
}

TEST_F(ProductsScreenTest, LowStockChipWithASearch) {
  ASSERT_TRUE(app.state->addExampleProducts().ok());
  show();
  click(screen->lowStockChip());
  ASSERT_EQ(screen->model()->rowCount(), 2);
  EXPECT_EQ(screen->model()->index(0).data().toString(), "Dish soap");
  EXPECT_EQ(screen->model()->index(1).data().toString(), "Potato chips");
  QTest::keyClicks(screen->searchField(), "chips");
  settle();
  ASSERT_EQ(screen->model()->rowCount(), 1);
  EXPECT_EQ(screen->model()->index(0).data().toString(), "Potato chips");
  EXPECT_EQ(screen->lowStockChip()->text(), "Low stock (2)");
}

TEST_F(ProductsScreenTest, RowsShowTheBadgeAndTheCountButton) {
  const std::string tracked = addProduct("Apples", 100, 0);
  const std::string loose = addProduct("Bags", 10, 3, false);
  show();
  ProductListModel* model = screen->model();
  const QModelIndex apples = model->index(model->rowOf(tracked));
  const QModelIndex bags = model->index(model->rowOf(loose));
  EXPECT_EQ(apples.data(ProductListModel::BadgeTextRole).toString(), "0 pc");
  EXPECT_FALSE(bags.data(ProductListModel::BadgeTextRole).isValid());

  // The count button of a product that does not track stock does nothing; a tap beside it edits.
  ProductListView* list = screen->list();
  const QRect bagsRow = list->visualRect(bags);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    ProductRowDelegate::countButtonRect(bagsRow, list->layoutDirection()).center());
  settle();
  EXPECT_EQ(sheet(), nullptr);
  const QRect applesRow = list->visualRect(apples);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    ProductRowDelegate::countButtonRect(applesRow, list->layoutDirection()).center());
  settle();
  ASSERT_NE(inSheet<LabeledField>("countQuantity"), nullptr);
  window->host()->topLayer()->close();
}

TEST_F(ProductsScreenTest, TheSearchFieldTakesTheLineOnNarrowWindows) {
  show(719, 800);
  EXPECT_EQ(screen->searchField()->width(), screen->searchField()->parentWidget()->width());
  window->resize(720, 800);
  EXPECT_EQ(screen->searchField()->width(), 320);
}

TEST_F(ProductsScreenTest, ANotificationKeepsTheTypedSearch) {
  addProduct("Tea", 250);
  addProduct("Coffee", 300);
  show();
  QTest::keyClicks(screen->searchField(), "tea");
  settle();
  addProduct("Green tea", 280);
  settle();
  EXPECT_EQ(screen->searchField()->text(), "tea");
  EXPECT_EQ(screen->model()->rowCount(), 2);
}

TEST_F(ProductsScreenTest, ANotificationKeepsTheScrollPosition) {
  for (int i = 0; i < 60; ++i) addProduct("Item " + std::to_string(100 + i), 100);
  show();
  QScrollBar* bar = screen->list()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 1000);
  bar->setValue(1000);
  addProduct("Zucchini", 100);  // a new row: the list is made afresh
  settle();
  EXPECT_EQ(screen->model()->rowCount(), 61);
  EXPECT_EQ(bar->value(), 1000);
  QTest::keyClicks(screen->searchField(), "item");  // a new search starts at the top
  settle();
  EXPECT_EQ(bar->value(), 0);
}

// ---- The editor -------------------------------------------------------------------------------

TEST_F(ProductsScreenTest, ANewProductWithItsOpeningStock) {
  show();
  click(screen->addButton());
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Green tea");
  typeInto(inSheet<MoneyField>("editorPrice")->lineEdit(), "2.50");
  typeInto(inSheet<LabeledField>("editorStock")->edit(), "12");
  click(sheetButton("Save product"));
  EXPECT_EQ(sheet(), nullptr);
  ASSERT_EQ(app.state->data().products.size(), 1u);
  const Product& p = *app.state->data().products.at(0);
  EXPECT_EQ(p.name, "Green tea");
  EXPECT_EQ(p.price, 250);
  EXPECT_EQ(p.stock, 12);
  ASSERT_EQ(app.state->data().moves.size(), 1u);
  EXPECT_EQ(app.state->data().moves[0].note, "Opening stock");
  EXPECT_EQ(screen->model()->rowCount(), 1);
}

TEST_F(ProductsScreenTest, TheEditorRefusesWhatDoesNotRead) {
  show();
  click(screen->addButton());
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Green tea");
  typeInto(inSheet<MoneyField>("editorPrice")->lineEdit(), "2.50");
  const std::pair<const char*, QString> cases[] = {
      {"abc", "Enter the cost price as an amount, or leave it empty."},
      {"-1", "Cost cannot be negative."},
  };
  for (const auto& [cost, text] : cases) {
    typeInto(inSheet<MoneyField>("editorCost")->lineEdit(), cost);
    click(sheetButton("Save product"));
    EXPECT_EQ(message(), text);
    EXPECT_NE(sheet(), nullptr);
  }
  typeInto(inSheet<MoneyField>("editorCost")->lineEdit(), "1");
  typeInto(inSheet<LabeledField>("editorStock")->edit(), "4006381333931");
  click(sheetButton("Save product"));
  EXPECT_EQ(message(), "Enter the opening stock as a number between -1,000,000 and 1,000,000.");
  EXPECT_TRUE(app.state->data().products.empty());
  EXPECT_EQ(inSheet<LabeledField>("editorName")->edit()->text(), "Green tea");
}

TEST_F(ProductsScreenTest, ABarcodeOfAHiddenProductIsRefusedAndNothingChanges) {
  const std::string hidden = addProduct("Old tea", 100, 0, true, "123");
  product(hidden)->active = false;
  const std::string id = addProduct("Tea", 250);
  show();
  screen->openEditorFor(id);
  settle();
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Renamed");
  typeInto(inSheet<LabeledField>("editorBarcode")->edit(), "123");
  click(sheetButton("Save product"));
  EXPECT_EQ(message(), "Barcode 123 is already used by Old tea.");
  EXPECT_NE(sheet(), nullptr);
  EXPECT_EQ(product(id)->name, "Tea");
  EXPECT_EQ(product(id)->barcode, "");
}

// An import finishes while the editor is open: saving the editor keeps what the import stored
// (price, stock) and changes only the field the user edited, with no stock move of its own.
TEST_F(ProductsScreenTest, AnImportAppliedWhileTheEditorIsOpenIsKept) {
  const std::string id = addProduct("Tea", 250, 10, true, "4001");
  show();
  screen->openEditorFor(id);
  settle();
  ASSERT_NE(inSheet<LabeledField>("editorName"), nullptr);
  ASSERT_TRUE(app.state->applyImport(buildImportTable({{"Name", "Barcode", "Price", "Stock"},
                                                       {"Tea", "4001", "3.10", "40"}}))
                  .save.ok());
  ASSERT_EQ(product(id)->stock, 40);
  const size_t moves = app.state->data().moves.size();
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Green tea");
  click(sheetButton("Save product"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(id)->name, "Green tea");
  EXPECT_EQ(product(id)->price, 310);
  EXPECT_EQ(product(id)->stock, 40);
  EXPECT_EQ(product(id)->barcode, "4001");
  EXPECT_EQ(app.state->data().moves.size(), moves);
}

// The category list opens when the field is clicked; a click on Save closes the list and the next
// one saves: the list must not open again when the focus comes back from it.
TEST_F(ProductsScreenTest, TheCategoryListLetsGoOfTheMouse) {
  Product drink("Cola", 150);
  drink.category = "Drinks";
  ASSERT_TRUE(app.state->saveProduct(drink).ok());
  show();
  screen->openEditorFor(drink.id);
  settle();
  QLineEdit* category = inSheet<LabeledField>("editorCategory")->edit();
  QPointer<QCompleter> completer = category->completer();
  ASSERT_NE(completer, nullptr);
  QTest::mouseClick(category, Qt::LeftButton);
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 1000));

  QPointer<QPushButton> save = sheetButton("Save product");
  ASSERT_NE(save, nullptr);
  // While the list is open it has the mouse: a press on Save reaches the list first (outside its
  // rectangle), which closes it. The list must stay closed when the focus comes back from it.
  QWidget* list = completer->popup();
  const QPoint onSave = list->mapFromGlobal(save->mapToGlobal(save->rect().center()));
  QTest::mouseClick(list, Qt::LeftButton, {}, onSave);
  settle();  // what the focus coming back set off, at the next turns of the event loop
  settle();
  ASSERT_TRUE(completer);
  EXPECT_FALSE(completer->popup()->isVisible()) << "the list opened again";
  QTest::mouseClick(save, Qt::LeftButton);
  settle();
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_TRUE(!completer || !completer->popup()->isVisible());
}

TEST_F(ProductsScreenTest, DeletingANeverSoldProductRemovesIt) {
  const std::string id = addProduct("Tea", 250);
  show();
  screen->openEditorFor(id);
  settle();
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Typed name");
  click(sheetButton("Delete"));
  // The confirmation names the stored product, not the typed text.
  QWidget* confirm = window->host()->topLayer();
  ASSERT_NE(confirm, nullptr);
  bool titled = false;
  for (QLabel* l : confirm->findChildren<QLabel*>()) titled |= l->text() == "Delete Tea?";
  EXPECT_TRUE(titled);
  QPushButton* yes = nullptr;
  for (QPushButton* b : confirm->findChildren<QPushButton*>()) {
    if (b->text() == "Delete" && b->isVisible()) yes = b;
  }
  click(yes);
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_FALSE(product(id));
  EXPECT_EQ(screen->model()->rowCount(), 0);
}

// After a failed start-up load every save is refused: the change is made in memory once, the
// sheet closes, and the failure is shown.
class ProductsUnsavedTest : public ProductsScreenTest {
 protected:
  ProductsUnsavedTest() : ProductsScreenTest(true) {}
};

TEST_F(ProductsUnsavedTest, AFailedSaveClosesTheSheetAndShowsTheError) {
  ASSERT_TRUE(app.state->savesBlocked());
  show();
  click(screen->addButton());
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Tea");
  typeInto(inSheet<MoneyField>("editorPrice")->lineEdit(), "1");
  click(sheetButton("Save product"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(message(), "Changes cannot be saved until a backup is restored.");
  EXPECT_TRUE(window->host()->messageIsError());
  ASSERT_EQ(app.state->data().products.size(), 1u);

  const std::string id = app.state->data().products.at(0)->id;
  screen->openCountFor(id);
  settle();
  typeInto(inSheet<LabeledField>("countQuantity")->edit(), "7");
  click(sheetButton("Save count"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(id)->stock, 7);
  EXPECT_EQ(app.state->data().moves.size(), 1u);  // the count; the opening stock was 0
  EXPECT_EQ(message(), "Changes cannot be saved until a backup is restored.");
}

// A write that fails (products.json cannot be replaced) after the change was made in memory: the
// sheet closes with it, and the failure is shown and logged.
TEST_F(ProductsScreenTest, AWriteThatFailsClosesTheSheetAndIsShownAndLogged) {
  show();
  std::filesystem::create_directories(app.folder() + "/varnel/products.json.json.tmp");
  click(screen->addButton());
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Tea");
  typeInto(inSheet<MoneyField>("editorPrice")->lineEdit(), "1");
  click(sheetButton("Save product"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_TRUE(message().startsWith("Something went wrong: ")) << message().toStdString();
  EXPECT_TRUE(window->host()->messageIsError());
  EXPECT_EQ(app.log.failures(), 1u);
  ASSERT_EQ(app.state->data().products.size(), 1u);

  screen->openCountFor(app.state->data().products.at(0)->id);
  settle();
  typeInto(inSheet<LabeledField>("countQuantity")->edit(), "7");
  click(sheetButton("Save count"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_TRUE(message().startsWith("Something went wrong: ")) << message().toStdString();
  EXPECT_EQ(app.log.failures(), 2u);
}

// ---- Stock count ------------------------------------------------------------------------------

TEST_F(ProductsScreenTest, CountingStock) {
  const std::string id = addProduct("Tea", 250, 10);
  show();
  screen->openCountFor(id);
  settle();
  QLineEdit* counted = inSheet<LabeledField>("countQuantity")->edit();
  EXPECT_EQ(counted->text(), "10");
  EXPECT_EQ(inSheet<LabeledField>("countReason")->edit()->text(), "Stock count");
  const std::pair<const char*, QString> refused[] = {
      {"abc", "Enter a number."},
      {"4006381333931", "Enter a number between -1,000,000 and 1,000,000."},
  };
  for (const auto& [text, shown] : refused) {
    typeInto(counted, text);
    click(sheetButton("Save count"));
    EXPECT_EQ(message(), shown);
    EXPECT_EQ(product(id)->stock, 10);
  }
  typeInto(counted, "12.5");
  click(sheetButton("Save count"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(id)->stock, 12.5);
  ASSERT_EQ(app.state->data().moves.size(), 2u);  // the opening stock, then the count
  EXPECT_EQ(app.state->data().moves[1].delta, 2.5);
  EXPECT_EQ(app.state->data().moves[1].note, "Stock count");
}

// ---- Receiving stock --------------------------------------------------------------------------

TEST_F(ProductsScreenTest, ReceivingByScanReadsEveryLineAgain) {
  ASSERT_TRUE(app.state->addExampleProducts().ok());
  show();
  click(screen->receiveButton());
  QLineEdit* search = inSheet<QLineEdit>("receiveSearch");
  ASSERT_NE(search, nullptr);
  for (int i = 0; i < 2; ++i) {
    QTest::keyClicks(search, "0000000000017");
    QTest::keyClick(search, Qt::Key_Return);
    settle();
  }
  EXPECT_EQ(search->text(), "");
  QTest::keyClicks(search, "1l");  // two suggestions and no code: Enter adds nothing
  QTest::keyClick(search, Qt::Key_Return);
  settle();
  QList<QLineEdit*> qty = sheet()->findChildren<QLineEdit*>("receiveQty");
  ASSERT_EQ(qty.size(), 2);
  EXPECT_EQ(qty[0]->text(), "1");
  EXPECT_EQ(inSheet<QLabel>("receiveTotal")->text(), "Total cost: $0.90");

  // Typed key by key, the line last read 100000; the field shows 1000001, which is refused.
  typeInto(qty[0], "1000001");
  EXPECT_EQ(inSheet<QLabel>("receiveTotal")->text(), "Total cost: $45,000.45");
  click(sheetButton("Add to stock"));
  EXPECT_EQ(message(), "Enter a quantity above 0 and at most 1,000,000 for Bottled water 500ml.");
  EXPECT_TRUE(app.state->data().moves.size() == 12u);  // only the opening stocks

  typeInto(qty[0], "3");
  click(sheetButton("Add to stock"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(message(), "Stock received.");
  const auto water = app.state->data().products.at(0);
  EXPECT_EQ(water->stock, 48 + 3 + 1);
}

TEST_F(ProductsScreenTest, ReceivingFromASupplier) {
  const std::string tea = addProduct("Tea", 250, 0, true, "555");
  Supplier acme("Acme");
  ASSERT_TRUE(app.state->saveSupplier(acme).ok());
  show();
  click(screen->receiveButton());
  EXPECT_FALSE(inSheet<QToolButton>("receiveNewSupplier")->isVisible());
  EXPECT_FALSE(inSheet<MoneyField>("receivePaid")->isVisible());
  QTest::keyClicks(inSheet<QLineEdit>("receiveSearch"), "555");
  QTest::keyClick(inSheet<QLineEdit>("receiveSearch"), Qt::Key_Return);
  settle();
  typeInto(sheet()->findChild<QLineEdit*>("receiveQty"), "4");
  auto* supplier = inSheet<QComboBox>("receiveSupplier");
  EXPECT_EQ(supplier->currentIndex(), -1);
  supplier->setCurrentIndex(1);
  Q_EMIT supplier->activated(1);
  settle();
  MoneyField* paid = inSheet<MoneyField>("receivePaid");
  ASSERT_TRUE(paid->isVisible());
  EXPECT_EQ(paid->note(), "The rest is added to what you owe Acme");
  typeInto(paid->lineEdit(), "abc");
  click(sheetButton("Add to stock"));
  EXPECT_EQ(message(), "Enter the amount paid now, or leave it empty.");
  typeInto(paid->lineEdit(), "5");  // above the total of $2.00
  click(sheetButton("Add to stock"));
  EXPECT_EQ(message(), "Paid amount must be between zero and the total.");
  EXPECT_EQ(product(tea)->stock, 0);
  typeInto(paid->lineEdit(), "");
  click(sheetButton("Add to stock"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(tea)->stock, 4);
  EXPECT_EQ(app.state->data().suppliers.find(acme.id)->balance, 200);
}

TEST_F(ProductsScreenTest, ANewSupplierIsChosenAtOnce) {
  std::string created;
  app.context->sheets.newSupplier = [&](UiContext& context, QWidget*, std::function<void(const std::string&)> done) {
    Supplier s("Fresh farms");
    context.state.saveSupplier(s);
    created = s.id;
    done(s.id);
  };
  show();
  click(screen->receiveButton());
  click(inSheet<QToolButton>("receiveNewSupplier"));
  EXPECT_EQ(inSheet<QComboBox>("receiveSupplier")->currentText(), "Fresh farms");
  EXPECT_TRUE(inSheet<MoneyField>("receivePaid")->isVisible());
}

// ---- Import and export ------------------------------------------------------------------------

class ProductsFilesTest : public ProductsScreenTest {
 protected:
  void pick(const std::string& path, const std::string& name, uint64_t size) {
    app.files.pickAnswer = std::optional<ChosenFile>(ChosenFile{path, name, size});
    click(screen->importButton());
    // The file is read on a worker thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->importRunning(); }, 10000));
    settle();
  }
  testing::TempDir dir;
};

TEST_F(ProductsFilesTest, ImportShowsTheResult) {
  show();
  testing::writeFileBytes(dir.file("list.csv"), "Name;Price;Qty\nTea;2.50;4\nCoffee;abc;1\nMilk;1;2\n");
  pick(dir.file("list.csv"), "list.csv", 44);
  ASSERT_EQ(app.files.picks.size(), 1u);
  EXPECT_EQ(app.files.picks[0].extensions, (std::vector<std::string>{"csv", "tsv", "txt", "xlsx"}));
  ASSERT_NE(inSheet<QLabel>("importSummary"), nullptr);
  EXPECT_EQ(inSheet<QLabel>("importSummary")->text(), "2 added, 0 updated.");
  EXPECT_EQ(inSheet<QLabel>("importProblem")->text(), "\u2022 Row 3: \"Coffee\" has no valid price.");
  EXPECT_EQ(app.state->data().products.size(), 2u);
  EXPECT_EQ(screen->model()->rowCount(), 2);
}

// The shop's own export, imported as it was saved and after a spreadsheet program on an English
// and on a German computer saved it again, as CSV and as a workbook (codes of digits then lose
// their leading zeros and their sign): the result sheet counts every product it can tell apart as
// updated, names the one row whose code now fits two products, and the catalogue is as it was.
TEST_F(ProductsFilesTest, TheShopsOwnExportReadsBack) {
  Product agent("Agent tea", 700);
  agent.sku = "007";
  Product agentToo("'=x", 710);  // "0007": found by its barcode
  agentToo.sku = "0007";
  agentToo.barcode = "5901234123457";
  Product sum("=SUM(A1)", 720);
  sum.sku = "+1";
  Product beans("Loose beans", 900);  // no SKU
  beans.barcode = "0000000000024";
  Product minus("-Minus", 300);
  minus.sku = "SOAP";
  minus.active = false;
  minus.lowStockAt = 2;
  Product home("@home", 150);
  home.sku = "HOME";
  home.category = "'+1";
  for (const Product& p : {agent, agentToo, sum, beans, minus, home}) ASSERT_TRUE(app.state->saveProduct(p).ok());
  std::vector<Product> before;
  for (const auto& p : app.state->data().products) before.push_back(*p);

  show();
  app.files.saveAnswer = dir.file("products.csv");
  click(screen->exportButton());
  ASSERT_EQ(app.files.saves.size(), 1u);
  const std::string exported = app.files.saves[0].bytes;

  struct Trip {
    const char* label;
    const char* locale;  // null: the export as it was saved
    testing::SavedAs savedAs;
  } trips[] = {
      {"as exported", nullptr, testing::SavedAs::commaCsv},
      {"English CSV", "en-US", testing::SavedAs::commaCsv},
      {"German CSV", "de-DE", testing::SavedAs::semicolonCsv},
      {"German workbook", "de-DE", testing::SavedAs::xlsx},
  };
  std::map<std::string, std::unique_ptr<testing::SpreadsheetProgram>> programs;
  for (const Trip& trip : trips) {
    SCOPED_TRACE(trip.label);
    std::string bytes = exported;
    std::string name = "back.csv";
    if (trip.locale) {
      VARNEL_NEEDS_SPREADSHEET_PROGRAM();
      auto& program = programs[trip.locale];
      if (!program) program = std::make_unique<testing::SpreadsheetProgram>(trip.locale);
      const std::optional<std::string> saved = program->openAndSave(exported, trip.savedAs);
      ASSERT_TRUE(saved);
      bytes = *saved;
      name = "back" + testing::spreadsheetFileName(trip.savedAs).substr(std::string("products").size());
    }
    testing::writeFileBytes(dir.file(name), bytes);
    pick(dir.file(name), name, bytes.size());
    ASSERT_NE(inSheet<QLabel>("importSummary"), nullptr);
    if (trip.locale) {
      EXPECT_EQ(inSheet<QLabel>("importSummary")->text(), "0 added, 5 updated.");
      ASSERT_NE(inSheet<QLabel>("importProblem"), nullptr);
      EXPECT_EQ(inSheet<QLabel>("importProblem")->text(),
                "\u2022 Row 2: \"Agent tea\" was skipped: \"7\" under SKU matches more than one product.");
    } else {
      EXPECT_EQ(inSheet<QLabel>("importSummary")->text(), "0 added, 6 updated.");
      EXPECT_EQ(inSheet<QLabel>("importProblem"), nullptr);
    }
    EXPECT_EQ(inSheet<QLabel>("importColumns")->text(),
              "Columns recognised: name, price, cost, barcode, SKU, category, stock, tax, unit, low stock, active.");
    std::vector<Product> after;
    for (const auto& p : app.state->data().products) after.push_back(*p);
    EXPECT_EQ(after, before);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() == nullptr; }, 2000));
  }
}

TEST_F(ProductsFilesTest, ImportRefusals) {
  show();
  // Refused by its reported size: nothing is read (the path does not even exist).
  pick(dir.file("huge.csv"), "huge.csv", 15728641);
  EXPECT_EQ(message(), "The file is larger than 15 MB.");
  // Picked, then gone before it was read.
  pick(dir.file("gone.csv"), "gone.csv", 100);
  EXPECT_EQ(message(), "The file could not be read. It may have been moved or deleted.");
  testing::writeFileBytes(dir.file("prices.xls"), "old binary");
  pick(dir.file("prices.xls"), "prices.xls", 10);
  EXPECT_EQ(message(), "Old .xls files are not supported. Save the file as .xlsx or .csv.");
  EXPECT_TRUE(app.state->data().products.empty());
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_TRUE(screen->importButton()->isEnabled());
}

// Files a shop should never have, through the whole road: each gives a message (nothing stored)
// or a result sheet, and the screen stays usable.
TEST_F(ProductsFilesTest, HostileFilesThroughTheScreen) {
  show();
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"bom.csv", "\xEF\xBB\xBF"},
      {"garbage.csv", std::string("\x00\xFF\xFE\x00\x01\x02\n\x03", 8)},
      {"fake.xlsx", "PK\x03\x04" + std::string(300, '\xFF')},
      {"list.txt", "PK\x05\x06" + std::string(18, '\0')},
      {"wide.csv", "Name,Price\n" + std::string(10000, 'x') + ",1\n"},
      {"quotes.csv", "Name,Price\n\"unclosed,1\n"},
      {"rtl.csv", "Name,Price\n\xD8\xB4\xD8\xA7\xD9\x8A \xF0\x9F\x8D\xB5,1e9\n"},
  };
  for (const Case& c : cases) {
    const size_t before = app.state->data().products.size();
    window->host()->showMessage(QString(), false);  // so each case's own message is seen
    testing::writeFileBytes(dir.file(c.name), c.bytes);
    pick(dir.file(c.name), c.name, c.bytes.size());
    const bool sheetShown = sheet() != nullptr;
    EXPECT_TRUE(sheetShown || !message().isEmpty()) << c.name;
    if (!sheetShown) {
      EXPECT_EQ(app.state->data().products.size(), before) << c.name;
    }
    if (sheetShown) delete sheet();
    settle();
    EXPECT_TRUE(screen->importButton()->isEnabled()) << c.name;
  }
}

TEST_F(ProductsFilesTest, ExportWritesTheCatalogue) {
  addProduct("Tea, green", 250);
  show();
  app.files.saveAnswer = "/somewhere/products.csv";
  click(screen->exportButton());
  ASSERT_EQ(app.files.saves.size(), 1u);
  EXPECT_EQ(app.files.saves[0].proposedName, "products.csv");
  EXPECT_EQ(app.files.saves[0].bytes.rfind("\xEF\xBB\xBFName,SKU,", 0), 0u);
  EXPECT_NE(app.files.saves[0].bytes.find("\"Tea, green\""), std::string::npos);
  EXPECT_EQ(message(), "Products exported.");
}

TEST_F(ProductsFilesTest, AFailedOrCancelledExport) {
  show();
  click(screen->exportButton());
  ASSERT_EQ(app.files.saves.size(), 1u);
  app.files.saves[0].done(SaveFileOutcome{});  // cancelled
  settle();
  EXPECT_EQ(message(), "");
  click(screen->exportButton());
  app.files.saves[1].done(SaveFileOutcome{std::nullopt, std::make_exception_ptr(std::runtime_error("disk full"))});
  settle();
  EXPECT_EQ(message(), "Something went wrong: disk full");
  EXPECT_TRUE(window->host()->messageIsError());
}

// The export is written through a temporary file renamed over the old one: the old file is
// replaced whole, never left half-written.
TEST_F(ProductsFilesTest, AnExportReplacesAnExistingFileWhole) {
  const std::string path = dir.file("products.csv");
  testing::writeFileBytes(path, std::string(5000, 'o'));
  writeFileAtomically(QString::fromStdString(path), "new");
  EXPECT_EQ(testing::readFileBytes(path), "new");
  EXPECT_THROW(writeFileAtomically(QString::fromStdString(dir.file("missing/products.csv")), "x"),
               std::exception);
  EXPECT_EQ(testing::readFileBytes(path), "new");
}

}  // namespace
}  // namespace varnel
