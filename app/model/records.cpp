/*
 * Converts the shop's records to and from JSON, and adds up the figures of sales and carts.
 * Writing goes through each record's appendJson, which puts its fields into the caller's string by
 * way of a local ObjectWriter; nested records append to that same string, and toJson parses the
 * finished text back into a Json value. Reading goes through one template per record, instantiated
 * for both view types, which picks the fields by position from a key array. Sales, products and
 * stock moves replace many odd values with a fallback, while currencies, discounts and carts can
 * throw ReadError on a field of the wrong type. A key must be spelled the same in a record's
 * writer and in its reader.
 */
#include "model/records.h"

#include <atomic>
#include "model/money_math.h"

#include "model/json_fast.h"
#include "model/record_id.h"
#include "model/rounding.h"

namespace varnel {

// ---- Enumerations ------------------------------------------------------------------------

std::string_view enumName(TaxMode v) { return v == TaxMode::inclusive ? "inclusive" : "exclusive"; }

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. The return
// after it serves values outside the enumerators.
std::string_view enumName(PayMethod v) {
  switch (v) {
    case PayMethod::cash: return "cash";
    case PayMethod::card: return "card";
    case PayMethod::mobile: return "mobile";
    case PayMethod::credit: return "credit";
    case PayMethod::other: return "other";
  }
  return "other";
}

std::string_view enumName(SaleKind v) { return v == SaleKind::refund ? "refund" : "sale"; }

// A value outside the enumerators is written as "adjust", the same reason readStockMoveInto falls
// back to for a name it does not know.
std::string_view enumName(MoveReason v) {
  switch (v) {
    case MoveReason::sale: return "sale";
    case MoveReason::refund: return "refund";
    case MoveReason::receive: return "receive";
    case MoveReason::adjust: return "adjust";
    case MoveReason::count: return "count";
  }
  return "adjust";
}

std::string enumDisplay(PayMethod v) { return "PayMethod." + std::string(enumName(v)); }
std::string enumDisplay(MoveReason v) { return "MoveReason." + std::string(enumName(v)); }

// Searches with enumName itself, so the names are spelled in one place for both directions. A
// method missing from kAllPayMethods would still be written but not recognised on reading. The
// match is exact, so "Cash" finds nothing.
std::optional<PayMethod> payMethodFromName(std::string_view name) {
  for (PayMethod m : kAllPayMethods)
    if (enumName(m) == name) return m;
  return std::nullopt;
}

// Works like payMethodFromName: a new reason needs its name in enumName and its place in
// kAllMoveReasons, or it will not survive a write and a read.
std::optional<MoveReason> moveReasonFromName(std::string_view name) {
  for (MoveReason r : kAllMoveReasons)
    if (enumName(r) == name) return r;
  return std::nullopt;
}

namespace {

// ---- Writing -----------------------------------------------------------------------------

// Appends one JSON object field by field; the call order is the key order.
class ObjectWriter {
 public:
  // The constructor opens the object and the destructor closes it, so the text is complete only
  // once the writer has gone out of scope. In the appendJson methods the writer is a local, and
  // the closing brace is there when they return.
  explicit ObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
  ~ObjectWriter() { out_.push_back('}'); }
  void text(std::string_view k, std::string_view v) { key(k); appendJsonString(out_, v); }
  void integer(std::string_view k, int64_t v) { key(k); appendJsonInt(out_, v); }
  void real(std::string_view k, double v) { key(k); appendJsonDouble(out_, v); }
  void flag(std::string_view k, bool v) { key(k); out_.append(v ? "true" : "false"); }
  // The quotes are added by hand and the time between them is not escaped, so appendIsoTime must
  // give only characters that JSON allows as they are.
  void time(std::string_view k, LocalTime t) {
    key(k);
    out_.push_back('"');
    appendIsoTime(out_, t);
    out_.push_back('"');
  }
  void null(std::string_view k) { key(k); out_.append("null"); }
  // An unset optional still writes its key, with null as the value, so the object has the same
  // keys in every case.
  void optText(std::string_view k, const std::optional<std::string>& v) { v ? text(k, *v) : null(k); }
  void optReal(std::string_view k, const std::optional<double>& v) { v ? real(k, *v) : null(k); }
  template <class R> void record(std::string_view k, const R& r) { key(k); r.appendJson(out_); }
  // Commas go only before the second and later items, so an empty list becomes [] and no comma is
  // left at the end.
  template <class R> void list(std::string_view k, const std::vector<R>& items) {
    key(k);
    out_.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_.push_back(',');
      items[i].appendJson(out_);
    }
    out_.push_back(']');
  }
  std::string& out() { return out_; }

