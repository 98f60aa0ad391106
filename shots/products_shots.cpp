// The Products tab: the list wide and narrow, the editor, the stock count, the delivery sheet and
// the import results (of a list with problems and of the shop's own export).
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "frame/form_controls.h"
#include "frame/frame_test_util.h"
#include "frame/theme.h"
#include "frame/ui_context_test_util.h"
#include "io/translation.h"
#include "products/products_csv.h"
#include "products/products_screen.h"
#include "shots.h"
#include "testsupport/temp_dir.h"

namespace varnel::shots {
namespace {

// Drives one ProductsScreen through its list, sheets and imports and saves a picture after each
// stage. A Scene sets the language and theme, and an app is built for it with example products and
// a supplier. That one app serves both window sizes, so the narrow pass starts from whatever the
// wide pass stored. Sheets sit as the window's top layer: one is opened, saved by save() and
// deleted before the next is opened. Imports run on a worker, so they are waited for before their
// picture is taken.
struct Scene {
  std::string name;
  std::string language;
  bool dark;
};

// Settles first, so that pending layout and painting are done before the grab. An existing picture
// of the same name is overwritten.
void save(const QString& folder, QWidget* window, const std::string& file) {
  testing::TestWindow::settle();
  window->grab().save(folder + QStringLiteral("/") + QString::fromStdString(file) + QStringLiteral(".png"));
}

// Waits for the import's worker to finish reading the file.
void waitForImport(ProductsScreen* screen) {
  (void)QTest::qWaitFor([screen] { return !screen->importRunning(); }, 30000);
}

}  // namespace

// Takes nine pictures in each of twelve passes (six scenes at two sizes), 108 in all, with names
// such as "ar-dark-receive-narrow.png".
void productsShots(const QString& output) {
  const QString folder = areaFolder(output, "products");
  for (const Scene& scene : {Scene{"light", "en", false}, Scene{"dark", "en", true}, Scene{"de", "de", false},
                            Scene{"de-dark", "de", true}, Scene{"ar", "ar", false},
                            Scene{"ar-dark", "ar", true}}) {
    applyTheme(scene.dark ? darkTheme() : lightTheme());
    const bool rtl = scene.language == "ar";
    QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    testing::TestApp app(testing::languageSetup(scene.language, VARNEL_SOURCE_DIR));
    app.state->startLoad();
    (void)app.state->addExampleProducts();
    Supplier s(rtl ? "\xD9\x85\xD8\xB2\xD8\xB1\xD8\xB9\xD8\xA9 \xD8\xA7\xD9\x84\xD9\x86\xD9\x88\xD8\xB1" : "Acme Wholesale");
    app.state->saveSupplier(s);
    // Replaces the sheet for a new supplier with a function that does nothing and never calls its
    // callback.
    app.context->sheets.newSupplier = [](UiContext&, QWidget*, std::function<void(const std::string&)>) {};

    for (auto [w, h, tag] : {std::tuple{1280, 720, "wide"}, std::tuple{400, 800, "narrow"}}) {
      testing::TestWindow window(w, h, &app.state->translator());
      window.window()->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
      window.window()->setAutoFillBackground(true);
      QPalette pal = window.window()->palette();
      // The colour is looked up from the theme applied for this scene, so the area around the
      // screen's widgets matches it in the picture.
      pal.setColor(QPalette::Window, currentTheme(window.window()).pageBackground);
      window.window()->setPalette(pal);
      // The test window brings a screen of its own, which is hidden to leave the room to the
      // ProductsScreen added below.
      window.screen()->hide();
      auto* screen = new ProductsScreen(*app.context, window.window());
      window.window()->layout()->addWidget(screen);
      screen->show();
      save(folder, window.window(), scene.name + "-list-" + tag);

      screen->lowStockChip()->click();
      // Typed while the low stock chip is still on, so the picture shows both filters together.
      // Both are undone after it, because the chip toggles and the text would otherwise stay.
      QTest::keyClicks(screen->searchField(), "s");
      save(folder, window.window(), scene.name + "-list-filtered-" + tag);
      screen->lowStockChip()->click();
      screen->searchField()->clear();

      screen->openEditorFor(app.state->data().products.at(2)->id);
      save(folder, window.window(), scene.name + "-editor-" + tag);
      // Deleting the layer removes the sheet at once, so the next topLayer() can't return this
      // one.
      delete window.host()->topLayer();
      screen->openEditorFor({});
      save(folder, window.window(), scene.name + "-editor-new-" + tag);
      delete window.host()->topLayer();

      screen->openCountFor(app.state->data().products.at(0)->id);
      save(folder, window.window(), scene.name + "-count-" + tag);
      delete window.host()->topLayer();

      screen->openReceive();
      testing::TestWindow::settle();
      QWidget* sheet = window.host()->topLayer();
      auto* search = sheet->findChild<QLineEdit*>(QStringLiteral("receiveSearch"));
      QTest::keyClicks(search, "0000000000017");
      QTest::keyClick(search, Qt::Key_Return);
      QTest::keyClicks(search, "CHIPS");
      QTest::keyClick(search, Qt::Key_Return);
      // No Return follows this text, unlike the two before it, so the picture is taken with the
      // search still in the field.
      QTest::keyClicks(search, "milk");
      save(folder, window.window(), scene.name + "-receive-" + tag);
      delete window.host()->topLayer();

      testing::TempDir dir;
      // The file picked and imported, and a picture of the result sheet.
      auto importShot = [&](const std::string& name, const std::string& bytes, const std::string& shot) {
        testing::writeFileBytes(dir.file(name), bytes);
        // Answers the file picker in advance, so it must be set before startImport() asks for a
        // file.
        app.files.pickAnswer = std::optional<ChosenFile>(ChosenFile{dir.file(name), name, bytes.size()});
        screen->startImport();
        // Without the wait the grab could show the import still running, and deleting the layer
        // would come too early.
        waitForImport(screen);
        save(folder, window.window(), scene.name + "-" + shot + "-" + tag);
        delete window.host()->topLayer();
      };
      // The quotes keep the comma of 8,5 inside one field. Bread has a quantity that is no number
      // and the 24 items a price that is none, which makes 25 such rows among 27.
      std::string csv = "Name,Price,Qty\nMilk,1.20,\"8,5\"\nBread,2.00,abc\n";
      for (int i = 0; i < 24; ++i) csv += "Item " + std::to_string(i) + ",x,1\n";
      csv += "Tea,2.50,4\n";
      importShot("list.csv", csv, "import");

      // Codes a spreadsheet wrote back as numbers: "7" fits both "007" and "0007".
      const auto& stored = app.state->data().products;
      // The narrow pass finds both products already saved by the wide pass, and saving them again
      // would add a second pair. Looking for "0007" is enough, because it is saved last.
      if (std::none_of(stored.begin(), stored.end(), [](const auto& p) { return p->sku == "0007"; })) {
        for (const char* sku : {"007", "0007"}) {
          Product agent(rtl ? "\xD8\xB4\xD8\xA7\xD9\x8A " + std::string(sku) : "Agent tea " + std::string(sku), 700);
          agent.sku = sku;
          ASSERT_TRUE(app.state->saveProduct(agent).ok());
        }
      }
      // The second row has an empty SKU and a price that is no number, so the sheet has a plain
      // bad price beside the ambiguous code.
      importShot("codes.csv",
                 std::string("Name,SKU,Price\n") + (rtl ? "\xD8\xB4\xD8\xA7\xD9\x8A" : "Agent tea") +
                     ",7,7.50\nHoney,,abc\n",
                 "import-codes");

      // The shop's own export read back: every product updated, every column named.
      importShot("products.csv", buildProductsCsv(stored, app.state->data().settings.currency), "import-export");
      // Deleted while the window and the temporary folder still exist. Qt takes a deleted child
      // off its parent, so the window won't delete it again.
      delete screen;
    }
  }
  // Theme and direction belong to the whole application and would carry over into whatever is
  // drawn next.
  applyTheme(lightTheme());
  QApplication::setLayoutDirection(Qt::LeftToRight);
}


}  // namespace varnel::shots
