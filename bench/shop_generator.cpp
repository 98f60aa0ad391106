/*
 * Writes a whole shop to disk once per spec name and later hands back the same folder. Records are
 * drawn from one random engine in a fixed order: products, customers and suppliers first, then the
 * trading days from oldest to newest. One ShopData is filled, saved through DataStore and partly
 * emptied as the days pass, so long histories never sit in memory whole. The marker file comes
 * last and is what makes a folder reusable. The size count at the end walks the written documents
 * and adds up those the start-up load needs.
 */
#include "shop_generator.h"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "model/rounding.h"
#include "storage/data_store.h"

namespace varnel::bench {

namespace {

// Has to be set before the benchmarks run, since they read it when they choose their shop.
std::atomic<bool> gSmoke{false};

constexpr std::array<const char*, 24> kWords = {
    "Fresh", "Organic", "Whole", "Milk",   "Bread",  "Apple",  "Banana", "Cheese",
    "Butter", "Rice",   "Pasta", "Coffee", "Tea",    "Sugar",  "Flour",  "Honey",
    "Yogurt", "Juice",  "Water", "Soap",   "Towel",  "Tomato", "Onion",  "Garlic"};
constexpr std::array<const char*, 12> kCategories = {
    "Dairy", "Bakery", "Fruit", "Vegetables", "Drinks", "Pantry",
    "Household", "Snacks", "Frozen", "Meat", "Fish", "Personal care"};

// Each id takes ten draws from the shared engine, so one more or one fewer draw anywhere changes
// everything generated after it. Ids are not checked for duplicates.
std::string idFrom(std::mt19937_64& rng) {
  static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id(10, '0');
  for (auto& c : id) c = alphabet[rng() % 36];
  return id;
}

// Pads to at least six digits and never cuts: 42 gives "000042", 1234567 stays as it is.
std::string padded(int64_t n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 6 ? 6 - s.size() : 0, '0') + s;
}

std::string cacheRoot() {
  return (std::filesystem::temp_directory_path() / "varnel-bench-shops").string();
}

}  // namespace

// Takes every default of ShopSpec, as the stress and decade shops do for what they don't set. Only
// the name picks the folder, so a change to a default, a spec or the generator needs new names, or
// folders already on disk are reused with the old contents.
ShopSpec busyShop() { return ShopSpec{"busy-v1"}; }

ShopSpec stressShop() {
  ShopSpec s{"stress-v1"};
  s.products = 30000;
  return s;
}

ShopSpec decadeShop() {
  ShopSpec s{"decade-v1"};
  s.days = 10 * 365;
  return s;
}

ShopSpec smokeShop() {
  ShopSpec s{"smoke-v1"};
  s.products = 300;
  s.customers = 50;
  s.suppliers = 5;
  s.salesPerDay = 40;
  s.days = 45;
  return s;
}

LocalTime generatedNow() { return makeLocalTime(2026, 6, 30, 19, 30); }

bool smokeRun() { return gSmoke.load(); }
void setSmokeRun(bool on) { gSmoke = on; }