 private:
  // Keys are the records' own ASCII names: nothing to escape.
  void key(std::string_view k) {
    // The first key skips the comma by starting one character into the array. Writing a=1 and then
    // b=2 thus gives {"a":1 and then ,"b":2 with no separator to remove afterwards.
    char open[2] = {',', '"'};
    out_.append(first_ ? open + 1 : open, first_ ? 1 : 2);
    first_ = false;
    out_.append(k);
    out_.append("\":", 2);
  }
  // Held by reference, so the caller's string must outlive the writer, and nested records extend
  // the same text between two of the writer's calls.
  std::string& out_;
  bool first_ = true;
};

// Parsing the written text keeps appendJson the only definition of a record's JSON form. The price
// is a full write and a full parse for each call, so code that only needs text should call
// appendJson directly.
template <class R> Json toJsonViaText(const R& r) {
  std::string text;
  r.appendJson(text);
  return Json::parse(text);
}

// ---- Reading helpers ---------------------------------------------------------------------

template <class V> LocalTime readTime(const V& v) {
  // Text that does not parse as a time gives epochLocal(), as null does, so a caller cannot tell a
  // bad time from a missing one by the result. Values that are not strings are first turned into
  // text by readJsonString.
  if (v.isString()) {
    if (auto t = parseTimeOrNull(v.str())) return *t;
    return epochLocal();
  }
  if (v.isNull()) return epochLocal();
  return parseTimeOrNull(readJsonString(v)).value_or(epochLocal());
}

// Null clears the optional, while an empty text leaves it set and empty. A string already held is
// passed on for refilling instead of being replaced by a new one.
template <class V> void readOptionalTextInto(const V& v, std::optional<std::string>& out) {
  if (v.isNull()) {
    out.reset();
    return;
  }
  if (!out) out.emplace();
  readJsonStringInto(v, *out);
}

template <class V> std::optional<double> readOptionalDouble(const V& v) {
  if (v.isNull()) return std::nullopt;
  return readJsonDouble(v);
}

// Only a real boolean false gives false. Null, the number 0 and the text "false" all give true.
template <class V> bool readFlagDefaultTrue(const V& v) { return !(v.isBool() && !v.boolean()); }

// A record without an id gets a fresh one here, so reading the same source twice gives two
// different ids. Products, customers and suppliers are read this way; sales, shifts and ledger
// entries keep an empty id as it is.
template <class V> std::string readIdOrNew(const V& v) {
  std::string id = readJsonString(v);
  return id.empty() ? newRecordId() : id;
}

// Everything but the text "inclusive" counts as exclusive, including null and unknown names.
template <class V> TaxMode readTaxMode(const V& v) {
  return jsonStringIs(v, "inclusive") ? TaxMode::inclusive : TaxMode::exclusive;
}

// Returns nothing for an unknown name or a value that is not text, because the callers differ in
// their fallback: payments take other, ledger entries take cash.
template <class V> std::optional<PayMethod> readPayMethod(const V& v) {
  if (!v.isString()) return std::nullopt;
  return payMethodFromName(v.str());
}

// Builds messages such as: held sale: field "id" has the wrong type. Being noreturn, it lets
// callers go on after the check as if the type were proven.
[[noreturn]] void strictFail(std::string_view record, std::string_view key) {
  throw ReadError(std::string(record) + ": field \"" + std::string(key) + "\" has the wrong type");
}

// ---- Template readers --------------------------------------------------------------------

template <class V> Currency readCurrency(const V& v) {
  // f[i] holds the value of keys[i], here and in the other readers. Inserting or reordering a key
  // means renumbering the uses of f below it, and the compiler will not notice a mismatch between
  // fields of the same type.
  static constexpr std::array<std::string_view, 4> keys{"code", "symbol", "decimals", "symbolAfter"};
  auto f = objectFields(v, keys);
  Currency c;
  // A null field keeps the value that a default Currency has; only a value of another type is an
  // error.
  if (!f[0].isNull()) {
    if (!f[0].isString()) strictFail("currency", keys[0]);
    c.code = std::string(f[0].str());
  }
  if (!f[1].isNull()) {
    if (!f[1].isString()) strictFail("currency", keys[1]);
    c.symbol = std::string(f[1].str());
  }
  if (!f[2].isNull()) {
    if (!f[2].isNumber()) strictFail("currency", keys[2]);
    // Integers that fit int64_t are taken exactly. Fractions and unsigned values too large for
    // int64_t go through double instead, since i64() could not hold them.
    int64_t d = (f[2].isInteger() && !f[2].isBigUnsigned()) ? f[2].i64() : truncateToInt64(f[2].dbl());
    // The range is forced to 0..3 while the value is still 64 bits wide, so the cast to int cannot
    // change it: 7 becomes 3 and -1 becomes 0.
    c.decimals = static_cast<int>(d < 0 ? 0 : d > 3 ? 3 : d);
  }
  if (!f[3].isNull()) {
    if (!f[3].isBool()) strictFail("currency", keys[3]);
    c.symbolAfter = f[3].boolean();
  }
  return c;
}

template <class V> Settings readSettings(const V& v) {
  static constexpr std::array<std::string_view, 13> keys{
      "storeName",     "address",        "phone",       "taxId",     "currency",
      "taxMode",       "defaultTaxRate", "receiptFooter", "receiptWidthMm",
      "lowStockDefault", "cashierName",  "setupDone",   "language"};
  auto f = objectFields(v, keys);
  Settings s;
  readJsonStringInto(f[0], s.storeName);
  if (s.storeName.empty()) s.storeName = std::string(kDefaultStoreName);
  readJsonStringInto(f[1], s.address);
  readJsonStringInto(f[2], s.phone);
  readJsonStringInto(f[3], s.taxId);
  // A currency that is not an object leaves the default in place, but an object with a wrongly
  // typed field makes readCurrency throw, and with it the reading of the whole settings.
  if (f[4].isObject()) s.currency = readCurrency(f[4]);
  s.taxMode = readTaxMode(f[5]);
  s.defaultTaxRate = readJsonDouble(f[6]);
  // The footer and the low stock limit are read only when present, so that otherwise the defaults
  // in Settings stand instead of the empty or zero value a reader might give.
  if (f[7].present()) readJsonStringInto(f[7], s.receiptFooter);
  // Only two widths can come out: 58 stays 58, and any other number, such as 57 or 0, becomes 80.
  s.receiptWidthMm = readJsonInt(f[8]) == 58 ? 58 : 80;
  if (f[9].present()) s.lowStockDefault = readJsonDouble(f[9]);
  readJsonStringInto(f[10], s.cashierName);
  // The opposite default of readFlagDefaultTrue: only a real boolean true counts, so in doubt the
  // setup is taken as not done.
  s.setupDone = f[11].isBool() && f[11].boolean();
  readJsonStringInto(f[12], s.language);
  return s;
}

template <class V> Product readProduct(const V& v) {
  static constexpr std::array<std::string_view, 13> keys{
      "id", "name", "sku", "barcode", "category", "unit", "price",
      "cost", "taxRate", "trackStock", "stock", "lowStockAt", "active"};
  auto f = objectFields(v, keys);
  Product p;
  p.id = readIdOrNew(f[0]);
  readJsonStringInto(f[1], p.name);
  readJsonStringInto(f[2], p.sku);
  readJsonStringInto(f[3], p.barcode);
  readJsonStringInto(f[4], p.category);
  readJsonStringInto(f[5], p.unit);
  // An empty unit becomes "pc", the same fallback sale lines use.
  if (p.unit.empty()) p.unit = "pc";
  p.price = readJsonInt(f[6]);
  p.cost = readJsonInt(f[7]);
  // Null stays unset, which is not the same as a rate of 0; the writer keeps the two apart by
  // writing null for an unset rate.
  p.taxRate = readOptionalDouble(f[8]);
  p.trackStock = readFlagDefaultTrue(f[9]);
  p.stock = readJsonDouble(f[10]);
  p.lowStockAt = readOptionalDouble(f[11]);
  p.active = readFlagDefaultTrue(f[12]);
  return p;
}

template <class V> Customer readCustomer(const V& v) {
  static constexpr std::array<std::string_view, 6> keys{"id", "name", "phone", "email", "note", "balance"};
  auto f = objectFields(v, keys);
  Customer c;
  c.id = readIdOrNew(f[0]);
  readJsonStringInto(f[1], c.name);
  readJsonStringInto(f[2], c.phone);
  readJsonStringInto(f[3], c.email);
  readJsonStringInto(f[4], c.note);
  c.balance = readJsonInt(f[5]);
  return c;
}

template <class V> Supplier readSupplier(const V& v) {
  // Suppliers have no note, so the balance sits at index 4 here and at 5 for customers.
  static constexpr std::array<std::string_view, 5> keys{"id", "name", "phone", "email", "balance"};
  auto f = objectFields(v, keys);
  Supplier s;
  s.id = readIdOrNew(f[0]);
  readJsonStringInto(f[1], s.name);
  readJsonStringInto(f[2], s.phone);
  readJsonStringInto(f[3], s.email);
  s.balance = readJsonInt(f[4]);
  return s;
}

// Readers that fill a default record in place, so that records read into a list are made where
// they stay instead of being moved there.
template <class V> void readSaleLineInto(const V& v, SaleLine& l) {
  static constexpr std::array<std::string_view, 12> keys{
      "productId", "name", "sku", "unit", "qty", "unitPrice",
      "unitCost", "taxRate", "gross", "discount", "tax", "total"};
  auto f = objectFields(v, keys);
  readJsonStringInto(f[0], l.productId);
  readJsonStringInto(f[1], l.name);
  readJsonStringInto(f[2], l.sku);
  readJsonStringInto(f[3], l.unit);
  if (l.unit.empty()) l.unit = "pc";
  l.qty = readJsonDouble(f[4]);
  l.unitPrice = readJsonInt(f[5]);
  l.unitCost = readJsonInt(f[6]);
  l.taxRate = readJsonDouble(f[7]);
  // The amounts are taken as stored and not worked out again from quantity, price and rate, so an
  // old sale keeps the figures it was made with.
  l.gross = readJsonInt(f[8]);
  l.discount = readJsonInt(f[9]);
  l.tax = readJsonInt(f[10]);
  l.total = readJsonInt(f[11]);
}

template <class V> SaleLine readSaleLine(const V& v) {
  SaleLine l;
  readSaleLineInto(v, l);
  return l;
}

template <class V> Payment readPayment(const V& v) {
  static constexpr std::array<std::string_view, 2> keys{"method", "amount"};
  auto f = objectFields(v, keys);
  Payment p;
  p.method = readPayMethod(f[0]).value_or(PayMethod::other);
  p.amount = readJsonInt(f[1]);
  return p;
}

// Expects a freshly made Sale. Lines and payments are appended and never cleared here, so a record
// used twice would keep the lines of the first reading.
template <class V> void readSaleInto(const V& v, Sale& s) {
  static constexpr std::array<std::string_view, 13> keys{
      "id", "number", "kind", "time", "lines", "payments", "change",
      "customerId", "customerName", "cashier", "refundOf", "note", "taxMode"};
  auto f = objectFields(v, keys);
  readJsonStringInto(f[0], s.id);
  readJsonStringInto(f[1], s.number);
  s.kind = jsonStringIs(f[2], "refund") ? SaleKind::refund : SaleKind::sale;
  s.time = readTime(f[3]);
  reserveForArray(s.lines, f[4], 1024);
  // The line is added first and filled through the reference emplace_back returns. That holds
  // because nothing else is added to s.lines until the line has been read.
  decodeMapList(f[4], [&](const V& e) { readSaleLineInto(e, s.lines.emplace_back()); });
  reserveForArray(s.payments, f[5], 1024);
  decodeMapList(f[5], [&](const V& e) { s.payments.push_back(readPayment(e)); });
  s.change = readJsonInt(f[6]);
  readOptionalTextInto(f[7], s.customerId);
  readJsonStringInto(f[8], s.customerName);
  readJsonStringInto(f[9], s.cashier);
  readOptionalTextInto(f[10], s.refundOf);
  readJsonStringInto(f[11], s.note);
  s.taxMode = readTaxMode(f[12]);
}

template <class V> Sale readSale(const V& v) {
  Sale s;
  readSaleInto(v, s);
  return s;
}

// Strict readers: every field must be of its type or null.
template <class V> Discount readDiscount(const V& v) {
  // No discount at all is a valid state, so null is accepted before the check for an object.
  if (v.isNull()) return Discount::none();
  if (!v.isObject()) strictFail("discount", "discount");
  static constexpr std::array<std::string_view, 2> keys{"percent", "amount"};
  auto f = objectFields(v, keys);
  double percent = 0;
  int64_t amount = 0;
  if (!f[0].isNull()) {
    if (!f[0].isNumber()) strictFail("discount", keys[0]);
    percent = f[0].dbl();
  }
  if (!f[1].isNull()) {
    if (!f[1].isNumber()) strictFail("discount", keys[1]);
    amount = (f[1].isInteger() && !f[1].isBigUnsigned()) ? f[1].i64() : truncateToInt64(f[1].dbl());
  }
  // A percentage wins over an amount: percent 10 with amount 500 gives 10 percent and drops the
  // 500. Zero and negative values count as no discount.
  if (percent > 0) return Discount::ofPercent(percent);
  if (amount > 0) return Discount::ofAmount(amount);
  return Discount::none();
}

template <class V> CartLine readCartLine(const V& v) {
  static constexpr std::array<std::string_view, 4> keys{"product", "qty", "unitPrice", "discount"};
  auto f = objectFields(v, keys);
  // The product must be an object, since the line's default price is taken from it further down.
  if (!f[0].isObject()) strictFail("cart line", keys[0]);
  CartLine l;
  // Each line gets a product object of its own, even where two lines of a cart hold the same
  // product.
  l.product = std::make_shared<Product>(readProduct(f[0]));
  l.qty = 1;
  if (!f[1].isNull()) {
    if (!f[1].isNumber()) strictFail("cart line", keys[1]);
    l.qty = f[1].dbl();
  }
  // Set before the stored price is looked at, so a null unitPrice falls back to the product's
  // price: with a product at 450 the line is priced 450. A stored price, 0 included, replaces it.
  l.unitPrice = l.product->price;
  if (!f[2].isNull()) {
    if (!f[2].isNumber()) strictFail("cart line", keys[2]);
    l.unitPrice = (f[2].isInteger() && !f[2].isBigUnsigned()) ? f[2].i64() : truncateToInt64(f[2].dbl());
  }
  l.discount = readDiscount(f[3]);
  return l;
}

// The caller passes the time in, and it becomes createdAt when the stored time is null or is text
// that does not parse. A createdAt that is not text throws.
template <class V> Cart readCart(const V& v, LocalTime now) {
  if (!v.isObject()) throw ReadError("held sale is not an object");
  static constexpr std::array<std::string_view, 6> keys{"id", "createdAt", "lines", "discount", "customer", "note"};
  auto f = objectFields(v, keys);
  Cart c;
  // Only null brings a new id; an empty text is kept as the id, unlike in readIdOrNew.
  if (f[0].isNull()) {
    c.id = newRecordId();
  } else {
    if (!f[0].isString()) strictFail("held sale", keys[0]);
    c.id = std::string(f[0].str());
  }
  c.createdAt = now;
  if (!f[1].isNull()) {
    if (!f[1].isString()) strictFail("held sale", keys[1]);
    if (auto t = parseTimeOrNull(f[1].str())) c.createdAt = *t;
  }
  if (!f[2].isNull()) {
    if (!f[2].isArray()) strictFail("held sale", keys[2]);
    f[2].forEachElement([&](const V& e) {
      // One element that is not an object refuses the whole cart, so a held sale is not brought
      // back with a line silently gone.
      if (!e.isObject()) strictFail("held sale", keys[2]);
      c.lines.push_back(readCartLine(e));
    });
  }
  c.discount = readDiscount(f[3]);
  // The customer is the lenient field of a cart: anything but an object leaves the cart without
  // one instead of throwing.
  if (f[4].isObject()) c.customer = std::make_shared<Customer>(readCustomer(f[4]));
  if (!f[5].isNull()) {
    if (!f[5].isString()) strictFail("held sale", keys[5]);
    c.note = std::string(f[5].str());
  }
  return c;
}

template <class V> CashMove readCashMove(const V& v) {
  static constexpr std::array<std::string_view, 3> keys{"amount", "reason", "time"};
  auto f = objectFields(v, keys);
  CashMove m;
  m.amount = readJsonInt(f[0]);
  readJsonStringInto(f[1], m.reason);
  m.time = readTime(f[2]);
  return m;
}

template <class V> Shift readShift(const V& v) {
  static constexpr std::array<std::string_view, 7> keys{"id", "openedAt", "openingFloat", "cashier",
                                                         "closedAt", "counted", "moves"};
  auto f = objectFields(v, keys);
  Shift s;
  readJsonStringInto(f[0], s.id);
  s.openedAt = readTime(f[1]);
  s.openingFloat = readJsonInt(f[2]);
  readJsonStringInto(f[3], s.cashier);
  // Text that does not parse leaves closedAt unset, where readTime would have given epochLocal()
  // and made the shift look closed.
  if (!f[4].isNull()) s.closedAt = parseTimeOrNull(readJsonString(f[4]));
  // Null leaves the count unset, so a shift that was not counted differs from one counted at 0.
  if (!f[5].isNull()) s.counted = readJsonInt(f[5]);
  decodeMapList(f[6], [&](const V& e) { s.moves.push_back(readCashMove(e)); });
  return s;
}

template <class V> void readStockMoveInto(const V& v, StockMove& m) {
  static constexpr std::array<std::string_view, 8> keys{"productId", "productName", "delta", "reason",
                                                         "time", "ref", "note", "unitCost"};
  auto f = objectFields(v, keys);
  readJsonStringInto(f[0], m.productId);
  readJsonStringInto(f[1], m.productName);
  m.delta = readJsonDouble(f[2]);
  // Text with an unknown name and values that are not text both become adjust, so the move itself
  // is kept.
  m.reason = f[3].isString() ? moveReasonFromName(f[3].str()).value_or(MoveReason::adjust)
                             : MoveReason::adjust;
  m.time = readTime(f[4]);
  readJsonStringInto(f[5], m.ref);
  readJsonStringInto(f[6], m.note);
  m.unitCost = readJsonInt(f[7]);
}

template <class V> StockMove readStockMove(const V& v) {
  StockMove m;
  readStockMoveInto(v, m);
  return m;
}

template <class V> LedgerEntry readLedgerEntry(const V& v) {
  static constexpr std::array<std::string_view, 8> keys{"id", "party", "partyId", "partyName",
                                                         "amount", "method", "time", "note"};
  auto f = objectFields(v, keys);
  LedgerEntry e;
  readJsonStringInto(f[0], e.id);
  readJsonStringInto(f[1], e.party);
  readJsonStringInto(f[2], e.partyId);
  readJsonStringInto(f[3], e.partyName);
  e.amount = readJsonInt(f[4]);
  // Falls back to cash, while readPayment falls back to other for the same input.
  e.method = readPayMethod(f[5]).value_or(PayMethod::cash);
  e.time = readTime(f[6]);
  readJsonStringInto(f[7], e.note);
  return e;
}

}  // namespace

