/*
 * Checks that the shop's records keep their JSON form: fixed sample records are compared with the
 * exact text they must write, tables of odd input pin what the lenient readers turn it into, and
 * the strict currency and cart readers must throw ReadError. Input is read through both JSON
 * views, so a rule changed in one view alone shows up as a difference between the two. The later
 * tests cover the sums of a sale, new shifts, and how RecordMap keeps order and shares its records
 * with a cart. A seeded generator then writes random records and reads them back, which ties the
 * writers and readers together. Expected text is compared character by character, so a new,
 * renamed or moved field needs its samples here changed too.
 */
#include "model/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/json_fast.h"
#include "model/json_views_test_util.h"

namespace varnel {
namespace {

using testing::bothThrowReadError;
using testing::jsonText;
using testing::readBoth;
using testing::ScopedTimeZone;

// The epoch time as a clock in New York shows it, quoted as it is written.
constexpr const char* kEpochInNewYork = "\"1969-12-31T19:00:00.000\"";

// The readers are overloaded on the view type, and an overloaded name cannot be passed as one
// argument. A generic lambda can: each call picks the overload for the view it is given, so one
// object serves both readings.
const auto readSettings = [](const auto& v) { return Settings::read(v); };
const auto readCurrency = [](const auto& v) { return Currency::read(v); };
const auto readProduct = [](const auto& v) { return Product::read(v); };
const auto readCustomer = [](const auto& v) { return Customer::read(v); };
const auto readSupplier = [](const auto& v) { return Supplier::read(v); };
const auto readSale = [](const auto& v) { return Sale::read(v); };
const auto readShift = [](const auto& v) { return Shift::read(v); };
const auto readStockMove = [](const auto& v) { return StockMove::read(v); };
const auto readLedgerEntry = [](const auto& v) { return LedgerEntry::read(v); };

// The last argument is in microseconds. 120000 is a whole number of milliseconds and is written
// with three digits, as "14:03:07.120".
LocalTime sampleTime() { return makeLocalTime(2025, 3, 5, 14, 3, 7, 120000); }
// The "now" handed to the cart reader. Its 123456 microseconds need six digits, so
// "2025-06-01T09:30:00.123456" in a result can only be this fallback and not a time from the
// input.
LocalTime readingTime() { return makeLocalTime(2025, 6, 1, 9, 30, 0, 123456); }

// Cart::read needs the current time as a second argument. Binding a fixed one here gives both
// views the same fallback, so their texts can be compared, and lets the cart go through the same
// helpers as the other records.
const auto readCart = [](const auto& v) { return Cart::read(v, readingTime()); };

// One row of a lenient-reading table: a record's JSON text, a key, and the compact JSON of the
// value that key has once the record is read and written back.
struct FieldRow {
  // Mostly holds just the field under test, so the remaining keys of the record take the reader's
  // values for missing fields.
  std::string input;
  // A top-level key of the record. A nested value, such as a payment's method, is checked by
  // expecting the text of the whole list around it.
  std::string key;
  // Compared as text, so the JSON type counts: "5.0" is a real, "5" an integer, and a string keeps
  // its quotes inside this one.
  std::string expected;
};

// Reads every row over both views; the two readings must write the same text, and the key must
// come back as expected.
template <class Read> void checkFieldRows(const std::vector<FieldRow>& rows, Read read) {
  // A row for a record that draws a new id when it has none must supply an id. Otherwise the two
  // readings would hold different ids and their texts would differ, whatever field the row is
  // about.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    auto [nj, sj] = readBoth(row.input, read);
    std::string njText = jsonText(nj);
    // Compares text and not records, because carts have no equality operator. It also means that
    // only one of the two readings has to be looked up by key below.
    EXPECT_EQ(njText, jsonText(sj));
    Json written = nj.toJson();
    // The lookup on the next line would throw for an absent key. ASSERT leaves this helper
    // instead, so the rows after this one are not run, while a wrong value below is reported and
    // the loop goes on.
    ASSERT_TRUE(written.contains(row.key)) << row.key;
    EXPECT_EQ(dumpJson(written.at(row.key)), row.expected) << row.key;
  }
}

// ---- Key order and the written form ------------------------------------------------------

// Checks the writer's text and that toJson gives the same object, key for key.
template <class R> void expectWritten(const R& record, const std::string& expected) {
  // A record can be written straight to text or turned into a Json object first. Both must give
  // the same characters, including the order of the keys and the fraction part of whole reals.
  EXPECT_EQ(jsonText(record), expected);
  EXPECT_EQ(dumpJson(record.toJson()), expected);
}

// Each field differs from its default, so a field that the writer, a reader or copyProduct drops
// cannot go unnoticed. The constructor draws a random id, which is replaced to make the written
// text predictable.
Product sampleProduct() {
  Product p("Tea", 250);
  p.id = "p1";
  p.sku = "T-1";
  p.barcode = "4006381333931";
  p.category = "Drinks";
  p.unit = "box";
  p.cost = 120;
  p.taxRate = 7.5;
  p.trackStock = false;
  p.stock = 5;
  p.lowStockAt = 2;
  p.active = false;
  return p;
}

// Must be kept in step with sampleProduct. The stock of 5 and the low-stock level of 2 appear as
// 5.0 and 2.0, while price and cost stay integers. The cart test embeds this same text, since a
// cart line stores its whole product.
const std::string kSampleProductText =
    R"({"id":"p1","name":"Tea","sku":"T-1","barcode":"4006381333931","category":"Drinks","unit":"box",)"
    R"("price":250,"cost":120,"taxRate":7.5,"trackStock":false,"stock":5.0,"lowStockAt":2.0,"active":false})";

// Writes the settings twice, first with their defaults and then with each field changed. The first
// text pins the defaults themselves, so changing a default in the header fails here.
TEST(RecordJson, SettingsAndCurrencyKeysInOrder) {
  expectWritten(Settings{},
                R"({"storeName":"My Store","address":"","phone":"","taxId":"",)"
                R"("currency":{"code":"USD","symbol":"$","decimals":2,"symbolAfter":false},)"
                R"("taxMode":"exclusive","defaultTaxRate":0.0,"receiptFooter":"Thank you for shopping with us!",)"
                R"("receiptWidthMm":80,"lowStockDefault":5.0,"cashierName":"","setupDone":false,"language":""})");

  Settings s;
  // The quotes here and the line break in the address must come out as JSON escapes, or the
  // written text could not be read back.
  s.storeName = "Corner \"Shop\"";
  s.address = "1 Main St\nTown";
  s.phone = "555";
  s.taxId = "DE123";
  s.currency = Currency{"EUR", "\xE2\x82\xAC", 2, true};
  s.taxMode = TaxMode::inclusive;
  s.defaultTaxRate = 19;
  s.receiptFooter = "Danke";
  s.receiptWidthMm = 58;
  s.lowStockDefault = 2.5;
  s.cashierName = "Bo";
  s.setupDone = true;
  s.language = "de";
  expectWritten(s, R"({"storeName":"Corner \"Shop\"","address":"1 Main St\nTown","phone":"555","taxId":"DE123",)"
                   R"("currency":{"code":"EUR","symbol":"€","decimals":2,"symbolAfter":true},)"
                   R"("taxMode":"inclusive","defaultTaxRate":19.0,"receiptFooter":"Danke",)"
                   R"("receiptWidthMm":58,"lowStockDefault":2.5,"cashierName":"Bo","setupDone":true,"language":"de"})");
}

TEST(RecordJson, CatalogueAndPartiesKeysInOrder) {
  expectWritten(sampleProduct(), kSampleProductText);

  // A product with both optional fields unset. They are written as null and not left out, so the
  // set of keys is the same for every product.
  Product plain("Bread", 199);
  plain.id = "p2";
  expectWritten(plain, R"({"id":"p2","name":"Bread","sku":"","barcode":"","category":"","unit":"pc",)"
                       R"("price":199,"cost":0,"taxRate":null,"trackStock":true,"stock":0.0,)"
                       R"("lowStockAt":null,"active":true})");

  Customer c("Ann");
  c.id = "c1";
  c.phone = "555";
  c.email = "ann@example.com";
  c.note = "VIP";
  c.balance = -150;
  expectWritten(c, R"({"id":"c1","name":"Ann","phone":"555","email":"ann@example.com","note":"VIP","balance":-150})");

  Supplier s("Acme");
  s.id = "s1";
  s.phone = "1";
  s.email = "acme@example.com";
  s.balance = 9000;
  expectWritten(s, R"({"id":"s1","name":"Acme","phone":"1","email":"acme@example.com","balance":9000})");
}

// The amounts fit together as a sale with tax on top: 2 at 250 is 500 gross, less 50 leaves 450,
// 7.5% of that is 33.75, kept as 34, and 450 + 34 = 484. Nothing here recomputes them: the writer
// copies the stored figures, and the sums of a sale only add them up.
SaleLine sampleLine() {
  SaleLine l;
  l.productId = "p1";
  l.name = "Tea";
  l.sku = "T-1";
  l.unit = "pc";
  l.qty = 2;
  l.unitPrice = 250;
  l.unitCost = 120;
  l.taxRate = 7.5;
  l.gross = 500;
  l.discount = 50;
  l.tax = 34;
  l.total = 484;
  return l;
}

