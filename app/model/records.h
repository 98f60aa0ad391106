// The shop's records: the store settings and its currency, the catalogue and the parties
// (products, customers, suppliers), the records of trade (sales and refunds with their lines and
// payments, carts and their discounts, shifts and cash moves, stock moves, ledger entries) and
// ShopData, which holds them all in memory.
//
// Every record has one JSON form, written by `appendJson` (keys in a fixed order, reals always with
// a fraction part) and read by `read` over either JSON view. Most readers are lenient: a missing or
// mistyped field becomes a value. The currency and held carts are read strictly: a mistyped field
// there throws ReadError and fails the load that met it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/json.h"
#include "model/local_time.h"

namespace varnel {

// ---- Enumerations ------------------------------------------------------------------------

enum class TaxMode { exclusive, inclusive };
enum class PayMethod { cash, card, mobile, credit, other };
enum class SaleKind { sale, refund };
enum class MoveReason { sale, refund, receive, adjust, count };

inline constexpr PayMethod kAllPayMethods[] = {PayMethod::cash, PayMethod::card, PayMethod::mobile,
                                                PayMethod::credit, PayMethod::other};
inline constexpr MoveReason kAllMoveReasons[] = {MoveReason::sale, MoveReason::refund,
                                                  MoveReason::receive, MoveReason::adjust,
                                                  MoveReason::count};

std::string_view enumName(TaxMode v);
std::string_view enumName(PayMethod v);
std::string_view enumName(SaleKind v);
std::string_view enumName(MoveReason v);
// "PayMethod.cash": the form used in logs.
std::string enumDisplay(PayMethod v);
std::string enumDisplay(MoveReason v);

// Exact-name lookups; none when nothing matches.
std::optional<PayMethod> payMethodFromName(std::string_view name);
std::optional<MoveReason> moveReasonFromName(std::string_view name);

// ---- Store records -----------------------------------------------------------------------

struct Currency {
  std::string code = "USD";
  std::string symbol = "$";
  int decimals = 2;  // 0..3
  bool symbolAfter = false;

  Json toJson() const;
  void appendJson(std::string& out) const;
  // Strict: a value of the wrong type in any field throws ReadError.
  static Currency read(const NjView& v);
  static Currency read(const SjView& v);
  static Currency fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Currency&) const = default;
};

inline constexpr std::string_view kDefaultStoreName = "My Store";
inline constexpr std::string_view kDefaultReceiptFooter = "Thank you for shopping with us!";

struct Settings {
  std::string storeName{kDefaultStoreName};
  std::string address;
  std::string phone;
  std::string taxId;
  Currency currency;
  TaxMode taxMode = TaxMode::exclusive;
  double defaultTaxRate = 0;
  std::string receiptFooter{kDefaultReceiptFooter};
  int64_t receiptWidthMm = 80;  // 58 or 80
  double lowStockDefault = 5;
  std::string cashierName;
  bool setupDone = false;
  std::string language;  // empty: follow the device

  Json toJson() const;
  void appendJson(std::string& out) const;
  // Read from a JSON object (callers treat anything else as "no settings").
  static Settings read(const NjView& v);
  static Settings read(const SjView& v);
  static Settings fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Settings&) const = default;
};

struct Product {
  std::string id;
  std::string name;
  std::string sku;
  std::string barcode;
  std::string category;
  std::string unit = "pc";
  int64_t price = 0;
  int64_t cost = 0;
  std::optional<double> taxRate;     // none: the store's default rate
  bool trackStock = true;
  double stock = 0;
  std::optional<double> lowStockAt;  // none: the store's low-stock default
  bool active = true;

  Product() = default;  // no id: only for readers, which always set one
  Product(std::string name, int64_t price);  // draws a new id

  Json toJson() const;
  void appendJson(std::string& out) const;
  static Product read(const NjView& v);
  static Product read(const SjView& v);
  static Product fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Product&) const = default;
};

// An independent copy made through the JSON form, as the editors use it.
Product copyProduct(const Product& p);

struct Customer {
  std::string id;
  std::string name;
  std::string phone;
  std::string email;
  std::string note;
  int64_t balance = 0;  // above zero: the customer owes the shop

  Customer() = default;
  explicit Customer(std::string name);  // draws a new id

  Json toJson() const;
  void appendJson(std::string& out) const;
  static Customer read(const NjView& v);
  static Customer read(const SjView& v);
  static Customer fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Customer&) const = default;
};

struct Supplier {
  std::string id;
  std::string name;
  std::string phone;
  std::string email;
  int64_t balance = 0;  // above zero: the shop owes the supplier

  Supplier() = default;
  explicit Supplier(std::string name);  // draws a new id