// ---- Currency and settings ---------------------------------------------------------------

void Currency::appendJson(std::string& out) const {
  // The order of these calls is the key order in the text. A key renamed here must be renamed in
  // readCurrency too, or the reader no longer finds the value; the same holds for the other
  // records.
  ObjectWriter w(out);
  w.text("code", code);
  w.text("symbol", symbol);
  w.integer("decimals", decimals);
  w.flag("symbolAfter", symbolAfter);
}
Json Currency::toJson() const { return toJsonViaText(*this); }
// Both overloads run the same template, so a record is read by the same rules whichever parser
// made the view.
Currency Currency::read(const NjView& v) { return readCurrency(v); }
Currency Currency::read(const SjView& v) { return readCurrency(v); }

void Settings::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("storeName", storeName);
  w.text("address", address);
  w.text("phone", phone);
  w.text("taxId", taxId);
  w.record("currency", currency);
  w.text("taxMode", enumName(taxMode));
  w.real("defaultTaxRate", defaultTaxRate);
  w.text("receiptFooter", receiptFooter);
  w.integer("receiptWidthMm", receiptWidthMm);
  w.real("lowStockDefault", lowStockDefault);
  w.text("cashierName", cashierName);
  w.flag("setupDone", setupDone);
  w.text("language", language);
}
Json Settings::toJson() const { return toJsonViaText(*this); }
Settings Settings::read(const NjView& v) { return readSettings(v); }
Settings Settings::read(const SjView& v) { return readSettings(v); }