const std::string kSampleLineText =
    R"({"productId":"p1","name":"Tea","sku":"T-1","unit":"pc","qty":2.0,"unitPrice":250,"unitCost":120,)"
    R"("taxRate":7.5,"gross":500,"discount":50,"tax":34,"total":484})";

// Covers the two forms of the optional fields: the sale has no customer and no refunded sale and
// writes null for both, the refund has both set.
TEST(RecordJson, SaleKeysInOrder) {
  Sale sale = Sale::create();
  sale.id = "s1";
  sale.number = "S-000001";
  sale.time = sampleTime();
  sale.lines = {sampleLine()};
  // 400 by card and 100 in cash make 500 against a total of 484, which leaves the change of 16 set
  // below. The order of the payments must also survive in the text.
  sale.payments = {Payment{PayMethod::card, 400}, Payment{PayMethod::cash, 100}};
  sale.change = 16;
  sale.cashier = "Bo";
  sale.taxMode = TaxMode::inclusive;
  expectWritten(sale, R"({"id":"s1","number":"S-000001","kind":"sale","time":"2025-03-05T14:03:07.120",)"
                      R"("lines":[)" + kSampleLineText + R"(],)"
                      R"("payments":[{"method":"card","amount":400},{"method":"cash","amount":100}],)"
                      R"("change":16,"customerId":null,"customerName":"","cashier":"Bo","refundOf":null,)"
                      R"("note":"","taxMode":"inclusive"})");

  Sale refund;
  refund.id = "r1";
  refund.number = "R-000001";
  refund.kind = SaleKind::refund;
  // 120455 microseconds are not whole milliseconds, so the time is written with six digits, where
  // the sale above has three.
  refund.time = makeLocalTime(2025, 3, 6, 9, 0, 0, 120455);
  refund.customerId = "c1";
  refund.customerName = "Ann";
  refund.refundOf = "s1";
  refund.note = "Refund of S-000001";
  expectWritten(refund, R"({"id":"r1","number":"R-000001","kind":"refund","time":"2025-03-06T09:00:00.120455",)"
                        R"("lines":[],"payments":[],"change":0,"customerId":"c1","customerName":"Ann",)"
                        R"("cashier":"","refundOf":"s1","note":"Refund of S-000001","taxMode":"exclusive"})");
}

// A held cart stores the full product and customer, not just their ids. The in-memory keys of the
// cart and its lines must not show up in the text.
TEST(RecordJson, CartKeysInOrderWithWholeProductAndCustomer) {
  Cart cart = Cart::create(makeLocalTime(2025, 3, 5, 14, 3, 7));
  cart.id = "k1";
  CartLine line;
  line.product = std::make_shared<Product>(sampleProduct());
  line.qty = 1.5;
  // Differs from the product's own price of 250 on purpose. Both numbers appear in the text, so
  // the price agreed on the line cannot be mixed up with the catalogue price.
  line.unitPrice = 240;
  line.discount = Discount::ofPercent(10);
  cart.lines.push_back(line);
  cart.discount = Discount::ofAmount(300);
  cart.note = "later";
  const std::string withoutCustomer =
      R"({"id":"k1","createdAt":"2025-03-05T14:03:07.000","lines":[{"product":)" + kSampleProductText +
      R"(,"qty":1.5,"unitPrice":240,"discount":{"percent":10.0,"amount":0}}],)"
      R"("discount":{"percent":0.0,"amount":300},"customer":null,"note":"later"})";
  expectWritten(cart, withoutCustomer);

  Customer ann("Ann");
  ann.id = "c1";
  cart.customer = std::make_shared<Customer>(ann);
  // With no lines the key stays and holds an empty list. The discount is likewise written as two
  // zeros and not as null, while the customer changes from null to a whole object.
  cart.lines.clear();
  cart.discount = Discount::none();
  expectWritten(cart, R"({"id":"k1","createdAt":"2025-03-05T14:03:07.000","lines":[],)"
                      R"("discount":{"percent":0.0,"amount":0},)"
                      R"("customer":{"id":"c1","name":"Ann","phone":"","email":"","note":"","balance":0},"note":"later"})");
}

// Shift is written once open and once closed, because its two optional fields switch between null
// and a value.
TEST(RecordJson, ShiftStockMoveAndLedgerKeysInOrder) {
  Shift shift = Shift::create("Bo", sampleTime(), 10000);
  shift.id = "sh1";
  shift.moves.push_back(CashMove{-500, "Bank", makeLocalTime(2025, 3, 5, 15, 0)});
  expectWritten(shift, R"({"id":"sh1","openedAt":"2025-03-05T14:03:07.120","openingFloat":10000,"cashier":"Bo",)"
                       R"("closedAt":null,"counted":null,)"
                       R"("moves":[{"amount":-500,"reason":"Bank","time":"2025-03-05T15:00:00.000"}]})");
  shift.closedAt = makeLocalTime(2025, 3, 5, 18, 0);
  shift.counted = 12345;
  shift.moves.clear();
  expectWritten(shift, R"({"id":"sh1","openedAt":"2025-03-05T14:03:07.120","openingFloat":10000,"cashier":"Bo",)"
                       R"("closedAt":"2025-03-05T18:00:00.000","counted":12345,"moves":[]})");

  // The change in stock is a real and is written as -2.0, while the unit cost is an integer and is
  // written as 120.
  StockMove move;
  move.productId = "p1";
  move.productName = "Tea";
  move.delta = -2;
  move.reason = MoveReason::sale;
  move.time = sampleTime();
  move.ref = "S-000001";
  move.unitCost = 120;
  expectWritten(move, R"({"productId":"p1","productName":"Tea","delta":-2.0,"reason":"sale",)"
                      R"("time":"2025-03-05T14:03:07.120","ref":"S-000001","note":"","unitCost":120})");

  LedgerEntry entry;
  entry.id = "e1";
  entry.party = "customer";
  entry.partyId = "c1";
  entry.partyName = "Ann";
  entry.amount = 1500;
  entry.method = PayMethod::mobile;
  entry.time = sampleTime();
  entry.note = "n";
  expectWritten(entry, R"({"id":"e1","party":"customer","partyId":"c1","partyName":"Ann","amount":1500,)"
                       R"("method":"mobile","time":"2025-03-05T14:03:07.120","note":"n"})");
}

// New shop data must start with a counter of zero for sales and one for refunds, in that order.
TEST(RecordJson, NewShopDataWritesItsCounters) {
  ShopData data;
  EXPECT_EQ(dumpJson(countersToJson(data.counters)), R"({"sale":0,"refund":0})");
  EXPECT_EQ(data.settings, Settings{});
  EXPECT_TRUE(data.products.empty());
  EXPECT_TRUE(data.sales.empty());
  EXPECT_TRUE(data.held.empty());
  data.counters["sale"] = 12;
  // Using an unknown kind adds it at the end. The text keeps the order of insertion: a map sorted
  // by name would put "quote" first.
  data.counters["quote"] = 3;
  EXPECT_EQ(dumpJson(countersToJson(data.counters)), R"({"sale":12,"refund":0,"quote":3})");
}

// Large whole reals must be written out in full with ".0" and not in exponent form.
TEST(RecordJson, RealFieldsAreWrittenWithAFractionAndReadTheSameWithOrWithout) {
  Product p("Screws", 5);
  p.id = "p";
  p.stock = 100000;
  p.taxRate = 0;
  p.lowStockAt = 1000000;
  Json j = p.toJson();
  EXPECT_EQ(dumpJson(j["stock"]), "100000.0");
  EXPECT_EQ(dumpJson(j["taxRate"]), "0.0");
  EXPECT_EQ(dumpJson(j["lowStockAt"]), "1000000.0");

  // In each pair the first reading comes from one view and the second from the other. The checks
  // compare 5 with 5.0 within each view, and the last one compares across views.
  auto [a, b] = readBoth(R"({"id":"p","stock":5})", readProduct);
  auto [c, d] = readBoth(R"({"id":"p","stock":5.0})", readProduct);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);
  EXPECT_EQ(a.stock, 5.0);
  EXPECT_EQ(jsonText(a), jsonText(d));
}

// ---- Lenient readers: store records ------------------------------------------------------

const std::string kDefaultCurrency = R"({"code":"USD","symbol":"$","decimals":2,"symbolAfter":false})";