  Json toJson() const;
  void appendJson(std::string& out) const;
  static Supplier read(const NjView& v);
  static Supplier read(const SjView& v);
  static Supplier fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Supplier&) const = default;
};

// ---- Records of trade --------------------------------------------------------------------

struct SaleLine {
  std::string productId;
  std::string name;
  std::string sku;  // on a refund's line: "#" and the index of the refunded line
  std::string unit = "pc";
  double qty = 0;
  int64_t unitPrice = 0;
  int64_t unitCost = 0;
  double taxRate = 0;
  int64_t gross = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  int64_t total = 0;

  Json toJson() const;
  void appendJson(std::string& out) const;
  static SaleLine read(const NjView& v);
  static SaleLine read(const SjView& v);
  bool operator==(const SaleLine&) const = default;
};

struct Payment {
  PayMethod method = PayMethod::cash;
  int64_t amount = 0;

  Json toJson() const;
  void appendJson(std::string& out) const;
  static Payment read(const NjView& v);
  static Payment read(const SjView& v);
  bool operator==(const Payment&) const = default;
};

struct Sale {
  std::string id;
  std::string number;
  SaleKind kind = SaleKind::sale;
  LocalTime time{};
  std::vector<SaleLine> lines;
  std::vector<Payment> payments;
  int64_t change = 0;
  std::optional<std::string> customerId;
  std::string customerName;
  std::string cashier;
  std::optional<std::string> refundOf;
  std::string note;
  TaxMode taxMode = TaxMode::exclusive;

  // A new sale with a fresh id.
  static Sale create();

  Json toJson() const;
  void appendJson(std::string& out) const;
  static Sale read(const NjView& v);
  static Sale read(const SjView& v);
  // The same into a sale as default-constructed (the load reads sales where they are kept).
  static void readInto(const SjView& v, Sale& into);
  static Sale fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Sale&) const = default;

  // Sums over the lines, computed on demand.
  int64_t gross() const;
  int64_t discount() const;
  int64_t tax() const;
  int64_t total() const;
  double quantity() const;
  // Unit cost times quantity, each line rounded to a whole minor unit before adding.
  int64_t cost() const;
};

// A discount on a line or a whole cart: a percentage or a fixed amount, never both.
struct Discount {
  double percent = 0;
  int64_t amount = 0;

  static Discount none() { return {}; }
  static Discount ofPercent(double p) { return Discount{p, 0}; }
  static Discount ofAmount(int64_t a) { return Discount{0, a}; }
  bool isNone() const { return !(percent > 0) && !(amount > 0); }

  Json toJson() const;
  void appendJson(std::string& out) const;
  // Strict reader; null or absent gives none. Normalises the pair as stored.
  static Discount read(const NjView& v);
  static Discount read(const SjView& v);
  bool operator==(const Discount&) const = default;
};

// The identity of a cart line or a cart while the app runs. Screens keep it across notifications in
// place of a position or a reference (either moves when an earlier line or held cart is removed),
// and the cart actions refuse a key that is not there any more. Every line and cart gets a new
// one when it is made or read, unique for the whole run and never reused; a copy keeps the key
// of its original. It is never stored.
using CartKey = uint64_t;
CartKey newCartKey();

struct CartLine {
  std::shared_ptr<Product> product;  // the catalogue's own record for a line added at the till
  double qty = 1;
  int64_t unitPrice = 0;
  Discount discount;
  CartKey key = newCartKey();  // last, so that {product, qty, price, discount} still makes a line

  Json toJson() const;
  void appendJson(std::string& out) const;
  static CartLine read(const NjView& v);  // strict
  static CartLine read(const SjView& v);
};

struct Cart {
  std::string id;
  LocalTime createdAt{};
  std::vector<CartLine> lines;
  Discount discount;
  std::shared_ptr<Customer> customer;  // the stored customer, or none
  std::string note;
  CartKey key = newCartKey();  // in memory only; `id` is what is stored

  // A new empty cart with a fresh id, started at `now`.
  static Cart create(LocalTime now);

  double cartQuantity() const;
  bool isCartEmpty() const { return lines.empty(); }
  // The line with that key, or null.
  CartLine* findLine(CartKey lineKey);
  const CartLine* findLine(CartKey lineKey) const;

  Json toJson() const;
  void appendJson(std::string& out) const;
  // Strict; `now` stands in for a missing or malformed "createdAt".
  static Cart read(const NjView& v, LocalTime now);
  static Cart read(const SjView& v, LocalTime now);
  static Cart fromJson(const Json& j, LocalTime now) { return read(NjView(&j), now); }
};

struct CashMove {
  int64_t amount = 0;  // above 0 paid in, below 0 paid out
  std::string reason;
  LocalTime time{};

  Json toJson() const;
  void appendJson(std::string& out) const;
  static CashMove read(const NjView& v);
  static CashMove read(const SjView& v);
  bool operator==(const CashMove&) const = default;
};