// ---- Catalogue and parties ---------------------------------------------------------------

Product::Product(std::string n, int64_t p) : id(newRecordId()), name(std::move(n)), price(p) {}

void Product::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.text("name", name);
  w.text("sku", sku);
  w.text("barcode", barcode);
  w.text("category", category);
  w.text("unit", unit);
  w.integer("price", price);
  w.integer("cost", cost);
  w.optReal("taxRate", taxRate);
  w.flag("trackStock", trackStock);
  w.real("stock", stock);
  w.optReal("lowStockAt", lowStockAt);
  w.flag("active", active);
}
Json Product::toJson() const { return toJsonViaText(*this); }
Product Product::read(const NjView& v) { return readProduct(v); }
Product Product::read(const SjView& v) { return readProduct(v); }

// Copies by way of JSON, so the copy carries only what appendJson writes. A field added to Product
// must be added to the writer and the reader, or it is lost here.
Product copyProduct(const Product& p) {
  Json j = p.toJson();
  return Product::fromJson(j);
}

Customer::Customer(std::string n) : id(newRecordId()), name(std::move(n)) {}

void Customer::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.text("name", name);
  w.text("phone", phone);
  w.text("email", email);
  w.text("note", note);
  w.integer("balance", balance);
}
Json Customer::toJson() const { return toJsonViaText(*this); }
Customer Customer::read(const NjView& v) { return readCustomer(v); }
Customer Customer::read(const SjView& v) { return readCustomer(v); }