// Missing and null are not always the same: without a footer or low-stock level the default
// applies, but null gives "" and 0.0. The store name falls back to its default for missing, null
// and "", yet two spaces are kept. A receipt width must come out as 58 or 80: 58.7 is cut to 58
// and "58" is parsed, while 57 and the text "58.0" give 80. Only a literal true counts as a
// finished setup.
TEST(SettingsRead, LenientFields) {
  // In the currency rows a value that is no object gives the default currency, and null fields
  // inside an object take their defaults. The decimals are cut toward zero and then held within 0
  // to 3: 2.9 gives 2, -0.5 gives 0 and 5 gives 3. 18446744073709551615 does not fit a signed
  // 64-bit integer and must give 3; wrapped around to -1 it would give 0.
  checkFieldRows(
      {
          {R"({"storeName":""})", "storeName", "\"My Store\""},
          {R"({"storeName":"  "})", "storeName", "\"  \""},
          {R"({"storeName":null})", "storeName", "\"My Store\""},
          {R"({})", "storeName", "\"My Store\""},
          {R"({"storeName":5})", "storeName", "\"5\""},
          {R"({"address":false})", "address", "\"false\""},
          {R"({"phone":2.5})", "phone", "\"2.5\""},
          {R"({"taxId":[1]})", "taxId", "\"[1]\""},
          {R"({"cashierName":true})", "cashierName", "\"true\""},
          {R"({"language":null})", "language", "\"\""},
          {R"({"language":"de"})", "language", "\"de\""},
          {R"({"receiptWidthMm":57})", "receiptWidthMm", "80"},
          {R"({"receiptWidthMm":"58"})", "receiptWidthMm", "58"},
          {R"({"receiptWidthMm":" 58 "})", "receiptWidthMm", "58"},
          {R"({"receiptWidthMm":58.7})", "receiptWidthMm", "58"},
          {R"({"receiptWidthMm":"58.0"})", "receiptWidthMm", "80"},
          {R"({"receiptWidthMm":null})", "receiptWidthMm", "80"},
          {R"({})", "receiptWidthMm", "80"},
          {R"({"currency":"EUR"})", "currency", kDefaultCurrency},
          {R"({"currency":{}})", "currency", kDefaultCurrency},
          {R"({"currency":null})", "currency", kDefaultCurrency},
          {R"({"currency":[]})", "currency", kDefaultCurrency},
          {R"({"currency":{"code":null,"symbol":null,"decimals":null,"symbolAfter":null}})", "currency",
           kDefaultCurrency},
          {R"({"currency":{"decimals":5}})", "currency",
           R"({"code":"USD","symbol":"$","decimals":3,"symbolAfter":false})"},
          {R"({"currency":{"decimals":-1}})", "currency",
           R"({"code":"USD","symbol":"$","decimals":0,"symbolAfter":false})"},
          {R"({"currency":{"decimals":2.9}})", "currency", kDefaultCurrency},
          {R"({"currency":{"decimals":-0.5}})", "currency",
           R"({"code":"USD","symbol":"$","decimals":0,"symbolAfter":false})"},
          {R"({"currency":{"decimals":1e300}})", "currency",
           R"({"code":"USD","symbol":"$","decimals":3,"symbolAfter":false})"},
          {R"({"currency":{"decimals":18446744073709551615}})", "currency",
           R"({"code":"USD","symbol":"$","decimals":3,"symbolAfter":false})"},
          {R"({"currency":{"symbolAfter":true,"decimals":0,"symbol":"¥","code":"JPY","extra":[1]}})",
           "currency", R"({"code":"JPY","symbol":"¥","decimals":0,"symbolAfter":true})"},
          {R"({"taxMode":"inclusive"})", "taxMode", "\"inclusive\""},
          {R"({"taxMode":"Inclusive"})", "taxMode", "\"exclusive\""},
          {R"({"taxMode":1})", "taxMode", "\"exclusive\""},
          {R"({"defaultTaxRate":"7.5"})", "defaultTaxRate", "7.5"},
          {R"({"defaultTaxRate":8})", "defaultTaxRate", "8.0"},
          {R"({"defaultTaxRate":"abc"})", "defaultTaxRate", "0.0"},
          {R"({})", "receiptFooter", "\"Thank you for shopping with us!\""},
          {R"({"receiptFooter":null})", "receiptFooter", "\"\""},
          {R"({"receiptFooter":""})", "receiptFooter", "\"\""},
          {R"({"receiptFooter":3})", "receiptFooter", "\"3\""},
          {R"({})", "lowStockDefault", "5.0"},
          {R"({"lowStockDefault":null})", "lowStockDefault", "0.0"},
          {R"({"lowStockDefault":"2.5"})", "lowStockDefault", "2.5"},
          {R"({"lowStockDefault":"few"})", "lowStockDefault", "0.0"},
          {R"({"lowStockDefault":0})", "lowStockDefault", "0.0"},
          {R"({"setupDone":true})", "setupDone", "true"},
          {R"({"setupDone":"true"})", "setupDone", "false"},
          {R"({"setupDone":1})", "setupDone", "false"},
          {R"({"setupDone":null})", "setupDone", "false"},
      },
      readSettings);
}

TEST(SettingsRead, KeyOrderDoesNotMatterAndUnknownKeysAreIgnored) {
  Settings s;
  s.storeName = "Shop";
  s.currency = Currency{"EUR", "€", 2, true};
  s.taxMode = TaxMode::inclusive;
  s.receiptWidthMm = 58;
  s.setupDone = true;
  s.language = "fr";
  Json j = s.toJson();
  Json reversed = Json::object();
  // An unknown key placed first, ahead of the known ones, so the readers have to step over it and
  // carry on.
  reversed["future"] = {1, 2};
  // Walks the written object from the last key to the first. A reader that expects the keys in the
  // order they are written would fail on this text.
  for (auto it = j.rbegin(); it != j.rend(); ++it) reversed[it.key()] = it.value();
  auto [nj, sj] = readBoth(dumpJson(reversed), readSettings);
  EXPECT_EQ(nj, s);
  EXPECT_EQ(sj, s);
}

TEST(CurrencyRead, AMistypedFieldIsAReadError) {
  // The text "2" for the decimals is refused, although the lenient readers parse numbers from
  // text. The last entry has three good fields before the bad one, so a reader must check to the
  // end.
  const char* currencies[] = {
      R"({"code":5})",          R"({"code":true})",       R"({"code":{}})",
      R"({"symbol":1})",        R"({"symbol":["$"]})",    R"({"decimals":"2"})",
      R"({"decimals":true})",   R"({"decimals":[]})",     R"({"symbolAfter":"true"})",
      R"({"symbolAfter":0})",   R"({"code":"EUR","symbol":"€","decimals":2,"symbolAfter":"no"})",
  };
  for (const char* c : currencies) {
    EXPECT_TRUE(bothThrowReadError(c, readCurrency));
    // The settings reader is lenient about its own fields but must let the currency's error
    // through. Falling back to the default currency here would silently change what the stored
    // amounts mean.
    EXPECT_TRUE(bothThrowReadError(std::string(R"({"storeName":"x","currency":)") + c + "}", readSettings));
  }
}

// Whole amounts from a number are cut toward zero (12.9 gives 12, -3.7 gives -3) and 1e30 stops at
// the largest 64-bit value. From text only an integer counts, spaces around it allowed: " -12 "
// gives -12, but "12.5" gives 0. Reals are parsed more widely, so a stock of "1e2" is 100.0. A
// barcode stored as a number becomes its digits.
TEST(ProductRead, LenientFields) {
  // For the two optional reals only null and missing mean "use the store's value". Anything else
  // unreadable becomes 0.0, so a tax rate of "abc" is a set rate of zero. The two flags start as
  // true and only a literal false clears them, the reverse of the setup flag in the settings. An
  // empty unit becomes "pc", a single space stays.
  checkFieldRows(
      {
          {R"({"id":"p","price":"12"})", "price", "12"},
          {R"({"id":"p","price":12.9})", "price", "12"},
          {R"({"id":"p","price":-3.7})", "price", "-3"},
          {R"({"id":"p","price":"12.5"})", "price", "0"},
          {R"({"id":"p","price":" -12 "})", "price", "-12"},
          {R"({"id":"p","price":null})", "price", "0"},
          {R"({"id":"p","price":true})", "price", "0"},
          {R"({"id":"p"})", "price", "0"},
          {R"({"id":"p","price":1e30})", "price", "9223372036854775807"},
          {R"({"id":"p","cost":"7"})", "cost", "7"},
          {R"({"id":"p","taxRate":null})", "taxRate", "null"},
          {R"({"id":"p"})", "taxRate", "null"},
          {R"({"id":"p","taxRate":"abc"})", "taxRate", "0.0"},
          {R"({"id":"p","taxRate":"7"})", "taxRate", "7.0"},
          {R"({"id":"p","taxRate":7})", "taxRate", "7.0"},
          {R"({"id":"p","taxRate":0})", "taxRate", "0.0"},
          {R"({"id":"p","taxRate":false})", "taxRate", "0.0"},
          {R"({"id":"p","lowStockAt":null})", "lowStockAt", "null"},
          {R"({"id":"p","lowStockAt":"3"})", "lowStockAt", "3.0"},
          {R"({"id":"p","lowStockAt":{}})", "lowStockAt", "0.0"},
          {R"({"id":"p","trackStock":"no"})", "trackStock", "true"},
          {R"({"id":"p","trackStock":false})", "trackStock", "false"},
          {R"({"id":"p","trackStock":0})", "trackStock", "true"},
          {R"({"id":"p","trackStock":null})", "trackStock", "true"},
          {R"({"id":"p","active":null})", "active", "true"},
          {R"({"id":"p","active":false})", "active", "false"},
          {R"({"id":"p","active":"false"})", "active", "true"},
          {R"({"id":"p","unit":""})", "unit", "\"pc\""},
          {R"({"id":"p","unit":null})", "unit", "\"pc\""},
          {R"({"id":"p"})", "unit", "\"pc\""},
          {R"({"id":"p","unit":"kg"})", "unit", "\"kg\""},
          {R"({"id":"p","unit":" "})", "unit", "\" \""},
          {R"({"id":"p","stock":5})", "stock", "5.0"},
          {R"({"id":"p","stock":"5"})", "stock", "5.0"},
          {R"({"id":"p","stock":"1e2"})", "stock", "100.0"},
          {R"({"id":"p","stock":"-0.25"})", "stock", "-0.25"},
          {R"({"id":"p","name":12})", "name", "\"12\""},
          {R"({"id":"p"})", "name", "\"\""},
          {R"({"id":"p","barcode":4006381333931})", "barcode", "\"4006381333931\""},
          {R"({"id":5})", "id", "\"5\""},
          {R"({"id":" "})", "id", "\" \""},
      },
      readProduct);
}