std::string ensureGeneratedShop(const ShopSpec& spec) {
  const std::string support = cacheRoot() + "/" + spec.name;
  const std::string marker = support + "/complete";
  if (std::filesystem::exists(marker)) return support;
  // A folder without the marker was left by a run that stopped midway. It is cleared so that its
  // documents can't mix with the new ones.
  std::filesystem::remove_all(support);
  std::filesystem::create_directories(support);

  std::mt19937_64 rng(spec.seed);
  DataStore store(DataFolder::createDataFolder([support] { return std::optional<std::string>(support); }));
  ShopData data;
  data.settings.storeName = "Corner Market";
  data.settings.setupDone = true;
  data.settings.defaultTaxRate = 8;

  for (int i = 0; i < spec.products; ++i) {
    Product p;
    p.id = idFrom(rng);
    p.name = std::string(kWords[rng() % kWords.size()]) + " " + kWords[rng() % kWords.size()] + " " +
             std::to_string(i);
    p.sku = "SKU" + std::to_string(10000 + i);
    p.barcode = std::to_string(4000000000000LL + i);
    p.category = kCategories[rng() % kCategories.size()];
    p.price = 50 + static_cast<int64_t>(rng() % 5000);
    p.cost = p.price * 6 / 10;
    p.stock = static_cast<double>(rng() % 200);
    if (i % 10 == 0) p.unit = "kg";
    data.products.put(p);
  }
  for (int i = 0; i < spec.customers; ++i) {
    Customer c;
    c.id = idFrom(rng);
    c.name = "Customer " + std::to_string(i);
    c.phone = "555-" + std::to_string(1000 + i);
    data.customers.put(c);
  }
  for (int i = 0; i < spec.suppliers; ++i) {
    Supplier s;
    s.id = idFrom(rng);
    s.name = "Supplier " + std::to_string(i);
    data.suppliers.put(s);
  }
  store.saveSettings(data);
  store.saveProducts(data);
  store.saveCustomers(data);
  store.saveSuppliers(data);

  const LocalTime end = generatedNow();
  const TimeParts endDay = timeParts(end);
  int64_t saleNo = 0, refundNo = 0;
  std::string currentMonth, currentYear;

  // Counts down to the last day, so numbers rise with time. The day passed on drops below 1 and
  // relies on makeLocalTime carrying into earlier months: 45 days start at 30 - 44 = -14, which is
  // 17 May.
  for (int d = spec.days - 1; d >= 0; --d) {
    LocalTime dayStart = makeLocalTime(endDay.year, endDay.month, endDay.day - d, 8, 0);
    std::vector<Sale> daySales;
    for (int s = 0; s < spec.salesPerDay; ++s) {
      Sale sale;
      sale.id = idFrom(rng);
      sale.number = "S-" + padded(++saleNo);
      // Spreads the sales over 11 hours from 8:00. With 400 a day the step is 39600 / 400 = 99
      // seconds and the last sale is at 18:58:22; its refund, 30 minutes later, still falls before
      // generatedNow().
      sale.time = dayStart + std::chrono::seconds(s * (11 * 3600 / spec.salesPerDay) + 1);
      sale.cashier = "Ana";
      int lines = 3 + static_cast<int>(rng() % 2);
      for (int l = 0; l < lines; ++l) {
        // The remainder needs a non-empty catalogue; the customer picks below need at least one
        // customer likewise.
        const auto& p = data.products.at(rng() % data.products.size());
        SaleLine line;
        line.productId = p->id;
        line.name = p->name;
        line.sku = p->sku;
        line.unit = p->unit;
        line.qty = p->unit == "kg" ? roundQty3(0.25 + (rng() % 2000) / 1000.0) : 1.0 + rng() % 3;
        line.unitPrice = p->price;
        line.unitCost = p->cost;
        line.taxRate = 8;
        // Tax is taken from the rounded gross, so the stored figures add up: 1.234 kg at 999 gives
        // 1233, tax 98.64 becomes 99, total 1332.
        line.gross = roundHalfAway(line.qty * static_cast<double>(p->price));
        line.tax = roundHalfAway(static_cast<double>(line.gross) * 8 / 100);
        line.total = line.gross + line.tax;
        sale.lines.push_back(line);
        StockMove m;
        m.productId = p->id;
        m.productName = p->name;
        m.delta = -line.qty;
        m.reason = MoveReason::sale;
        m.time = sale.time;
        m.ref = sale.number;
        m.unitCost = p->cost;
        data.moves.push_back(m);
      }
      if (s % 10 == 0) {
        const auto& c = data.customers.at(rng() % data.customers.size());
        sale.customerId = c->id;
        sale.customerName = c->name;
      }
      // Must follow the loop over the lines, as the payment is the sale's total.
      sale.payments.push_back({s % 3 == 0 ? PayMethod::card : PayMethod::cash, sale.total()});
      daySales.push_back(sale);
    }
    // A refund or two a day, of a line of an earlier sale.
    for (int r = 0; r < 2 && !daySales.empty(); ++r) {
      const Sale original = daySales[rng() % daySales.size()];
      Sale refund;
      refund.id = idFrom(rng);
      refund.number = "R-" + padded(++refundNo);
      refund.kind = SaleKind::refund;
      refund.time = original.time + std::chrono::minutes(30);
      refund.refundOf = original.id;
      refund.note = "Refund of " + original.number;
      SaleLine line = original.lines.front();
      line.sku = "#0";
      refund.lines.push_back(line);
      refund.payments.push_back({PayMethod::cash, line.total});
      daySales.push_back(refund);
    }
    for (int e = 0; e < 3; ++e) {
      LedgerEntry entry;
      entry.id = idFrom(rng);
      const auto& c = data.customers.at(rng() % data.customers.size());
      entry.party = "customer";
      entry.partyId = c->id;
      entry.partyName = c->name;
      entry.amount = 500 + static_cast<int64_t>(rng() % 5000);
      entry.time = dayStart + std::chrono::hours(e + 1);
      data.entries.push_back(entry);
    }
    data.sales = std::move(daySales);
    // Refunds were appended after all the sales but carry times in the middle of the day.
    std::sort(data.sales.begin(), data.sales.end(), [](const Sale& a, const Sale& b) { return a.time < b.time; });
    store.saveSalesDay(data, dayStart);

    // Months and years are written when they end (and at the very end), then dropped from memory.
    LocalTime next = dayStart + std::chrono::hours(24);
    if (d == 0 || monthKey(next) != monthKey(dayStart)) {
      store.saveMovesMonth(data, dayStart);
      data.moves.clear();
    }
    // The last day is 30 June, not a year's end, so without d == 0 the final year's entries would
    // not be written.
    if (d == 0 || yearOf(next) != yearOf(dayStart)) {
      store.saveEntriesYear(data, dayStart);
      data.entries.clear();
    }
  }
  // The counters hold the last numbers given out, not the next ones.
  data.counters["sale"] = saleNo;
  data.counters["refund"] = refundNo;
  store.saveCounters(data);
  for (int i = 0; i < 250; ++i) {
    // One closed shift a day for the 250 days up to the day before the last. In the smoke shop
    // these reach back well before its first sale.
    Shift s = Shift::create("Ana", makeLocalTime(endDay.year, endDay.month, endDay.day - 250 + i, 8, 0), 10000);
    s.closedAt = s.openedAt + std::chrono::hours(12);
    s.counted = 10000;
    data.shifts.push_back(s);
  }
  store.saveShifts(data);
  store.saveHeldSales(data);
  // Stays the last write: a marker made earlier would let a half-written shop pass as complete.
  std::ofstream(marker) << "ok\n";
  return support;
}