Supplier::Supplier(std::string n) : id(newRecordId()), name(std::move(n)) {}

void Supplier::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.text("name", name);
  w.text("phone", phone);
  w.text("email", email);
  w.integer("balance", balance);
}
Json Supplier::toJson() const { return toJsonViaText(*this); }
Supplier Supplier::read(const NjView& v) { return readSupplier(v); }
Supplier Supplier::read(const SjView& v) { return readSupplier(v); }

// ---- Sales -------------------------------------------------------------------------------

void SaleLine::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("productId", productId);
  w.text("name", name);
  w.text("sku", sku);
  w.text("unit", unit);
  w.real("qty", qty);
  w.integer("unitPrice", unitPrice);
  w.integer("unitCost", unitCost);
  w.real("taxRate", taxRate);
  w.integer("gross", gross);
  w.integer("discount", discount);
  w.integer("tax", tax);
  w.integer("total", total);
}
Json SaleLine::toJson() const { return toJsonViaText(*this); }
SaleLine SaleLine::read(const NjView& v) { return readSaleLine(v); }
SaleLine SaleLine::read(const SjView& v) { return readSaleLine(v); }

void Payment::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("method", enumName(method));
  w.integer("amount", amount);
}
Json Payment::toJson() const { return toJsonViaText(*this); }
Payment Payment::read(const NjView& v) { return readPayment(v); }
Payment Payment::read(const SjView& v) { return readPayment(v); }