struct Shift {
  std::string id;
  LocalTime openedAt{};
  int64_t openingFloat = 0;
  std::string cashier;
  std::optional<LocalTime> closedAt;  // none: still open
  std::optional<int64_t> counted;
  std::vector<CashMove> moves;

  static Shift create(std::string cashier, LocalTime openedAt, int64_t openingFloat);
  bool isOpen() const { return !closedAt.has_value(); }

  Json toJson() const;
  void appendJson(std::string& out) const;
  static Shift read(const NjView& v);
  static Shift read(const SjView& v);
  static Shift fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const Shift&) const = default;
};

struct StockMove {
  std::string productId;
  std::string productName;
  double delta = 0;
  MoveReason reason = MoveReason::adjust;
  LocalTime time{};
  std::string ref;
  std::string note;
  int64_t unitCost = 0;

  Json toJson() const;
  void appendJson(std::string& out) const;
  static StockMove read(const NjView& v);
  static StockMove read(const SjView& v);
  // The same into a move as default-constructed.
  static void readInto(const SjView& v, StockMove& into);
  static StockMove fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const StockMove&) const = default;
};

struct LedgerEntry {
  std::string id;
  std::string party;  // "customer" or "supplier"
  std::string partyId;
  std::string partyName;
  int64_t amount = 0;
  PayMethod method = PayMethod::cash;
  LocalTime time{};
  std::string note;

  Json toJson() const;
  void appendJson(std::string& out) const;
  static LedgerEntry read(const NjView& v);
  static LedgerEntry read(const SjView& v);
  static LedgerEntry fromJson(const Json& j) { return read(NjView(&j)); }
  bool operator==(const LedgerEntry&) const = default;
};

// ---- ShopData ----------------------------------------------------------------------------

// Records by id in insertion order. Records are held by shared pointer so that the current cart
// can refer to the catalogue's own product and the stored customer; `put` on an existing id assigns
// into that same object, so holders see the change and nothing dangles.
template <class T> class RecordMap {
 public:
  using Ptr = std::shared_ptr<T>;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  bool contains(const std::string& id) const { return index_.count(id) != 0; }
  // The stored record, or null.
  Ptr find(const std::string& id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : items_[it->second];
  }
  // Inserts at the end, or assigns into the stored record of the same id (keeping its place).
  T& put(const T& record) {
    auto it = index_.find(record.id);
    if (it != index_.end()) {
      *items_[it->second] = record;
      return *items_[it->second];
    }
    index_.emplace(record.id, items_.size());
    items_.push_back(std::make_shared<T>(record));
    return *items_.back();
  }
  bool erase(const std::string& id) {
    auto it = index_.find(id);
    if (it == index_.end()) return false;
    size_t pos = it->second;
    index_.erase(it);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
    for (size_t i = pos; i < items_.size(); ++i) index_[items_[i]->id] = i;
    return true;
  }
  void clear() {
    items_.clear();
    index_.clear();
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const Ptr& at(size_t i) const { return items_[i]; }

 private:
  std::vector<Ptr> items_;
  std::unordered_map<std::string, size_t> index_;
};

// Document kind ("sale", "refund", ...) to the last number used, in insertion order.
using Counters = nlohmann::ordered_map<std::string, int64_t>;

// Room for an index that an operation derives from the records and keeps between its calls (the
// product search keeps the catalogue's texts lower-cased). The index checks itself against the
// records on every use. It is never copied with the data: a copy builds an index of its own.
class DerivedIndexSlot {
 public:
  DerivedIndexSlot() = default;
  DerivedIndexSlot(const DerivedIndexSlot&) {}
  DerivedIndexSlot& operator=(const DerivedIndexSlot&) {
    index.reset();
    return *this;
  }
  DerivedIndexSlot(DerivedIndexSlot&&) noexcept = default;
  DerivedIndexSlot& operator=(DerivedIndexSlot&&) noexcept = default;

  std::shared_ptr<void> index;
};

struct ShopData {
  Settings settings;
  RecordMap<Product> products;
  RecordMap<Customer> customers;
  RecordMap<Supplier> suppliers;
  std::vector<Sale> sales;         // of the days loaded so far, ordered by time
  std::vector<StockMove> moves;    // of the months loaded so far
  std::vector<LedgerEntry> entries;  // of the years loaded so far
  std::vector<Shift> shifts;       // oldest first
  std::vector<Cart> held;
  Counters counters{{"sale", 0}, {"refund", 0}};
  // The product search's index of this catalogue (ops/product_search.cpp).
  mutable DerivedIndexSlot productSearch;
};

// The counters' JSON object, keys in the map's order.
Json countersToJson(const Counters& counters);

}  // namespace varnel