// Balances follow the same integer rules as prices: 99.99 is cut to 99, and "1e3" is not integer
// text and gives 0.
TEST(PartyRead, LenientFields) {
  checkFieldRows(
      {
          {R"({"id":"c","balance":"-150"})", "balance", "-150"},
          {R"({"id":"c","balance":99.99})", "balance", "99"},
          {R"({"id":"c","balance":"1e3"})", "balance", "0"},
          {R"({"id":"c","note":null})", "note", "\"\""},
          {R"({"id":"c","email":7})", "email", "\"7\""},
          {R"({"id":"c","phone":"+49 30"})", "phone", "\"+49 30\""},
      },
      readCustomer);
  // A supplier has no note, so that key is ignored. The row looks at the email because a row's key
  // has to exist in the written record.
  checkFieldRows(
      {
          {R"({"id":"s","balance":"1e3"})", "balance", "0"},
          {R"({"id":"s","balance":"900"})", "balance", "900"},
          {R"({"id":"s","name":null})", "name", "\"\""},
          {R"({"id":"s","note":"not a supplier field"})", "email", "\"\""},
      },
      readSupplier);
}

// Products, customers and suppliers are looked up by id, so their readers never leave it empty.
// Sales, shifts and ledger entries differ: they keep an empty id as it is.
TEST(StoreRecordRead, AnEmptyOrMissingIdGivesANewIdOnEveryRead) {
  // A drawn id has ten characters, each a digit or a lowercase letter.
  auto isRecordId = [](const std::string& id) {
    return id.size() == 10 && id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") == std::string::npos;
  };
  for (const char* text : {R"({"id":"","name":"Tea"})", R"({"name":"Tea"})", R"({"id":null,"name":"Tea"})"}) {
    auto [p1, p2] = readBoth(text, readProduct);
    auto [c1, c2] = readBoth(text, readCustomer);
    auto [s1, s2] = readBoth(text, readSupplier);
    for (const std::string* id : {&p1.id, &p2.id, &c1.id, &c2.id, &s1.id, &s2.id}) EXPECT_TRUE(isRecordId(*id)) << *id;
    // The same text read twice gives two different ids. Whoever loads a record without an id must
    // therefore write it back before relying on the id, or the next load will see another one.
    EXPECT_NE(p1.id, p2.id);
    EXPECT_NE(c1.id, c2.id);
    EXPECT_NE(s1.id, s2.id);
    EXPECT_EQ(p1.name, "Tea");
  }
}

// The constructors take only the name, and the price for a product; the other fields must come
// from the defaults in the header.
TEST(StoreRecords, ConstructorsDrawIdsAndTakeDefaults) {
  Product p("Tea", 250);
  EXPECT_EQ(p.id.size(), 10u);
  EXPECT_EQ(p.name, "Tea");
  EXPECT_EQ(p.price, 250);
  EXPECT_EQ(p.unit, "pc");
  EXPECT_EQ(p.cost, 0);
  EXPECT_FALSE(p.taxRate.has_value());
  EXPECT_FALSE(p.lowStockAt.has_value());
  EXPECT_TRUE(p.trackStock);
  EXPECT_TRUE(p.active);
  EXPECT_EQ(p.stock, 0.0);
  // Equal name and price still give another id, so two products entered alike remain two records
  // in the catalogue.
  EXPECT_NE(Product("Tea", 250).id, p.id);

  Customer c("Ann");
  EXPECT_EQ(c.id.size(), 10u);
  EXPECT_EQ(c.balance, 0);
  Supplier s("Acme");
  EXPECT_EQ(s.id.size(), 10u);
  EXPECT_NE(c.id, s.id);
}

// The copy goes through the JSON form, so a field that the writer or the reader forgets would be
// lost in the editors as well. The id survives because the reader keeps an id that is not empty.
TEST(CopyProduct, IsEqualIncludingTheIdAndIndependent) {
  Product original = sampleProduct();
  Product copy = copyProduct(original);
  EXPECT_EQ(copy, original);
  copy.name = "Green tea";
  copy.stock = 1;
  EXPECT_EQ(original.name, "Tea");
  EXPECT_EQ(original.stock, 5.0);

  // Here the optional fields are unset: they pass through as null and must come back as unset, not
  // as zero.
  Product plain("Bread", 199);
  EXPECT_EQ(copyProduct(plain), plain);
}

// ---- Lenient readers: records of trade ---------------------------------------------------

TEST(SaleRead, LenientFields) {
  // An unreadable time becomes the epoch as the local clock shows it, so its text depends on the
  // zone. In New York, five hours behind UTC, midnight of 1970-01-01 reads 19:00 on the day
  // before. The same five hours turn the row's 14:03:07Z into 09:03:07.
  ScopedTimeZone zone("America/New_York");
  // What the line in the table below must become: the text "2" is read as 2.0, "12.5" is no
  // integer and gives a price of 0, the empty unit becomes "pc", and a null tax rate becomes 0.0.
  // A sale line has no "use the default" rate, unlike a product.
  const std::string emptyLine =
      R"({"productId":"","name":"","sku":"","unit":"pc","qty":2.0,"unitPrice":0,"unitCost":0,)"
      R"("taxRate":0.0,"gross":0,"discount":0,"tax":0,"total":0})";
  // A list field that is not an array gives an empty list. A payment with an unknown, mistyped or
  // absent method becomes "other", and names must match in case. For the customer and the refunded
  // sale null means none, while "" stays an empty text and false becomes "false". A number as the
  // time is read through its digits: 20250305 is a date, 5 is not and gives the epoch.
  checkFieldRows(
      {
          {R"({"kind":"REFUND"})", "kind", "\"sale\""},
          {R"({"kind":"refund"})", "kind", "\"refund\""},
          {R"({"kind":null})", "kind", "\"sale\""},
          {R"({"time":""})", "time", kEpochInNewYork},
          {R"({"time":"yesterday"})", "time", kEpochInNewYork},
          {R"({"time":null})", "time", kEpochInNewYork},
          {R"({})", "time", kEpochInNewYork},
          {R"({"time":5})", "time", kEpochInNewYork},
          {R"({"time":{}})", "time", kEpochInNewYork},
          {R"({"time":20250305})", "time", "\"2025-03-05T00:00:00.000\""},
          {R"({"time":"2025-03-05T14:03:07.120455"})", "time", "\"2025-03-05T14:03:07.120455\""},
          {R"({"time":"2025-03-05T14:03:07Z"})", "time", "\"2025-03-05T09:03:07.000\""},
          {R"({"lines":{}})", "lines", "[]"},
          {R"({"lines":"x"})", "lines", "[]"},
          {R"({"lines":null})", "lines", "[]"},
          {R"({"lines":[{"unit":"","qty":"2","unitPrice":"12.5","taxRate":null}]})", "lines",
           "[" + emptyLine + "]"},
          {R"({"lines":[{"qty":2,"sku":"#0","total":-5.5}]})", "lines",
           std::string("[") + R"({"productId":"","name":"","sku":"#0","unit":"pc","qty":2.0,"unitPrice":0,"unitCost":0,)"
                 R"("taxRate":0.0,"gross":0,"discount":0,"tax":0,"total":-5})" + "]"},
          {R"({"payments":[{"method":"Card","amount":5}]})", "payments", R"([{"method":"other","amount":5}])"},
          {R"({"payments":[{"method":"card","amount":"5"}]})", "payments", R"([{"method":"card","amount":5}])"},
          {R"({"payments":[{"method":5}]})", "payments", R"([{"method":"other","amount":0}])"},
          {R"({"payments":[{}]})", "payments", R"([{"method":"other","amount":0}])"},
          {R"({"payments":[{"method":"credit","amount":1},{"method":"mobile","amount":2}]})", "payments",
           R"([{"method":"credit","amount":1},{"method":"mobile","amount":2}])"},
          {R"({"payments":{}})", "payments", "[]"},
          {R"({"change":"3"})", "change", "3"},
          {R"({"customerId":null})", "customerId", "null"},
          {R"({})", "customerId", "null"},
          {R"({"customerId":""})", "customerId", "\"\""},
          {R"({"customerId":5})", "customerId", "\"5\""},
          {R"({"refundOf":null})", "refundOf", "null"},
          {R"({"refundOf":"s1"})", "refundOf", "\"s1\""},
          {R"({"refundOf":false})", "refundOf", "\"false\""},
          {R"({"taxMode":"inclusive"})", "taxMode", "\"inclusive\""},
          {R"({"taxMode":"INCLUSIVE"})", "taxMode", "\"exclusive\""},
          {R"({"id":""})", "id", "\"\""},
          {R"({})", "id", "\"\""},
          {R"({"note":["a"]})", "note", "\"[\\\"a\\\"]\""},
      },
      readSale);
}