// Only this function gives a sale an id. A plain Sale has none made for it, which lets
// readSaleInto fill the stored one without creating an id first.
Sale Sale::create() {
  Sale s;
  s.id = newRecordId();
  return s;
}

void Sale::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.text("number", number);
  w.text("kind", enumName(kind));
  w.time("time", time);
  w.list("lines", lines);
  w.list("payments", payments);
  w.integer("change", change);
  w.optText("customerId", customerId);
  w.text("customerName", customerName);
  w.text("cashier", cashier);
  w.optText("refundOf", refundOf);
  w.text("note", note);
  w.text("taxMode", enumName(taxMode));
}
Json Sale::toJson() const { return toJsonViaText(*this); }
Sale Sale::read(const NjView& v) { return readSale(v); }
Sale Sale::read(const SjView& v) { return readSale(v); }
// Lets a caller read straight into an element already in its list. The record passed in must be
// fresh, because the lines and payments are appended.
void Sale::readInto(const SjView& v, Sale& into) { readSaleInto(v, into); }

// The totals of a sale are not stored but summed from its lines on each call, so they follow any
// change to the lines. A sale without lines gives 0.
int64_t Sale::gross() const {
  int64_t sum = 0;
  for (const auto& l : lines) sum = addMoney(sum, l.gross);
  return sum;
}
int64_t Sale::discount() const {
  int64_t sum = 0;
  for (const auto& l : lines) sum = addMoney(sum, l.discount);
  return sum;
}
int64_t Sale::tax() const {
  int64_t sum = 0;
  for (const auto& l : lines) sum = addMoney(sum, l.tax);
  return sum;
}
int64_t Sale::total() const {
  int64_t sum = 0;
  for (const auto& l : lines) sum = addMoney(sum, l.total);
  return sum;
}
double Sale::quantity() const {
  double sum = 0;
  for (const auto& l : lines) sum += l.qty;
  return sum;
}
int64_t Sale::cost() const {
  int64_t sum = 0;
  // Each line is rounded to a whole amount before it is added. Two lines with cost 101 and
  // quantity 0.4 give 40.4 each, so 40 + 40 = 80, where rounding the sum of 80.8 would give 81.
  for (const auto& l : lines) sum = addMoney(sum, roundHalfAway(static_cast<double>(l.unitCost) * l.qty));
  return sum;
}