// Repeats the start-up load's choice of documents by file name, as filesOf in the storage
// benchmark does, so a change to what is loaded at start-up has to be made in both.
int64_t startupBytes(const std::string& supportDir, LocalTime now) {
  int64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(supportDir + "/varnel")) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    const std::string startKey = dayKey(subtractRealTime(now, std::chrono::hours(24 * kStartupSalesDays)));
    bool fixed = name.rfind("sales-", 0) != 0 && name.rfind("moves-", 0) != 0 && name.rfind("entries-", 0) != 0;
    // The day key is the 10 characters after "sales-" and is compared as text. The prefix test
    // comes first, so substr never starts past the end of a shorter name.
    bool recentDay = name.rfind("sales-", 0) == 0 && name.substr(6, 10) >= startKey;
    TimeParts p = timeParts(now);
    // In January the month passed is 0, which relies on makeLocalTime going back to December.
    std::string thisMonth = monthKey(now), lastMonth = monthKey(makeLocalTime(p.year, p.month - 1, 1));
    bool month = name == movesDocumentName(thisMonth) + ".json" || name == movesDocumentName(lastMonth) + ".json";
    bool year = name == entriesDocumentName(p.year) + ".json";
    // The length test guards the subtraction: for a shorter name the unsigned result would wrap
    // and substr would throw.
    if ((fixed || recentDay || month || year) && name.size() > 10 && name.substr(name.size() - 10) == ".json.json")
      total += static_cast<int64_t>(entry.file_size());
  }
  return total;
}

}  // namespace varnel::bench