// Loading and saving a sale with an unreadable time must not move it again. The first read
// replaces the bad text with the epoch, and from then on the stored text is an ordinary local time
// that reads back to the same value.
TEST(SaleRead, ATimeReadAsTheEpochIsWrittenBackAsTheEpochText) {
  ScopedTimeZone zone("America/New_York");
  auto [nj, sj] = readBoth(R"({"id":"s","time":"yesterday"})", readSale);
  EXPECT_EQ(nj.time, epochLocal());
  EXPECT_EQ(sj.time, epochLocal());
  EXPECT_EQ(formatIsoTime(nj.time), "1969-12-31T19:00:00.000");
  // Written back and read again, the epoch text stays put.
  auto [again, againSj] = readBoth(jsonText(nj), readSale);
  EXPECT_EQ(again, nj);
  EXPECT_EQ(againSj, nj);
}

TEST(SaleRead, ANonObjectElementInAListIsAReadError) {
  // Leniency stops at the elements: a field that is no list counts as empty, but an element that
  // is no object inside a real list throws. Two of the texts put the bad element second, after a
  // good one.
  for (const char* text : {R"({"lines":[1]})", R"({"lines":[{},null]})", R"({"payments":["cash"]})",
                           R"({"payments":[{"method":"cash"},[]]})"}) {
    EXPECT_TRUE(bothThrowReadError(text, readSale));
  }
  EXPECT_TRUE(bothThrowReadError(R"({"moves":[{"amount":1},2]})", readShift));
}

TEST(ShiftRead, LenientFields) {
  // The opening time and the times of cash moves fall back to the local epoch, so the zone has to
  // be fixed here too.
  ScopedTimeZone zone("America/New_York");
  // An unreadable closing time gives null and not the epoch, so the shift counts as open, while an
  // unreadable opening time does become the epoch. The counted cash is none only for null or
  // missing; the text "x" gives 0, which is a count of nothing.
  checkFieldRows(
      {
          {R"({"closedAt":"not a date"})", "closedAt", "null"},
          {R"({"closedAt":""})", "closedAt", "null"},
          {R"({"closedAt":null})", "closedAt", "null"},
          {R"({})", "closedAt", "null"},
          {R"({"closedAt":true})", "closedAt", "null"},
          {R"({"closedAt":"2025-03-05T18:00:00.000"})", "closedAt", "\"2025-03-05T18:00:00.000\""},
          {R"({"closedAt":"2025-03-05"})", "closedAt", "\"2025-03-05T00:00:00.000\""},
          {R"({"counted":"12"})", "counted", "12"},
          {R"({"counted":null})", "counted", "null"},
          {R"({})", "counted", "null"},
          {R"({"counted":"x"})", "counted", "0"},
          {R"({"counted":12.7})", "counted", "12"},
          {R"({"openedAt":""})", "openedAt", kEpochInNewYork},
          {R"({"openingFloat":"100"})", "openingFloat", "100"},
          {R"({"id":""})", "id", "\"\""},
          {R"({"moves":{}})", "moves", "[]"},
          {R"({"moves":[{"amount":"-500","reason":5,"time":"bad"}]})", "moves",
           std::string(R"([{"amount":-500,"reason":"5","time":)") + kEpochInNewYork + "}]"},
          {R"({"moves":[{}]})", "moves", std::string(R"([{"amount":0,"reason":"","time":)") + kEpochInNewYork + "}]"},
      },
      readShift);

  // Whether a shift is open depends on the closing time alone. A counted amount beside an
  // unreadable closing time does not close it.
  auto [open, openSj] = readBoth(R"({"closedAt":"not a date","counted":5})", readShift);
  EXPECT_TRUE(open.isOpen());
  EXPECT_TRUE(openSj.isOpen());
  auto [closed, closedSj] = readBoth(R"({"closedAt":"2025-03-05T18:00:00.000"})", readShift);
  EXPECT_FALSE(closed.isOpen());
  EXPECT_FALSE(closedSj.isOpen());
}

TEST(StockMoveAndLedgerRead, LenientFields) {
  ScopedTimeZone zone("America/New_York");
  // An unknown, mistyped or absent reason becomes "adjust". Names must match exactly, so "Sale" is
  // not "sale".
  checkFieldRows(
      {
          {R"({"reason":"lost"})", "reason", "\"adjust\""},
          {R"({"reason":"Sale"})", "reason", "\"adjust\""},
          {R"({"reason":1})", "reason", "\"adjust\""},
          {R"({})", "reason", "\"adjust\""},
          {R"({"reason":"count"})", "reason", "\"count\""},
          {R"({"reason":"receive"})", "reason", "\"receive\""},
          {R"({"reason":"refund"})", "reason", "\"refund\""},
          {R"({"reason":"sale"})", "reason", "\"sale\""},
          {R"({"delta":"-2.5"})", "delta", "-2.5"},
          {R"({"delta":3})", "delta", "3.0"},
          {R"({"unitCost":1.9})", "unitCost", "1"},
          {R"({"time":"2025-03-05T14:03:07.120"})", "time", "\"2025-03-05T14:03:07.120\""},
          {R"({"time":"bad"})", "time", kEpochInNewYork},
          {R"({"ref":7})", "ref", "\"7\""},
      },
      readStockMove);
  // An unreadable method in a ledger entry becomes "cash", whereas in a sale's payment it becomes
  // "other". The two fallbacks must stay apart, or stored entries would change their method when
  // loaded.
  checkFieldRows(
      {
          {R"({"method":"Card"})", "method", "\"cash\""},
          {R"({"method":"mobile"})", "method", "\"mobile\""},
          {R"({"method":"other"})", "method", "\"other\""},
          {R"({"method":null})", "method", "\"cash\""},
          {R"({"method":3})", "method", "\"cash\""},
          {R"({"party":5})", "party", "\"5\""},
          {R"({"amount":"1500"})", "amount", "1500"},
          {R"({"id":""})", "id", "\"\""},
          {R"({"time":""})", "time", kEpochInNewYork},
      },
      readLedgerEntry);
}

// Pins the order of the two lists as well as the names. The same names stand in the stored JSON,
// so renaming one would make records already stored fall back to the readers' substitutes.
TEST(Enumerations, NamesDisplayFormsAndOrder) {
  std::vector<std::string> methods;
  for (PayMethod m : kAllPayMethods) methods.push_back(std::string(enumName(m)));
  EXPECT_EQ(methods, (std::vector<std::string>{"cash", "card", "mobile", "credit", "other"}));
  std::vector<std::string> reasons;
  for (MoveReason r : kAllMoveReasons) reasons.push_back(std::string(enumName(r)));
  EXPECT_EQ(reasons, (std::vector<std::string>{"sale", "refund", "receive", "adjust", "count"}));
  EXPECT_EQ(enumDisplay(PayMethod::cash), "PayMethod.cash");
  EXPECT_EQ(enumDisplay(MoveReason::count), "MoveReason.count");
  EXPECT_EQ(payMethodFromName("credit"), PayMethod::credit);
  // The lookup returns none for a near miss and leaves the choice of a substitute to the caller,
  // which is how the readers can each have their own.
  EXPECT_EQ(payMethodFromName("Credit"), std::nullopt);
  EXPECT_EQ(moveReasonFromName("receive"), MoveReason::receive);
  EXPECT_EQ(moveReasonFromName(""), std::nullopt);
}

// ---- Strict readers: held carts ----------------------------------------------------------