// ---- Carts -------------------------------------------------------------------------------

CartKey newCartKey() {
  // Atomic because carts are also read on the loading thread.
  static std::atomic<CartKey> last{0};
  // fetch_add returns the value before the addition, so the first key is 1 and a key of 0 is not
  // the first one given. Relaxed order is enough because the keys only need to differ; no other
  // data is handed between threads through this counter.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Returns a pointer into the lines vector, or nullptr when no line has the key. Adding or removing
// lines can leave the pointer dangling, so look the line up again after such a change.
CartLine* Cart::findLine(CartKey lineKey) {
  for (auto& line : lines)
    if (line.key == lineKey) return &line;
  return nullptr;
}
// Casting const away is sound here because the other overload only searches, and the result is
// handed out as const again.
const CartLine* Cart::findLine(CartKey lineKey) const { return const_cast<Cart*>(this)->findLine(lineKey); }

void Discount::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.real("percent", percent);
  w.integer("amount", amount);
}
Json Discount::toJson() const { return toJsonViaText(*this); }
Discount Discount::read(const NjView& v) { return readDiscount(v); }
Discount Discount::read(const SjView& v) { return readDiscount(v); }

void CartLine::appendJson(std::string& out) const {
  // The line's key is not written, so it cannot be used to find the line again after the cart has
  // been saved and read back.
  ObjectWriter w(out);
  if (product) {
    w.record("product", *product);
  } else {
    w.null("product");
  }
  w.real("qty", qty);
  w.integer("unitPrice", unitPrice);
  w.record("discount", discount);
}
Json CartLine::toJson() const { return toJsonViaText(*this); }
CartLine CartLine::read(const NjView& v) { return readCartLine(v); }
CartLine CartLine::read(const SjView& v) { return readCartLine(v); }

