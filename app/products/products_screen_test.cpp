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
#include "frame/drawn_text_test_util.h"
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

  // The editor of a product in the category "Drinks", with the category list opened by a click on
  // its field, as a person opens it; the category field.
  QLineEdit* openCategoryList() {
    Product drink("Cola", 150);
    drink.category = "Drinks";
    EXPECT_TRUE(app.state->saveProduct(drink).ok());
    show();
    screen->openEditorFor(drink.id);
    settle();
    QLineEdit* category = inSheet<LabeledField>("editorCategory")->edit();
    QCompleter* completer = category->completer();
    if (!completer) return category;
    QTest::mouseClick(category, Qt::LeftButton);
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 1000));
    return category;
  }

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

// Every number field of the editor either reads what was typed or refuses it with its message;
// a refused field keeps the sheet open with what was typed, and nothing is stored.
TEST_F(ProductsScreenTest, EveryNumberFieldOfTheEditorReadsOrSaysWhy) {
  struct Case {
    const char* field;
    const char* typed;
    const char* message;  // empty: saved
  };
  const Case cases[] = {
      {"editorPrice", "2,49", "Enter a name and a selling price."},
      {"editorCost", "800,00", "Enter the cost price as an amount, or leave it empty."},
      {"editorTaxRate", "7,5", "Tax rate must be 0 to 100."},
      {"editorStock", "2,5", "Enter the opening stock as a number between -1,000,000 and 1,000,000."},
      {"editorLowStock", "2,5",
       "Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty."},
      {"editorLowStock", "1,000",
       "Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty."},
      {"editorLowStock", "2.5", ""},
  };
  show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    click(screen->addButton());
    typeInto(inSheet<LabeledField>("editorName")->edit(), "Rice");
    typeInto(inSheet<MoneyField>("editorPrice")->lineEdit(), "2.50");
    QWidget* field = inSheet<QWidget>(c.field);
    ASSERT_NE(field, nullptr);
    auto* money = qobject_cast<MoneyField*>(field);
    QLineEdit* edit = money ? money->lineEdit() : static_cast<LabeledField*>(field)->edit();
    typeInto(edit, QString::fromUtf8(c.typed));
    click(sheetButton("Save product"));
    if (*c.message) {
      EXPECT_EQ(message(), QString::fromUtf8(c.message));
      ASSERT_NE(sheet(), nullptr);
      EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
      EXPECT_TRUE(app.state->data().products.empty());
      QTest::keyClick(sheet(), Qt::Key_Escape);
      settle();
      ASSERT_EQ(sheet(), nullptr);
    } else {
      EXPECT_EQ(sheet(), nullptr) << message().toStdString();
      ASSERT_EQ(app.state->data().products.size(), 1u);
      EXPECT_EQ(app.state->data().products.at(0)->lowStockAt, 2.5);
    }
  }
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

// An import finishes while the editor is open: it changes most of the product and hides it. The
// untouched fields show the product as it is now, and saving the editor changes only the field the
// user edited: the product stays hidden, keeps what the import stored, and gets no stock move.
TEST_F(ProductsScreenTest, AnImportAppliedWhileTheEditorIsOpenIsKept) {
  const std::string id = addProduct("Tea", 250, 10, true, "4001");
  show();
  screen->openEditorFor(id);
  settle();
  ASSERT_NE(inSheet<LabeledField>("editorName"), nullptr);
  ASSERT_TRUE(app.state
                  ->applyImport(buildImportTable(
                      {{"Name", "Barcode", "Price", "Cost", "Stock", "Category", "Unit", "Tax", "Low stock",
                        "Active"},
                       {"Tea", "4001", "3.10", "0.75", "40", "Drinks", "box", "7", "6", "no"}}))
                  .save.ok());
  settle();
  const Product imported = *product(id);
  ASSERT_FALSE(imported.active);
  ASSERT_EQ(imported.stock, 40);
  EXPECT_EQ(inSheet<MoneyField>("editorPrice")->text(), "3.10");
  EXPECT_EQ(inSheet<LabeledField>("editorCategory")->edit()->text(), "Drinks");
  EXPECT_EQ(inSheet<LabeledField>("editorStock")->edit()->text(), "40");
  const size_t moves = app.state->data().moves.size();
  typeInto(inSheet<LabeledField>("editorName")->edit(), "Green tea");
  click(sheetButton("Save product"));
  EXPECT_EQ(sheet(), nullptr);
  Product expected = imported;
  expected.name = "Green tea";
  EXPECT_EQ(*product(id), expected);
  EXPECT_EQ(app.state->data().moves.size(), moves);
  EXPECT_EQ(screen->model()->rowOf(id), -1) << "a hidden product came back into the list";
}