TEST(CartRead, NormalisesDiscountsAndFillsLineDefaults) {
  // Only an id, a name and a price. The product inside a cart line is still read leniently, so its
  // other fields fill up with the defaults listed in the text below.
  const std::string product = R"({"id":"p","name":"Tea","price":250})";
  const std::string productText =
      R"({"id":"p","name":"Tea","sku":"","barcode":"","category":"","unit":"pc","price":250,"cost":0,)"
      R"("taxRate":null,"trackStock":true,"stock":0.0,"lowStockAt":null,"active":true})";
  // A discount keeps one side. A percentage above zero wins, so 10 with 500 becomes 10 with 0;
  // otherwise an amount above zero stays, so -5 with 300 becomes 0 with 300; else both are 0. A
  // line without a quantity gets 1, and without a price it takes the product's price as already
  // read, so "12" gives 12. A customer that is no object is dropped without an error.
  checkFieldRows(
      {
          {R"({"id":"k","discount":{"percent":10,"amount":500}})", "discount", R"({"percent":10.0,"amount":0})"},
          {R"({"id":"k","discount":{"percent":0,"amount":-5}})", "discount", R"({"percent":0.0,"amount":0})"},
          {R"({"id":"k","discount":{"percent":-5,"amount":300}})", "discount", R"({"percent":0.0,"amount":300})"},
          {R"({"id":"k","discount":{"percent":null,"amount":250.9}})", "discount",
           R"({"percent":0.0,"amount":250})"},
          {R"({"id":"k","discount":{"percent":12.5}})", "discount", R"({"percent":12.5,"amount":0})"},
          {R"({"id":"k","discount":{}})", "discount", R"({"percent":0.0,"amount":0})"},
          {R"({"id":"k","discount":null})", "discount", R"({"percent":0.0,"amount":0})"},
          {R"({"id":"k"})", "discount", R"({"percent":0.0,"amount":0})"},
          {R"({"id":"k","lines":[{"product":)" + product + R"(,"qty":null}]})", "lines",
           R"([{"product":)" + productText + R"(,"qty":1.0,"unitPrice":250,"discount":{"percent":0.0,"amount":0}}])"},
          {R"({"id":"k","lines":[{"product":)" + product + R"(}]})", "lines",
           R"([{"product":)" + productText + R"(,"qty":1.0,"unitPrice":250,"discount":{"percent":0.0,"amount":0}}])"},
          {R"({"id":"k","lines":[{"product":)" + product +
               R"(,"qty":2,"unitPrice":12.9,"discount":{"amount":50}}]})",
           "lines",
           R"([{"product":)" + productText + R"(,"qty":2.0,"unitPrice":12,"discount":{"percent":0.0,"amount":50}}])"},
          {R"({"id":"k","lines":[{"product":)" + product + R"(,"unitPrice":null,"discount":null}]})", "lines",
           R"([{"product":)" + productText + R"(,"qty":1.0,"unitPrice":250,"discount":{"percent":0.0,"amount":0}}])"},
          {R"({"id":"k","lines":[{"product":{"id":"p","price":"12"}}]})", "lines",
           R"([{"product":{"id":"p","name":"","sku":"","barcode":"","category":"","unit":"pc","price":12,"cost":0,)"
           R"("taxRate":null,"trackStock":true,"stock":0.0,"lowStockAt":null,"active":true},)"
           R"("qty":1.0,"unitPrice":12,"discount":{"percent":0.0,"amount":0}}])"},
          {R"({"id":"k","lines":null})", "lines", "[]"},
          {R"({"id":"k","createdAt":"bad"})", "createdAt", "\"2025-06-01T09:30:00.123456\""},
          {R"({"id":"k","createdAt":""})", "createdAt", "\"2025-06-01T09:30:00.123456\""},
          {R"({"id":"k","createdAt":null})", "createdAt", "\"2025-06-01T09:30:00.123456\""},
          {R"({"id":"k"})", "createdAt", "\"2025-06-01T09:30:00.123456\""},
          {R"({"id":"k","createdAt":"2025-03-05T14:03:07.120"})", "createdAt", "\"2025-03-05T14:03:07.120\""},
          {R"({"id":""})", "id", "\"\""},
          {R"({"id":"k","customer":"x"})", "customer", "null"},
          {R"({"id":"k","customer":5})", "customer", "null"},
          {R"({"id":"k","customer":[]})", "customer", "null"},
          {R"({"id":"k","customer":{"id":"c","name":"Ann","balance":"12"}})", "customer",
           R"({"id":"c","name":"Ann","phone":"","email":"","note":"","balance":12})"},
          {R"({"id":"k","note":null})", "note", "\"\""},
          {R"({"id":"k","note":"for Ann"})", "note", "\"for Ann\""},
      },
      readCart);
}

TEST(CartRead, ANullOrMissingIdGivesANewId) {
  // A cart draws a new id only for null or missing; the table above shows that "" is kept.
  // Products treat all three alike.
  for (const char* text : {R"({"id":null})", R"({})"}) {
    auto [nj, sj] = readBoth(text, readCart);
    EXPECT_EQ(nj.id.size(), 10u);
    EXPECT_EQ(sj.id.size(), 10u);
    EXPECT_NE(nj.id, sj.id);
  }
}

TEST(CartRead, AMistypedFieldIsAReadError) {
  const std::string product = R"({"id":"p","name":"Tea","price":250})";
  // A number given as text is refused here, where the lenient readers would parse it. A line has
  // to have a product object, and one bad line fails the whole cart even after a good one. For the
  // creation time the type decides: 5 throws, while the text "bad" is a string and only falls back
  // to the current time.
  const std::string cases[] = {
      "[]",
      "5",
      R"({"id":7})",
      R"({"id":true})",
      R"({"createdAt":5})",
      R"({"createdAt":{}})",
      R"({"lines":{}})",
      R"({"lines":"x"})",
      R"({"lines":[1]})",
      R"({"lines":[null]})",
      R"({"lines":[{}]})",
      R"({"lines":[{"qty":1}]})",
      R"({"lines":[{"product":null}]})",
      R"({"lines":[{"product":"p"}]})",
      R"({"lines":[{"product":[]}]})",
      R"({"lines":[{"product":)" + product + R"(,"qty":"2"}]})",
      R"({"lines":[{"product":)" + product + R"(,"qty":true}]})",
      R"({"lines":[{"product":)" + product + R"(,"unitPrice":"12"}]})",
      R"({"lines":[{"product":)" + product + R"(,"discount":5}]})",
      R"({"lines":[{"product":)" + product + R"(,"discount":{"percent":"10"}}]})",
      R"({"lines":[{"product":)" + product + R"(},{"product":)" + product + R"(,"qty":[]}]})",
      R"({"discount":5})",
      R"({"discount":[]})",
      R"({"discount":"10%"})",
      R"({"discount":{"percent":"10"}})",
      R"({"discount":{"amount":true}})",
      R"({"discount":{"amount":"500"}})",
      R"({"note":5})",
      R"({"note":{}})",
  };
  for (const auto& text : cases) EXPECT_TRUE(bothThrowReadError(text, readCart));
}

// Calls the readers of a line and a discount directly, so their checks are known to be their own
// and not made by the cart around them.
TEST(CartRead, StrictLineAndDiscountReadersAlsoStandAlone) {
  auto readLine = [](const auto& v) { return CartLine::read(v); };
  auto readDiscount = [](const auto& v) { return Discount::read(v); };
  EXPECT_TRUE(bothThrowReadError(R"({"qty":1})", readLine));
  EXPECT_TRUE(bothThrowReadError(R"({"product":{},"qty":"1"})", readLine));
  EXPECT_TRUE(bothThrowReadError("[1]", readDiscount));
  EXPECT_TRUE(bothThrowReadError(R"({"percent":true})", readDiscount));
  auto [nj, sj] = readBoth(R"({"percent":5,"amount":0})", readDiscount);
  EXPECT_EQ(nj, Discount::ofPercent(5));
  EXPECT_EQ(sj, nj);
  // Null is the one value that is no object and still reads as a discount, namely none. The list
  // above throws.
  auto [none, noneSj] = readBoth("null", readDiscount);
  EXPECT_TRUE(none.isNone());
  EXPECT_TRUE(noneSj.isNone());
}

TEST(Cart, NewCartQuantityAndEmptiness) {
  LocalTime now = sampleTime();
  Cart cart = Cart::create(now);
  EXPECT_EQ(cart.id.size(), 10u);
  // Two carts started at the same moment must differ in id, so the id cannot be derived from the
  // time alone.
  EXPECT_NE(Cart::create(now).id, cart.id);
  EXPECT_EQ(cart.createdAt, now);
  EXPECT_TRUE(cart.isCartEmpty());
  EXPECT_EQ(cart.cartQuantity(), 0.0);
  EXPECT_TRUE(cart.discount.isNone());
  EXPECT_EQ(cart.customer, nullptr);
  EXPECT_EQ(cart.note, "");

  auto tea = std::make_shared<Product>("Tea", 250);
  // Gives four values and leaves out the key, which is declared last and filled by its default.
  // Both lines share one product yet remain separate lines with keys of their own.
  cart.lines.push_back(CartLine{tea, 1.5, 250, Discount::none()});
  cart.lines.push_back(CartLine{tea, 0.25, 250, Discount::ofAmount(10)});
  EXPECT_FALSE(cart.isCartEmpty());
  // 1.5 and 0.25 are exact in binary, as is their sum, so comparing reals for equality holds here.
  // Values such as 0.1 would not suit this check.
  EXPECT_EQ(cart.cartQuantity(), 1.75);
}

