/*
 * Checks the product rules on in-memory data with no window: the editor form, typed stock figures,
 * the list with its row texts, and the delivery sheet. The form tests start from the texts the
 * editor opens with, change some of them, read the form, and compare the resulting product or the
 * refusal message. The save test carries that reading one step further, onto a product that
 * changed meanwhile. The delivery tests edit a draft line through its setters and then submit it,
 * because the line keeps both the last good figure and the raw text and the two can disagree.
 */
#include "products/product_rules.h"

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <string>

#include "io/translation.h"

namespace varnel {
namespace {

// Amounts in these tests are minor units with two decimals, so "2.50" reads as 250 and 195 shows
// as "1.95".
const Currency kUsd{"USD", "$", 2, false};

// Takes any variant that has FieldRefusal among its alternatives; one without it would not
// compile. An accepted result gives an empty string, so a single comparison covers both outcomes:
// expecting "" means the input must be accepted.
std::string refusalOf(const auto& result) {
  if (const auto* r = std::get_if<FieldRefusal>(&result)) return fillPlaceholders(r->message, r->values);
  return "";
}

// ---- The editor -------------------------------------------------------------------------------

ProductFormTexts newForm() {
  // Starts from the texts the editor itself would show for a fresh product, so the fields a test
  // leaves alone hold real opening texts instead of blanks. With the name and price added, the
  // form is one that must be accepted.
  ProductFormTexts t = productFormTextsFor(Product("", 0), true, kUsd);
  t.name = "Tea";
  t.price = "2.50";
  return t;
}

TEST(ProductForm, ANewProductWithOnlyNameAndPrice) {
  // Kept in a variable so that its id can be compared: the form has to return the product it was
  // given, not one with a new id.
  Product fresh("", 0);
  auto read = readProductForm(newForm(), fresh, true, kUsd);
  // Stops the test here on a refusal and prints its message; std::get below would otherwise throw
  // without saying why.
  ASSERT_TRUE(std::holds_alternative<Product>(read)) << refusalOf(read);
  const Product& p = std::get<Product>(read);
  EXPECT_EQ(p.id, fresh.id);
  EXPECT_EQ(p.name, "Tea");
  EXPECT_EQ(p.price, 250);
  EXPECT_EQ(p.cost, 0);
  EXPECT_EQ(p.unit, "pc");
  EXPECT_FALSE(p.taxRate);
  EXPECT_FALSE(p.lowStockAt);
  EXPECT_TRUE(p.trackStock);
  EXPECT_TRUE(p.active);
  EXPECT_EQ(p.stock, 0);
}

// One change to an otherwise valid form. The edit is a plain function pointer, so the lambdas in
// the table cannot capture anything.
struct FormCase {
  const char* what;
  void (*edit)(ProductFormTexts&);
  const char* refusal;  // empty: accepted
};

// Because the base form is accepted, a refusal can be put down to the field the row changes. Rows
// with an empty refusal matter as much as the others: they mark the near side of a limit, such as
// a tax rate of 100 against 100.5, or a price of 0 against -1.
TEST(ProductForm, FieldsThatAreRefused) {
  const FormCase cases[] = {
      {"blank name", [](ProductFormTexts& t) { t.name = "   "; }, "Enter a name and a selling price."},
      {"price -1", [](ProductFormTexts& t) { t.price = "-1"; }, "Enter a name and a selling price."},
      {"price letters", [](ProductFormTexts& t) { t.price = "abc"; }, "Enter a name and a selling price."},
      {"price 0", [](ProductFormTexts& t) { t.price = "0"; }, ""},
      // A decimal comma is refused, never read as a price 100 times too large.
      {"price 2,49", [](ProductFormTexts& t) { t.price = "2,49"; }, "Enter a name and a selling price."},
      {"price 1,249.00", [](ProductFormTexts& t) { t.price = "1,249.00"; }, ""},
      {"cost 800,00", [](ProductFormTexts& t) { t.cost = "800,00"; },
       "Enter the cost price as an amount, or leave it empty."},
      {"tax 7.5%", [](ProductFormTexts& t) { t.taxRate = "7.5%"; }, ""},
      {"tax 100", [](ProductFormTexts& t) { t.taxRate = "100"; }, ""},
      {"tax 100.5", [](ProductFormTexts& t) { t.taxRate = "100.5"; }, "Tax rate must be 0 to 100."},
      {"tax -1", [](ProductFormTexts& t) { t.taxRate = "-1"; }, "Tax rate must be 0 to 100."},
      {"tax comma", [](ProductFormTexts& t) { t.taxRate = "7,5"; }, "Tax rate must be 0 to 100."},
      {"cost letters", [](ProductFormTexts& t) { t.cost = "abc"; },
       "Enter the cost price as an amount, or leave it empty."},
      {"cost 1e13", [](ProductFormTexts& t) { t.cost = "1e13"; },
       "Enter the cost price as an amount, or leave it empty."},
      {"cost negative", [](ProductFormTexts& t) { t.cost = "-0.01"; }, "Cost cannot be negative."},
      {"cost blank", [](ProductFormTexts& t) { t.cost = "  "; }, ""},
      {"opening letters", [](ProductFormTexts& t) { t.stock = "twelve"; },
       "Enter the opening stock as a number between -1,000,000 and 1,000,000."},
      {"opening scanned barcode", [](ProductFormTexts& t) { t.stock = "4006381333931"; },
       "Enter the opening stock as a number between -1,000,000 and 1,000,000."},
      {"opening 20 digits", [](ProductFormTexts& t) { t.stock = "12345678901234567890"; },
       "Enter the opening stock as a number between -1,000,000 and 1,000,000."},
      {"opening -5", [](ProductFormTexts& t) { t.stock = "-5"; }, ""},
      {"opening hidden but typed", [](ProductFormTexts& t) {
         // Turning tracking off hides the stock row in the editor, yet the text in it is still
         // read. A bad opening stock therefore refuses the form even here.
         t.trackStock = false;
         t.stock = "abc";
       }, "Enter the opening stock as a number between -1,000,000 and 1,000,000."},
      // An alert level that was typed is read or refused, never dropped as if left empty.
      {"low stock 2,5", [](ProductFormTexts& t) { t.lowStock = "2,5"; },
       "Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty."},
      {"low stock 1,000", [](ProductFormTexts& t) { t.lowStock = "1,000"; },
       "Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty."},
      {"low stock letters", [](ProductFormTexts& t) { t.lowStock = "abc"; },
       "Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty."},
      {"low stock scanned barcode", [](ProductFormTexts& t) { t.lowStock = "4006381333931"; },
       "Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty."},
      {"low stock blank", [](ProductFormTexts& t) { t.lowStock = "  "; }, ""},
      {"low stock -2", [](ProductFormTexts& t) { t.lowStock = "-2"; }, ""},
      {"opening 2,5", [](ProductFormTexts& t) { t.stock = "2,5"; },
       "Enter the opening stock as a number between -1,000,000 and 1,000,000."},
      {"tax 1,000e-2", [](ProductFormTexts& t) { t.taxRate = "1,000e-2"; }, "Tax rate must be 0 to 100."},
      {"emoji name", [](ProductFormTexts& t) { t.name = "\xF0\x9F\x8D\xB5 \xD8\xB4\xD8\xA7\xD9\x8A"; }, ""},
      {"10,000-character name", [](ProductFormTexts& t) { t.name = std::string(10000, 'x'); }, ""},
  };
  for (const FormCase& c : cases) {
    // A new form for each row, so that one row's edit cannot carry over into the next.
    ProductFormTexts texts = newForm();
    c.edit(texts);
    auto read = readProductForm(texts, Product("", 0), true, kUsd);
    EXPECT_EQ(refusalOf(read), c.refusal) << c.what;
  }
}

// Follows typed texts to stored values: blanks around a figure are dropped, the grouping comma in
// "1,234.5" is accepted and gives 123450 minor units, and "12.3456" is rounded to 12.346. A blank
// unit becomes "pc". The barcode is trimmed but stays text, so its leading zeros survive.
TEST(ProductForm, ValuesAsRead) {
  ProductFormTexts t = newForm();
  t.cost = " 1,234.5 ";
  t.taxRate = "7.5%";
  t.stock = "12.3456";
  t.lowStock = " 3 ";
  t.unit = "  ";
  t.barcode = " 0000000000017 ";
  auto read = readProductForm(t, Product("", 0), true, kUsd);
  ASSERT_TRUE(std::holds_alternative<Product>(read)) << refusalOf(read);
  const Product& p = std::get<Product>(read);
  EXPECT_EQ(p.cost, 123450);
  EXPECT_EQ(p.taxRate, 7.5);
  EXPECT_EQ(p.stock, 12.346);
  EXPECT_EQ(p.lowStockAt, 3.0);
  EXPECT_EQ(p.unit, "pc");
  EXPECT_EQ(p.barcode, "0000000000017");

  // With "Track stock" off the typed opening stock still becomes the stock.
  t.trackStock = false;
  // A refusal would make std::get throw and fail the test, so no separate check of the alternative
  // is needed.
  EXPECT_EQ(std::get<Product>(readProductForm(t, Product("", 0), true, kUsd)).stock, 12.346);
}

TEST(ProductForm, AnExistingProductKeepsItsStockAndId) {
  Product stored("Milk", 195);
  stored.stock = 30;
  stored.cost = 120;
  stored.taxRate = 5;
  stored.lowStockAt = 4;
  // Hidden on purpose: the product read from the form comes back active even so, as checked below.
  // That makes it unfit to be stored as it is for an existing product; applyEditedFields is what
  // keeps the stored flag.
  stored.active = false;
  ProductFormTexts t = productFormTextsFor(stored, false, kUsd);
  EXPECT_EQ(t.price, "1.95");
  EXPECT_EQ(t.cost, "1.20");
  EXPECT_EQ(t.taxRate, "5");
  EXPECT_EQ(t.stock, "30");
  EXPECT_EQ(t.lowStock, "4");
  t.stock = "999";  // the field is disabled for an existing product; never read
  t.trackStock = false;
  auto read = readProductForm(t, stored, false, kUsd);
  ASSERT_TRUE(std::holds_alternative<Product>(read));
  const Product& p = std::get<Product>(read);
  EXPECT_EQ(p.id, stored.id);
  EXPECT_EQ(p.stock, 30);
  EXPECT_TRUE(p.active);
  // Read once more with tracking on, to show that the typed 999 is ignored whichever way the
  // switch stands.
  t.trackStock = true;
  EXPECT_EQ(std::get<Product>(readProductForm(t, stored, false, kUsd)).stock, 30);
}

// A product changed elsewhere while the editor was open (an import, a sale): each row edits one
// field; that field comes from the form and every other one, stock above all, stays as it is now.
TEST(ProductForm, ASaveTakesOnlyTheEditedFieldsOntoTheProductAsItIsNow) {
  Product opened("Milk", 195);
  opened.cost = 120;
  opened.barcode = "400";
  opened.stock = 30;
  opened.lowStockAt = 4;
  // The baseline of the comparison. A field counts as edited when its typed text differs from the
  // one here, not when its value differs from the product as it is now.
  const ProductFormTexts openedTexts = productFormTextsFor(opened, false, kUsd);
  // A copy, so it keeps the id while price, cost, stock, category, alert level and visibility move
  // on.
  Product now = opened;  // as an import left it
  now.price = 210;
  now.cost = 130;
  now.stock = 48;
  now.category = "Dairy";
  now.lowStockAt = 6;
  now.active = false;  // the import hid it: a save of the editor never shows it again

  // Each row states its change twice: as text typed into the form, and as the value expected on
  // top of the current product.
  struct Case {
    const char* what;
    void (*edit)(ProductFormTexts&);
    void (*expect)(Product&);
  };
  const Case cases[] = {
      {"nothing", [](ProductFormTexts&) {}, [](Product&) {}},
      {"name", [](ProductFormTexts& t) { t.name = "Oat milk"; }, [](Product& p) { p.name = "Oat milk"; }},
      {"price", [](ProductFormTexts& t) { t.price = "1.99"; }, [](Product& p) { p.price = 199; }},
      {"cost", [](ProductFormTexts& t) { t.cost = ""; }, [](Product& p) { p.cost = 0; }},
      {"barcode", [](ProductFormTexts& t) { t.barcode = "401"; }, [](Product& p) { p.barcode = "401"; }},
      {"category", [](ProductFormTexts& t) { t.category = "Drinks"; },
       [](Product& p) { p.category = "Drinks"; }},
      {"tax", [](ProductFormTexts& t) { t.taxRate = "7"; }, [](Product& p) { p.taxRate = 7.0; }},
      {"tracking", [](ProductFormTexts& t) { t.trackStock = false; },
       [](Product& p) { p.trackStock = false; }},
      {"alert level", [](ProductFormTexts& t) { t.lowStock = ""; },
       [](Product& p) { p.lowStockAt.reset(); }},
      {"stock field (never read)", [](ProductFormTexts& t) { t.stock = "0"; }, [](Product&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Begins equal to the opening texts, so the field touched by the row is the only difference
    // that the save can see.
    ProductFormTexts typed = openedTexts;
    c.edit(typed);
    // Read against the product as it was when the editor opened, so the result carries old values
    // too. In the "price" row it holds price 199 with the old cost 120; the saved product must
    // have 199 with the current cost 130.
    auto read = readProductForm(typed, opened, false, kUsd);
    ASSERT_TRUE(std::holds_alternative<Product>(read));
    Product expected = now;
    c.expect(expected);
    // Compares whole products rather than the edited field, so that an old value slipping back
    // into another field is noticed as well.
    EXPECT_EQ(applyEditedFields(now, std::get<Product>(read), openedTexts, typed), expected);
  }
}

// ---- Stock figures ----------------------------------------------------------------------------

TEST(CountedQuantity, TheQuantityRule) {
  // A case has either a value or a refusal. The two messages separate a text that is no finite
  // number, such as "inf" or "1,5", from a number that reads but is too large: "1000000.1" is just
  // over the limit and gets the range message, while "1000000" is accepted.
  struct Case {
    const char* text;
    std::optional<double> value;
    const char* refusal;
  } cases[] = {
      {"12.5", 12.5, ""},
      {" -3 ", -3.0, ""},
      {"0", 0.0, ""},
      {"1e3", 1000.0, ""},
      {"2.0005", 2.001, ""},
      {"1000000", 1000000.0, ""},
      {"-1000000", -1000000.0, ""},
      {"", std::nullopt, "Enter a number."},
      {"   ", std::nullopt, "Enter a number."},
      {"abc", std::nullopt, "Enter a number."},
      // A comma is no decimal point, and "1,250" may be a German 1.25: asked again, never guessed.
      {"1,5", std::nullopt, "Enter a number."},
      {"1,250", std::nullopt, "Enter a number."},
      {"inf", std::nullopt, "Enter a number."},
      {"1000000.1", std::nullopt, "Enter a number between -1,000,000 and 1,000,000."},
      {"1e9", std::nullopt, "Enter a number between -1,000,000 and 1,000,000."},
      {"4006381333931", std::nullopt, "Enter a number between -1,000,000 and 1,000,000."},
  };
  for (const Case& c : cases) {
    auto read = readCountedQuantity(c.text);
    EXPECT_EQ(refusalOf(read), c.refusal) << c.text;
    if (c.value) {
      ASSERT_TRUE(std::holds_alternative<double>(read)) << c.text;
      EXPECT_EQ(std::get<double>(read), *c.value) << c.text;
      // Negative zero compares equal to 0, so the check above would let it through; the sign bit
      // has to be looked at separately.
      EXPECT_FALSE(std::signbit(std::get<double>(read)) && *c.value == 0) << c.text;
    }
  }
}

// ---- The list ---------------------------------------------------------------------------------

struct ListShop {
  ShopData data;
  // Puts a product into the catalogue and returns the pointer that the catalogue holds under its
  // id. Without a level of its own, the product falls back on the store's default alert level.
  std::shared_ptr<Product> add(const std::string& name, double stock, int64_t cost = 100,
                               bool track = true, bool active = true,
                               std::optional<double> low = std::nullopt) {
    Product p(name, 250);
    p.stock = stock;
    p.cost = cost;
    p.trackStock = track;
    p.active = active;
    p.lowStockAt = low;
    data.products.put(p);
    return data.products.find(p.id);
  }
};

TEST(ProductsOverview, CountsIgnoreTheSearchAndTheChip) {
  ListShop shop;
  shop.data.settings.lowStockDefault = 5;
  shop.add("Milk chocolate", 2);   // low
  shop.add("Fresh milk 1L", 30);
  shop.add("Rice", 1, 100, false);  // not tracked: never low
  shop.add("Old milk", 1, 100, true, false);  // hidden: not counted, not listed
  // The three totals must be the same for every search text and filter. Three products are active;
  // one is low, with 2 in stock against the default of 5. The value is 2 × 100 + 30 × 100 = 3200:
  // untracked rice and the hidden milk would each have added 100.
  for (auto [query, low] : {std::pair{"", false}, {"milk", false}, {"milk", true}, {"zzz", true}}) {
    ProductsOverview o = computeProductsOverview(shop.data, query, low);
    EXPECT_EQ(o.productCount, 3) << query;
    EXPECT_EQ(o.lowStockCount, 1) << query;
    EXPECT_EQ(o.stockValue, 200 + 3000) << query;
  }
  ProductsOverview milk = computeProductsOverview(shop.data, "milk", false);
  // Stops before the indexing below if the size is wrong, which would otherwise read past the end.
  ASSERT_EQ(milk.shown.size(), 2u);
  EXPECT_EQ(milk.shown[0]->name, "Milk chocolate");
  EXPECT_EQ(milk.shown[1]->name, "Fresh milk 1L");
  // Search and filter apply together: "Fresh milk 1L" matches the text but has 30 in stock, so it
  // drops out.
  ProductsOverview lowMilk = computeProductsOverview(shop.data, "milk", true);
  ASSERT_EQ(lowMilk.shown.size(), 1u);
  EXPECT_EQ(lowMilk.shown[0]->name, "Milk chocolate");
}

TEST(ProductsOverview, StockBadgeTone) {
  Settings settings;
  settings.lowStockDefault = 5;
  // The rows sit on the borders. Stock equal to the alert level is already low, and 5.001 is not.
  // With 3 in stock and its own level of 2 a product is fine although the store's level is 5, so
  // its own level wins. Stock 0 with level -1 is above that level but still counts as out.
  struct Case {
    double stock;
    std::optional<double> low;
    StockTone tone;
  } cases[] = {
      {0, std::nullopt, StockTone::negative},  {-2, std::nullopt, StockTone::negative},
      {0, -1.0, StockTone::negative},          {5, std::nullopt, StockTone::warning},
      {5.001, std::nullopt, StockTone::positive}, {3, 2.0, StockTone::positive},
      {2, 2.0, StockTone::warning},
  };
  for (const Case& c : cases) {
    Product p("x", 1);
    p.stock = c.stock;
    p.lowStockAt = c.low;
    EXPECT_EQ(stockTone(p, settings), c.tone) << c.stock;
  }
}

TEST(ProductsOverview, RowTexts) {
  Translator english;
  Product p("Basmati rice", 320);
  p.category = "Grocery";
  p.sku = "RICE-KG";
  p.unit = "kg";
  p.stock = 2.5;
  EXPECT_EQ(productSubtitle(p, kUsd, english), "$3.20 \u00B7 Grocery \u00B7 SKU RICE-KG");
  EXPECT_EQ(stockBadgeText(p), "2.5 kg");
  // Cleared parts must vanish together with their separator, leaving no empty gap between two
  // dots.
  p.category.clear();
  p.sku.clear();
  p.barcode = "0000000000017";
  p.price = 123456;
  EXPECT_EQ(productSubtitle(p, kUsd, english), "$1,234.56 \u00B7 0000000000017");

  // Right to left: "SKU-00196 · 4674935091868 رمز الصنف" ran the code, the barcode and the label
  // together. Each part is its own isolated run, the SKU inside its sentence too.
  Translator arabic;
  // Stands in for the file reader: it serves one small translation for the one path and reports
  // any other path as absent.
  arabic.loadTranslations("ar", [](std::string_view path) -> std::optional<std::string> {
    if (path == "assets/l10n/ar.json") return R"({"SKU {sku}": "رمز الصنف {sku}"})";
    return std::nullopt;
  });
  p.sku = "SKU-00196";
  p.barcode = "4674935091868";
  p.category = "Oils, vinegars";
  // U+2068 opens a run whose direction is taken from its own first strong character, and U+2069
  // closes it. The SKU sits in two of them, one for the code and one for the sentence around it,
  // hence the double closing mark.
  const std::string fsi = "\u2068", pdi = "\u2069";
  EXPECT_EQ(productSubtitle(p, kUsd, arabic),
            fsi + "$1,234.56" + pdi + " \u00B7 " + fsi + "Oils, vinegars" + pdi + " \u00B7 " + fsi +
                "رمز الصنف " + fsi + "SKU-00196" + pdi + pdi + " \u00B7 " + fsi + "4674935091868" + pdi);
}

// ---- Receiving stock --------------------------------------------------------------------------

TEST(ReceiveDraft, ATypedQuantityThatDoesNotReadKeepsTheLast) {
  Product p("Tea", 100);
  p.cost = 33;
  ReceiveDraftLine line = newReceiveLine(p, kUsd);
  EXPECT_EQ(line.qtyText, "1");
  EXPECT_EQ(line.costText, "0.33");
  setReceiveQtyText(line, "2.5");
  EXPECT_EQ(line.qty, 2.5);
  // Zero and -1 are not above 0, 1000001 is over the limit, and the other two do not read. In each
  // case the quantity stays at 2.5 while the text shows what was typed.
  for (const char* bad : {"0", "1000001", "abc", "", "-1"}) {
    setReceiveQtyText(line, bad);
    EXPECT_EQ(line.qty, 2.5) << bad;
    EXPECT_EQ(line.qtyText, bad);
  }
  EXPECT_EQ(receiveDraftTotal({line}), 83);  // 82.5 rounded away from zero
  setReceiveCostText(line, "x", kUsd);
  EXPECT_EQ(line.unitCost, 33);
  setReceiveCostText(line, "-1", kUsd);
  EXPECT_EQ(line.unitCost, -100);  // taken; the operation refuses it
}

// Every test gets its own shop with one product and a draft line of quantity 1 at cost 50. The
// pointer is the catalogue's own, so that a test can check which product a submission refers to.
class ReceiveSubmit : public ::testing::Test {
 protected:
  ReceiveSubmit() {
    Product p("Tea", 100);
    p.cost = 50;
    data.products.put(p);
    tea = data.products.find(p.id);
    line = newReceiveLine(*tea, kUsd);
  }
  ShopData data;
  std::shared_ptr<Product> tea;
  ReceiveDraftLine line;
};

TEST_F(ReceiveSubmit, EveryFieldIsReadAgain) {
  // Gives the line a good quantity first. A submission that trusted the stored quantity would then
  // receive 4 while the field shows 0.
  setReceiveQtyText(line, "4");
  setReceiveQtyText(line, "0");  // the line still holds 4, the field shows 0
  auto refused = prepareReceiveSubmission(data, {line}, false, "", kUsd);
  EXPECT_EQ(refusalOf(refused), "Enter a quantity above 0 and at most 1,000,000 for Tea.");
  // "0.0004" is above 0 as typed but becomes 0 when rounded to three decimals, so it is refused
  // like a zero.
  for (const char* bad : {"1000001", "0.0004", "abc"}) {
    setReceiveQtyText(line, bad);
    EXPECT_EQ(refusalOf(prepareReceiveSubmission(data, {line}, false, "", kUsd)),
              "Enter a quantity above 0 and at most 1,000,000 for Tea.") << bad;
  }
  // The quantity has to be good again before the cost is tested, or its refusal would come first.
  setReceiveQtyText(line, "3");
  setReceiveCostText(line, "abc", kUsd);
  EXPECT_EQ(refusalOf(prepareReceiveSubmission(data, {line}, false, "", kUsd)),
            "Enter a unit cost for Tea.");
  setReceiveCostText(line, "0.40", kUsd);
  auto ok = prepareReceiveSubmission(data, {line}, false, "", kUsd);
  ASSERT_TRUE(std::holds_alternative<ReceiveSubmission>(ok));
  const ReceiveSubmission& s = std::get<ReceiveSubmission>(ok);
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(s.lines[0].product, tea);
  EXPECT_EQ(s.lines[0].qty, 3);
  EXPECT_EQ(s.lines[0].unitCost, 40);
  // 3 × 40 = 120, although the text passed for the amount paid is empty.
  EXPECT_EQ(s.paid, 120);  // without a supplier the delivery is paid in full
}

TEST_F(ReceiveSubmit, PaidNow) {
  setReceiveQtyText(line, "2");
  auto paidOf = [&](const char* text) {
    auto r = prepareReceiveSubmission(data, {line}, true, text, kUsd);
    // The value -999 marks a refusal; no expected amount equals it, so a refused text cannot pass
    // for an accepted one.
    return std::holds_alternative<ReceiveSubmission>(r) ? std::get<ReceiveSubmission>(r).paid : -999;
  };
  EXPECT_EQ(paidOf(""), 0);
  EXPECT_EQ(paidOf("  "), 0);
  EXPECT_EQ(paidOf("0.60"), 60);
  EXPECT_EQ(paidOf("-1"), -100);  // refused by the operation with its own message
  for (const char* bad : {"abc", "1e13", "\xF0\x9F\x92\xB5"}) {
    EXPECT_EQ(refusalOf(prepareReceiveSubmission(data, {line}, true, bad, kUsd)),
              "Enter the amount paid now, or leave it empty.") << bad;
  }
}

TEST_F(ReceiveSubmit, NoLinesOrAProductThatIsGone) {
  EXPECT_EQ(refusalOf(prepareReceiveSubmission(data, {}, false, "", kUsd)), "Add at least one product.");
  // The fixture's pointer keeps the product itself alive, but the lookup by id now finds nothing.
  // The name in the message comes from the draft line, which keeps its own copy.
  data.products.erase(tea->id);
  EXPECT_EQ(refusalOf(prepareReceiveSubmission(data, {line}, false, "", kUsd)),
            "Tea is no longer in the product list.");
}

}  // namespace
}  // namespace varnel