// Takes the time from the caller instead of asking the clock, as readCart does.
Cart Cart::create(LocalTime now) {
  Cart c;
  c.id = newRecordId();
  c.createdAt = now;
  return c;
}

double Cart::cartQuantity() const {
  double sum = 0;
  for (const auto& l : lines) sum += l.qty;
  return sum;
}

void Cart::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.time("createdAt", createdAt);
  w.list("lines", lines);
  w.record("discount", discount);
  // The pointer may be empty, for a cart without a customer; null is then written, which readCart
  // turns back into an empty pointer.
  if (customer) {
    w.record("customer", *customer);
  } else {
    w.null("customer");
  }
  w.text("note", note);
}
Json Cart::toJson() const { return toJsonViaText(*this); }
Cart Cart::read(const NjView& v, LocalTime now) { return readCart(v, now); }
Cart Cart::read(const SjView& v, LocalTime now) { return readCart(v, now); }

// ---- Shifts, stock moves, ledger ---------------------------------------------------------

void CashMove::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.integer("amount", amount);
  w.text("reason", reason);
  w.time("time", time);
}
Json CashMove::toJson() const { return toJsonViaText(*this); }
CashMove CashMove::read(const NjView& v) { return readCashMove(v); }
CashMove CashMove::read(const SjView& v) { return readCashMove(v); }

// Leaves closedAt and counted unset, and both are written as null until they are given values.
Shift Shift::create(std::string cashier, LocalTime openedAt, int64_t openingFloat) {
  Shift s;
  s.id = newRecordId();
  s.cashier = std::move(cashier);
  s.openedAt = openedAt;
  s.openingFloat = openingFloat;
  return s;
}

void Shift::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.time("openedAt", openedAt);
  w.integer("openingFloat", openingFloat);
  w.text("cashier", cashier);
  // Written out by hand because ObjectWriter has no helpers for an optional time or an optional
  // integer.
  if (closedAt) {
    w.time("closedAt", *closedAt);
  } else {
    w.null("closedAt");
  }
  if (counted) {
    w.integer("counted", *counted);
  } else {
    w.null("counted");
  }
  w.list("moves", moves);
}
Json Shift::toJson() const { return toJsonViaText(*this); }
Shift Shift::read(const NjView& v) { return readShift(v); }
Shift Shift::read(const SjView& v) { return readShift(v); }

void StockMove::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("productId", productId);
  w.text("productName", productName);
  w.real("delta", delta);
  w.text("reason", enumName(reason));
  w.time("time", time);
  w.text("ref", ref);
  w.text("note", note);
  w.integer("unitCost", unitCost);
}
Json StockMove::toJson() const { return toJsonViaText(*this); }
StockMove StockMove::read(const NjView& v) { return readStockMove(v); }
StockMove StockMove::read(const SjView& v) { return readStockMove(v); }
void StockMove::readInto(const SjView& v, StockMove& into) { readStockMoveInto(v, into); }

void LedgerEntry::appendJson(std::string& out) const {
  ObjectWriter w(out);
  w.text("id", id);
  w.text("party", party);
  w.text("partyId", partyId);
  w.text("partyName", partyName);
  w.integer("amount", amount);
  w.text("method", enumName(method));
  w.time("time", time);
  w.text("note", note);
}
Json LedgerEntry::toJson() const { return toJsonViaText(*this); }
LedgerEntry LedgerEntry::read(const NjView& v) { return readLedgerEntry(v); }
LedgerEntry LedgerEntry::read(const SjView& v) { return readLedgerEntry(v); }

Json countersToJson(const Counters& counters) {
  // Starting from an explicit object makes an empty set of counters come out as {} and not as
  // null.
  Json j = Json::object();
  for (const auto& [k, v] : counters) j[k] = v;
  return j;
}

}  // namespace varnel