// ---- Sales, shifts -----------------------------------------------------------------------

TEST(SaleSums, AddUpTheLinesAndRoundCostLineByLine) {
  // A sale without lines must give zero for its sums.
  Sale sale = Sale::create();
  EXPECT_EQ(sale.id.size(), 10u);
  EXPECT_EQ(sale.change, 0);
  EXPECT_FALSE(sale.refundOf.has_value());
  EXPECT_EQ(sale.cost(), 0);
  EXPECT_EQ(sale.quantity(), 0.0);

  SaleLine half;
  half.unitCost = 333;
  half.qty = 0.5;
  // Two equal lines of 333 × 0.5 = 166.5 each. Adding first would give exactly 333, so the
  // expected 334 proves that each line is rounded before the sum.
  sale.lines = {half, half};
  EXPECT_EQ(sale.cost(), 334);  // 166.5 rounds to 167 on each line first

  SaleLine a = sampleLine();  // gross 500, discount 50, tax 34, total 484, qty 2, cost 120
  SaleLine b;
  b.qty = 0.375;
  b.unitCost = 1001;
  b.gross = 100;
  b.discount = 0;
  b.tax = 7;
  b.total = 107;
  // The first line adds 2 × 120 = 240 to the cost. The other sums simply add the stored figures,
  // such as a total of 484 + 107 = 591.
  sale.lines = {a, b};
  EXPECT_EQ(sale.gross(), 600);
  EXPECT_EQ(sale.discount(), 50);
  EXPECT_EQ(sale.tax(), 41);
  EXPECT_EQ(sale.total(), 591);
  EXPECT_EQ(sale.quantity(), 2.375);
  EXPECT_EQ(sale.cost(), 240 + 375);  // 375.375 rounds to 375

  SaleLine negative;
  negative.unitCost = 5;
  negative.qty = -0.5;  // halves go away from zero
  // 5 × -0.5 is -2.5, which must become -3. Rounding halves upward would give -2, and the cost of
  // a negative quantity would no longer mirror that of a positive one.
  sale.lines = {negative};
  EXPECT_EQ(sale.cost(), -3);
}

TEST(Shift, NewShiftIsOpenWithItsFloat) {
  Shift shift = Shift::create("Bo", sampleTime(), 10000);
  EXPECT_EQ(shift.id.size(), 10u);
  EXPECT_EQ(shift.cashier, "Bo");
  EXPECT_EQ(shift.openedAt, sampleTime());
  EXPECT_EQ(shift.openingFloat, 10000);
  EXPECT_TRUE(shift.isOpen());
  // None, not zero: a new shift has not been counted yet, which is different from an empty drawer.
  EXPECT_FALSE(shift.counted.has_value());
  EXPECT_TRUE(shift.moves.empty());
}

// ---- RecordMap ---------------------------------------------------------------------------

TEST(RecordMap, KeepsInsertionOrderAndThePlaceOfAReplacedRecord) {
  RecordMap<Product> map;
  // The ids are out of alphabetical order, so "cab" shows that the map keeps the order of
  // insertion and does not sort.
  for (const char* id : {"c", "a", "b"}) {
    Product p(id, 100);
    p.id = id;
    map.put(p);
  }
  auto ids = [&] {
    std::string s;
    for (const auto& p : map) s += p->id;
    return s;
  };
  EXPECT_EQ(ids(), "cab");

  Product replacement("A2", 200);
  replacement.id = "a";
  // Puts a new object under an id already in use. Its fields are assigned into the stored record,
  // so the size stays 3 and the record stays in the middle.
  map.put(replacement);
  EXPECT_EQ(ids(), "cab");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.find("a")->name, "A2");
  EXPECT_EQ(map.at(1)->price, 200);

  // Removes the first record because that moves the ones behind it: "a" goes from position 1 to 0
  // and "b" from 2 to 1. The index holds positions, so it has to be renumbered with them.
  EXPECT_TRUE(map.erase("c"));
  EXPECT_FALSE(map.erase("c"));
  EXPECT_EQ(ids(), "ab");
  EXPECT_EQ(map.find("b"), map.at(1));  // the index follows the erase
  EXPECT_FALSE(map.contains("c"));
  EXPECT_EQ(map.find("c"), nullptr);

  // Adding after a removal takes the current size, 2, as the new position. A stale index or a
  // position counted from all insertions would not lead to this record.
  Product d("D", 1);
  d.id = "d";
  map.put(d);
  EXPECT_EQ(ids(), "abd");
  EXPECT_EQ(map.find("d"), map.at(2));
  map.clear();
  EXPECT_TRUE(map.empty());
  // Clearing has to empty the index together with the list; an entry left behind would point past
  // the end of the empty list.
  EXPECT_EQ(map.find("a"), nullptr);
}

// Follows an edit from the catalogue into an open cart. The cart holds the map's own pointers, so
// put must change the object behind them and not swap in a new one.
TEST(RecordMap, ReplacingAssignsIntoTheSharedRecordThatACartHolds) {
  ShopData data;
  Product tea("Tea", 250);
  tea.id = "tea";
  data.products.put(tea);
  Customer ann("Ann");
  ann.id = "ann";
  data.customers.put(ann);

  Cart cart = Cart::create(sampleTime());
  std::shared_ptr<Product> held = data.products.find("tea");
  cart.lines.push_back(CartLine{held, 1, held->price, Discount::none()});
  cart.customer = data.customers.find("ann");

  // Edits a separate copy, as an editor does. Until put is called, neither the catalogue nor the
  // cart sees the new name and cost.
  Product edited = copyProduct(*data.products.find("tea"));
  edited.name = "Green tea";
  edited.cost = 90;
  Product& stored = data.products.put(edited);
  Customer renamed = *data.customers.find("ann");
  renamed.name = "Ann B.";
  data.customers.put(renamed);

  // Compares addresses, not contents: the reference returned by put must be the very object the
  // cart's pointer was taken from.
  EXPECT_EQ(&stored, held.get());
  EXPECT_EQ(cart.lines[0].product.get(), data.products.find("tea").get());
  EXPECT_EQ(cart.lines[0].product->name, "Green tea");
  EXPECT_EQ(cart.lines[0].product->cost, 90);
  EXPECT_EQ(cart.lines[0].unitPrice, 250);  // copied when the line was made
  EXPECT_EQ(cart.customer->name, "Ann B.");

  // Putting a record onto itself leaves it intact.
  data.products.put(*data.products.find("tea"));
  EXPECT_EQ(data.products.find("tea")->name, "Green tea");

  // A held cart read back from its JSON holds its own copies.
  auto [readBack, readBackSj] = readBoth(jsonText(cart), readCart);
  // Stored JSON has no link to the catalogue, so the products of a cart read back are equal in
  // content but different objects. Later edits in the catalogue do not reach them, as the last
  // check shows.
  EXPECT_NE(readBack.lines[0].product.get(), held.get());
  EXPECT_EQ(*readBack.lines[0].product, *held);
  EXPECT_EQ(*readBackSj.customer, *data.customers.find("ann"));
  held->name = "Black tea";
  EXPECT_EQ(readBack.lines[0].product->name, "Green tea");
}

// ---- Round trip: write then read, over random records ------------------------------------

class RecordGenerator {
 public:
  // The sequence depends only on the seed, so a failing round comes up again on the next run of
  // the same build. Each draw advances the shared engine, so adding a field to one record changes
  // the ones generated after it.
  explicit RecordGenerator(uint64_t seed) : rng_(seed) {}

  // Gives a value from 0 to n - 1. n must not be zero, since the remainder would be undefined.
  uint64_t below(uint64_t n) { return rng_() % n; }
  bool flag() { return below(2) == 1; }