// A field the user did type keeps what was typed when the product changes meanwhile.
TEST_F(ProductsScreenTest, TypedFieldsStayWhenTheProductChangesMeanwhile) {
  const std::string id = addProduct("Tea", 250, 10);
  show();
  screen->openEditorFor(id);
  settle();
  typeInto(inSheet<MoneyField>("editorPrice")->lineEdit(), "2.75");
  Product changed = *product(id);
  changed.price = 300;
  changed.category = "Drinks";
  ASSERT_TRUE(app.state->saveProduct(changed).ok());
  settle();
  EXPECT_EQ(inSheet<MoneyField>("editorPrice")->text(), "2.75");
  EXPECT_EQ(inSheet<LabeledField>("editorCategory")->edit()->text(), "Drinks");
  click(sheetButton("Save product"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(id)->price, 275);
  EXPECT_EQ(product(id)->category, "Drinks");
}

// The category list opens when the field is clicked; a click on Save closes the list and the next
// one saves: the list must not open again when the focus comes back from it.
TEST_F(ProductsScreenTest, TheCategoryListLetsGoOfTheMouse) {
  QLineEdit* category = openCategoryList();
  QPointer<QCompleter> completer = category->completer();
  ASSERT_NE(completer, nullptr);
  ASSERT_TRUE(completer->popup()->isVisible());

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

// The focus comes back to the category field from a confirmation stacked over the editor: the
// list stays closed, so the next click on Save saves rather than only closing the list.
TEST_F(ProductsScreenTest, TheCategoryListStaysClosedWhenTheFocusComesBackFromASheet) {
  QLineEdit* category = openCategoryList();
  QWidget* editor = sheet();
  QPointer<QCompleter> completer = category->completer();
  ASSERT_NE(completer, nullptr);
  ASSERT_TRUE(completer->popup()->isVisible());
  QTest::keyClick(completer->popup(), Qt::Key_Escape);
  settle();
  ASSERT_FALSE(completer->popup()->isVisible());
  ASSERT_TRUE(category->hasFocus());

  bool answered = false;
  confirmAction(editor, QStringLiteral("Leave?"), QStringLiteral("Sure?"), QStringLiteral("Leave"),
                [&](bool) { answered = true; });
  settle();
  ASSERT_NE(sheet(), editor);
  click(sheetButton("Cancel"));
  ASSERT_TRUE(answered);
  ASSERT_EQ(sheet(), editor);
  settle();
  EXPECT_TRUE(category->hasFocus());
  EXPECT_FALSE(completer && completer->popup()->isVisible()) << "the list opened again";
  QTest::mouseClick(sheetButton("Save product"), Qt::LeftButton);
  settle();
  EXPECT_EQ(sheet(), nullptr);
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

// A sale or an import moves the stock while the count sheet is open: the note says what is stored
// now, and so does the counted figure until the user types one; a typed figure stays.
TEST_F(ProductsScreenTest, TheCountSheetFollowsTheStockWhileItIsOpen) {
  const std::string id = addProduct("Tea", 250, 10);
  show();
  screen->openCountFor(id);
  settle();
  LabeledField* counted = inSheet<LabeledField>("countQuantity");
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(counted->noteWidget()->text(), "Currently 10");
  auto stockBecomes = [&](double stock) {
    Product changed = *product(id);
    changed.stock = stock;
    ASSERT_TRUE(app.state->saveProduct(changed).ok());
    settle();
  };
  stockBecomes(8);
  EXPECT_EQ(counted->noteWidget()->text(), "Currently 8");
  EXPECT_EQ(counted->edit()->text(), "8");
  typeInto(counted->edit(), "12");
  stockBecomes(7);
  EXPECT_EQ(counted->noteWidget()->text(), "Currently 7");
  EXPECT_EQ(counted->edit()->text(), "12");
  click(sheetButton("Save count"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(id)->stock, 12);
  EXPECT_EQ(app.state->data().moves.back().delta, 5);
}

// An untouched count sheet saved after a sale records no move back to the stock it opened with.
TEST_F(ProductsScreenTest, AnUntouchedCountAfterASaleRecordsNoMove) {
  const std::string id = addProduct("Tea", 250, 10);
  show();
  screen->openCountFor(id);
  settle();
  Product sold = *product(id);
  sold.stock = 9;
  ASSERT_TRUE(app.state->saveProduct(sold).ok());
  settle();
  const size_t moves = app.state->data().moves.size();
  click(sheetButton("Save count"));
  EXPECT_EQ(sheet(), nullptr);
  EXPECT_EQ(product(id)->stock, 9);
  EXPECT_EQ(app.state->data().moves.size(), moves);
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

// The product of a line changes while the sheet is open: the line shows its name of now, and its
// unit cost follows unless the user typed one.
TEST_F(ProductsScreenTest, ReceiveLinesFollowTheirProducts) {
  const std::string tea = addProduct("Tea", 250, 0, true, "555");
  const std::string rice = addProduct("Rice", 300, 0, true, "556");
  show();
  click(screen->receiveButton());
  QLineEdit* search = inSheet<QLineEdit>("receiveSearch");
  for (const char* code : {"555", "556"}) {
    QTest::keyClicks(search, code);
    QTest::keyClick(search, Qt::Key_Return);
    settle();
  }
  const QList<QLineEdit*> costs = sheet()->findChildren<QLineEdit*>("receiveCost");
  ASSERT_EQ(costs.size(), 2);
  typeInto(costs[1], "0.40");
  for (const std::string& id : {tea, rice}) {
    Product changed = *product(id);
    changed.name = "New " + changed.name;
    changed.cost = 60;
    ASSERT_TRUE(app.state->saveProduct(changed).ok());
  }
  settle();
  EXPECT_EQ(costs[0]->text(), "0.60");
  EXPECT_EQ(costs[1]->text(), "0.40");
  EXPECT_TRUE(testing::showsText(sheet(), "New Tea"));
  EXPECT_TRUE(testing::showsText(sheet(), "New Rice"));
  EXPECT_TRUE(testing::showsText(sheet(), "Total cost: $1.00"));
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

namespace varnel {
namespace {

// In Arabic every place of the tab that draws a product's or supplier's name draws it as typed:
// "-Minus name" keeps its dash in front, in the list, the delivery's suggestions, lines and
// supplier choice, and the count sheet's title.
TEST(ProductsRightToLeft, NamesReadAsTyped) {
  testing::AppLayoutDirection rtl(Qt::RightToLeft);
  testing::TestApp app(testing::languageSetup("ar", VARNEL_SOURCE_DIR));
  app.state->startLoad();
  const QString name = QStringLiteral("-Minus name");
  const QString supplierName = QStringLiteral("-Minus supplier");
  Product minus(name.toStdString(), 250);
  minus.barcode = "555";
  minus.stock = 3;
  ASSERT_TRUE(app.state->saveProduct(minus).ok());
  Supplier supplier(supplierName.toStdString());
  ASSERT_TRUE(app.state->saveSupplier(supplier).ok());

  testing::TestWindow window(1280, 720, &app.state->translator());
  window.window()->setLayoutDirection(Qt::RightToLeft);
  window.screen()->hide();
  auto* screen = new ProductsScreen(*app.context, window.window());
  window.window()->layout()->addWidget(screen);
  screen->show();
  testing::TestWindow::settle();
  EXPECT_TRUE(testing::showsText(screen->list(), name)) << "the product list";

  screen->openReceive();
  testing::TestWindow::settle();
  QWidget* sheet = window.host()->topLayer();
  ASSERT_NE(sheet, nullptr);
  auto* search = sheet->findChild<QLineEdit*>(QStringLiteral("receiveSearch"));
  QTest::keyClicks(search, "minus");
  testing::TestWindow::settle();
  EXPECT_TRUE(testing::showsText(sheet->findChild<QWidget*>(QStringLiteral("receiveSuggestions")), name))
      << "a suggestion";
  QTest::keyClick(search, Qt::Key_Return);
  testing::TestWindow::settle();
  EXPECT_TRUE(testing::showsText(sheet->findChild<QWidget*>(QStringLiteral("receiveLines")), name))
      << "a line";
  auto* suppliers = sheet->findChild<QComboBox*>(QStringLiteral("receiveSupplier"));
  suppliers->setCurrentIndex(1);
  Q_EMIT suppliers->activated(1);
  testing::TestWindow::settle();
  ASSERT_EQ(suppliers->currentIndex(), 1);
  EXPECT_TRUE(testing::showsText(suppliers, supplierName)) << "the chosen supplier";
  delete window.host()->topLayer();

  screen->openCountFor(minus.id);
  testing::TestWindow::settle();
  EXPECT_TRUE(testing::showsText(window.host()->topLayer(), name)) << "the count sheet's title";
  delete window.host()->topLayer();
  delete screen;
}

}  // namespace
}  // namespace varnel