  // maxLen counts pieces, not bytes: eight pieces can take up to 32 bytes. The pieces are the hard
  // cases for a JSON writer: quotes, backslashes, control characters, characters of two to four
  // bytes, and text that looks like JSON itself. Each is whole UTF-8, so any joining of them is
  // valid too.
  std::string text(size_t maxLen = 8) {
    static const char* const pieces[] = {"a", "Z", "0", " ", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f",
                                         "\x7f", "\xC3\xA9", "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                         "null", "{", "]"};
    std::string s;
    size_t len = below(maxLen + 1);
    for (size_t i = 0; i < len; ++i) s += pieces[below(std::size(pieces))];
    return s;
  }
  // For the fields that a reader replaces when they are empty. An empty value there would come
  // back as something else and break the round trip.
  std::string nonEmptyText() {
    std::string s = text();
    return s.empty() ? "x" : s;
  }
  // Half of the draws are 0 or one of the two 64-bit limits, the rest lie between -1,000,000 and
  // 1,000,000. The limits show up any detour through a double, which cannot hold INT64_MAX
  // exactly.
  int64_t money() {
    switch (below(6)) {
      case 0: return 0;
      case 1: return INT64_MAX;
      case 2: return INT64_MIN;
      default: return static_cast<int64_t>(below(2'000'001)) - 1'000'000;
    }
  }
  // Mixes zero, whole numbers, which need the ".0" when written, numbers with up to three
  // decimals, and doubles made of random bits.
  double real() {
    switch (below(6)) {
      case 0: return 0.0;
      case 1: return static_cast<double>(static_cast<int64_t>(below(2'000'001)) - 1'000'000);
      case 2: {
        uint64_t bits = rng_();
        double d;
        // Copies the raw bits into the double, which reaches very large, very small and long
        // fractions. Infinity and NaN can come out as well; JSON has no form for them, so 1.5
        // takes their place.
        std::memcpy(&d, &bits, sizeof d);
        return std::isfinite(d) ? d : 1.5;
      }
      default: return static_cast<double>(static_cast<int64_t>(below(20'000'001)) - 10'000'000) / 1000.0;
    }
  }
  // Years run from 1950 to 2099, so times before the epoch are included. Days stop at 28 to be
  // valid in each month. About a third of the times have no fraction, the others mostly need six
  // digits.
  LocalTime time() {
    return makeLocalTime(1950 + static_cast<int>(below(150)), 1 + static_cast<int>(below(12)),
                         1 + static_cast<int>(below(28)), static_cast<int>(below(24)),
                         static_cast<int>(below(60)), static_cast<int>(below(60)),
                         below(3) == 0 ? 0 : static_cast<int>(below(1'000'000)));
  }
  // The value is drawn by the caller before the flag is, so the engine moves on by the same number
  // of draws whether the value is kept or not.
  template <class T> std::optional<T> maybe(T value) { return flag() ? std::optional<T>(value) : std::nullopt; }

  // Stays within what the reader leaves unchanged: a store name that is not empty, 0 to 3
  // decimals, and a width of 58 or 80. Anything outside would be corrected on reading and look
  // like a failure.
  Settings settings() {
    Settings s;
    s.storeName = nonEmptyText();
    s.address = text();
    s.phone = text();
    s.taxId = text();
    s.currency = Currency{text(), text(), static_cast<int>(below(4)), flag()};
    s.taxMode = flag() ? TaxMode::inclusive : TaxMode::exclusive;
    s.defaultTaxRate = real();
    s.receiptFooter = text();
    s.receiptWidthMm = flag() ? 58 : 80;
    s.lowStockDefault = real();
    s.cashierName = text();
    s.setupDone = flag();
    s.language = text();
    return s;
  }
  Product product() {
    Product p(text(), money());
    // Id and unit must not be empty: the reader would draw a new id and put "pc" for the unit.
    p.id = nonEmptyText();
    p.sku = text();
    p.barcode = text();
    p.category = text();
    p.unit = nonEmptyText();
    p.cost = money();
    p.taxRate = maybe(real());
    p.trackStock = flag();
    p.stock = real();
    p.lowStockAt = maybe(real());
    p.active = flag();
    return p;
  }
  Customer customer() {
    Customer c(text());
    c.id = nonEmptyText();
    c.phone = text();
    c.email = text();
    c.note = text();
    c.balance = money();
    return c;
  }
  Supplier supplier() {
    Supplier s(text());
    s.id = nonEmptyText();
    s.phone = text();
    s.email = text();
    s.balance = money();
    return s;
  }
  // The amounts are drawn independently and do not add up. The round trip still has to return them
  // unchanged, so a reader may not recompute a line's total from its other fields.
  SaleLine saleLine() {
    SaleLine l;
    l.productId = text();
    l.name = text();
    l.sku = text();
    l.unit = nonEmptyText();
    l.qty = real();
    l.unitPrice = money();
    l.unitCost = money();
    l.taxRate = real();
    l.gross = money();
    l.discount = money();
    l.tax = money();
    l.total = money();
    return l;
  }
  PayMethod payMethod() { return kAllPayMethods[below(std::size(kAllPayMethods))]; }
  // The id may be empty here, since the reader of sales keeps it. There are up to three lines and
  // two payments; the count is drawn once, when each loop starts.
  Sale sale() {
    Sale s;
    s.id = text();
    s.number = text();
    s.kind = flag() ? SaleKind::refund : SaleKind::sale;
    s.time = time();
    for (size_t i = below(4); i > 0; --i) s.lines.push_back(saleLine());
    for (size_t i = below(3); i > 0; --i) s.payments.push_back(Payment{payMethod(), money()});
    s.change = money();
    // Can give none or an empty text, two states that the JSON form has to keep apart as null and
    // "".
    s.customerId = maybe(text());
    s.customerName = text();
    s.cashier = text();
    s.refundOf = maybe(text());
    s.note = text();
    s.taxMode = flag() ? TaxMode::inclusive : TaxMode::exclusive;
    return s;
  }
  // Gives only discounts in the form the reader leaves alone: none, a percentage from 1 to 99.999,
  // or an amount from 1 to 100,000. A pair with both sides set would lose its amount on reading.
  Discount discount() {
    switch (below(3)) {
      case 0: return Discount::none();
      case 1: return Discount::ofPercent(1 + static_cast<double>(below(99'000)) / 1000.0);
      default: return Discount::ofAmount(1 + static_cast<int64_t>(below(100'000)));
    }
  }
  // The products and the customer are made for this cart alone and belong to no catalogue, which
  // is enough because the cart stores them whole.
  Cart cart() {
    Cart c = Cart::create(time());
    c.id = text();
    for (size_t i = below(4); i > 0; --i)
      c.lines.push_back(CartLine{std::make_shared<Product>(product()), real(), money(), discount()});
    c.discount = discount();
    if (flag()) c.customer = std::make_shared<Customer>(customer());
    c.note = text();
    return c;
  }
  Shift shift() {
    Shift s = Shift::create(text(), time(), money());
    s.id = text();
    s.closedAt = maybe(time());
    s.counted = maybe(money());
    for (size_t i = below(4); i > 0; --i) s.moves.push_back(CashMove{money(), text(), time()});
    return s;
  }
  StockMove stockMove() {
    StockMove m;
    m.productId = text();
    m.productName = text();
    m.delta = real();
    // Draws from the list of all reasons, as payMethod does for its own list, so a value added
    // there is tested without a change here.
    m.reason = kAllMoveReasons[below(std::size(kAllMoveReasons))];
    m.time = time();
    m.ref = text();
    m.note = text();
    m.unitCost = money();
    return m;
  }
  LedgerEntry ledgerEntry() {
    LedgerEntry e;
    e.id = text();
    e.party = flag() ? "customer" : "supplier";
    e.partyId = text();
    e.partyName = text();
    e.amount = money();
    e.method = payMethod();
    e.time = time();
    e.note = text();
    return e;
  }

 private:
  std::mt19937_64 rng_;
};

// Writes the record, reads the text over both views, and checks that the same record comes back
// and writes the same text again.
template <class R, class Read> void expectRoundTrip(const R& record, Read read) {
  std::string text = jsonText(record);
  auto [nj, sj] = readBoth(text, read);
  // A cart has no equality operator, because its lines hold pointers and its keys are new on each
  // read. For carts the comparison of the texts below is the whole check.
  if constexpr (std::equality_comparable<R>) {
    EXPECT_EQ(nj, record) << text;
    EXPECT_EQ(sj, record) << text;
  }
  // Stricter than equality for the other records as well: 0.0 and -0.0 compare equal but are
  // written differently.
  EXPECT_EQ(jsonText(nj), text);
  EXPECT_EQ(jsonText(sj), text);
}

TEST(RecordRoundTrip, EveryRecordReadsBackAsWritten) {
  // Fixes the zone so that the result does not depend on the machine that runs the test.
  ScopedTimeZone zone("Europe/Berlin");
  // The fixed seed makes each run check the same records; another seed would give another set.
  RecordGenerator gen(0x5eed2025);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    expectRoundTrip(gen.settings(), readSettings);
    expectRoundTrip(gen.product(), readProduct);
    expectRoundTrip(gen.customer(), readCustomer);
    expectRoundTrip(gen.supplier(), readSupplier);
    expectRoundTrip(gen.sale(), readSale);
    expectRoundTrip(gen.cart(), readCart);
    expectRoundTrip(gen.shift(), readShift);
    expectRoundTrip(gen.stockMove(), readStockMove);
    expectRoundTrip(gen.ledgerEntry(), readLedgerEntry);
    Product p = gen.product();
    // copyProduct takes the same way through JSON, so it is tried with random products besides the
    // two fixed ones above.
    EXPECT_EQ(copyProduct(p), p);
    // Stops after the first round with a failure. The records grow from one engine and many would
    // fail alike, so further rounds would only bury the first message.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace varnel
