#include "ops/app_state.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "ops/cart_edit.h"
#include "ops/example_products.h"
#include "model/placeholders.h"
#include "ops/product_search.h"
#include "storage/backup.h"

namespace varnel {

AppState::AppState(AppServices services)
    : services_(std::move(services)),
      clock_(services_.clock ? services_.clock : Operations::Clock(nowLocal)),
      store_(DataFolder::createDataFolder(services_.appSupportFolder, services_.fileOps)),
      cart_(Cart::create(clock_())) {}

int AppState::addListener(Listener listener) {
  int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void AppState::removeListener(int id) { listeners_.erase(id); }

void AppState::notify() {
  // A listener may add or remove listeners while it runs: call the ones present at the start.
  std::vector<int> ids;
  ids.reserve(listeners_.size());
  for (const auto& [id, _] : listeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    try {
      it->second();
    } catch (const std::exception& e) {
      logDebug(std::string("Varnel error: a screen failed to refresh: ") + e.what());
    } catch (...) {
      logDebug("Varnel error: a screen failed to refresh");
    }
  }
}

Operations& AppState::operations() {
  if (!operations_) operations_ = std::make_unique<Operations>(data_, clock_);
  return *operations_;
}

void AppState::logDebug(const std::string& entry) const {
  if (services_.debugLog) services_.debugLog(entry);
}

SaveOutcome AppState::runSaves(std::initializer_list<std::function<void()>> savers) {
  if (savesBlocked_) return SaveOutcome{std::string(kSavesBlockedText), true};
  SaveOutcome outcome;
  for (const auto& save : savers) {
    try {
      save();
    } catch (const std::exception& e) {
      if (!outcome.error) outcome.error = e.what();
    }
  }
  return outcome;
}

// What an action may change in memory, kept before it runs. Operations only append sales, moves
// and entries, add records at the end of their maps and change records in place; an action that
// removes records keeps the map's members. Putting back assigns into the same objects, so that the
// cart and the screens that hold a record keep holding it.
struct AppState::Undo {
  template <class T> struct Records {
    size_t count = 0;
    std::optional<RecordMap<T>> members;
    std::vector<std::pair<std::shared_ptr<T>, T>> values;
    std::unordered_set<const T*> kept;

    // The record as it is now, put back whatever the action does to it.
    void keep(const std::shared_ptr<T>& record) {
      if (record && kept.insert(record.get()).second) values.emplace_back(record, *record);
    }
    // Which records there are and in what order, for an action that removes one.
    void keepMembers(const RecordMap<T>& map) { members = map; }
    void putBack(RecordMap<T>& map) {
      if (members) map = std::move(*members);
      else
        while (map.size() > count) map.erase(map.at(map.size() - 1)->id);
      for (auto& [record, value] : values) *record = std::move(value);
    }
  };
  Records<Product> products;
  Records<Customer> customers;
  Records<Supplier> suppliers;
  size_t sales, moves, entries;
  Counters counters;
  std::optional<std::vector<Shift>> shifts;
  std::optional<Settings> settings;
  std::optional<Cart> cart;

  explicit Undo(const ShopData& data)
      : sales(data.sales.size()), moves(data.moves.size()), entries(data.entries.size()), counters(data.counters) {
    products.count = data.products.size();
    customers.count = data.customers.size();
    suppliers.count = data.suppliers.size();
  }

  template <class T> static void cut(std::vector<T>& items, size_t size) {
    if (items.size() > size) items.erase(items.begin() + static_cast<std::ptrdiff_t>(size), items.end());
  }
  void putBack(ShopData& data, Cart& current) {
    products.putBack(data.products);
    customers.putBack(data.customers);
    suppliers.putBack(data.suppliers);
    cut(data.sales, sales);
    cut(data.moves, moves);
    cut(data.entries, entries);
    data.counters = std::move(counters);
    if (shifts) data.shifts = std::move(*shifts);
    if (settings) data.settings = std::move(*settings);
    if (cart) current = std::move(*cart);
  }
};

SaveOutcome AppState::saveAction(ActionIntent intent, Undo* undo) {
  if (savesBlocked_) return SaveOutcome{std::string(kSavesBlockedText), true};
  const bool carried = pending_.has_value();
  // What an earlier action still owes, should this one be taken back.
  std::optional<ActionIntent> earlier;
  if (carried) {
    if (undo) earlier.emplace(*pending_);
    ActionIntent merged = std::move(*pending_);
    merged.merge(std::move(intent));
    intent = std::move(merged);
  }
  // One document is replaced in one step by its own write; more need the record.
  const bool record = carried || intent.documents.size() > 1 ||
                      (intent.documents.size() == 1 && intent.documents[0].starts_with("sales-"));
  SaveOutcome outcome;
  auto fail = [&](const std::exception& e) {
    if (!outcome.error) outcome.error = e.what();
  };
  bool recorded = false;
  if (record) {
    try {
      store_.writeIntent(intent);
      recorded = true;
    } catch (const std::exception& e) {
      // Without its record the action's documents would not be all or nothing across a crash: none
      // is written, and the action fails whole: memory goes back to what it was before it, so that
      // what memory holds never differs from the folder by an action the folder may never get.
      if (!undo) {
        fail(e);
        pending_ = std::move(intent);
        return outcome;
      }
      const std::string oldLanguage = data_.settings.language;
      undo->putBack(data_, cart_);
      if (data_.settings.language != oldLanguage)
        translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
      takeBackRecord(earlier, intent);
      notify();
      throw;
    }
  }
  if (recorded) store_.folder().beginBatch();
  for (const auto& name : intent.documents) {
    try {
      store_.saveDocument(data_, name);
    } catch (const std::exception& e) {
      fail(e);
    }
  }
  if (recorded) {
    try {
      store_.folder().endBatch();
    } catch (const std::exception& e) {
      fail(e);
    }
  }
  if (outcome.error) {
    // What is owed goes to disk as a record if it can, so a restart before the next action still
    // writes it (a single document without a record failed whole).
    if (!recorded) {
      try {
        store_.writeIntent(intent);
      } catch (const std::exception&) {
      }
    }
    pending_ = std::move(intent);
    return outcome;
  }
  pending_.reset();
  if (recorded) {
    try {
      store_.clearIntent();
    } catch (const std::exception& e) {
      // Every document is written. The record left behind must not outlive a later change of the
      // same records, so the next action writes its own record over it.
      logDebug(std::string("Varnel error: the intent record could not be emptied: ") + e.what());
      pending_.emplace();
    }
  }
  return outcome;
}

void AppState::takeBackRecord(std::optional<ActionIntent>& earlier, const ActionIntent& failed) {
  // The failed write may have left the record of the action just put back in the file, torn or
  // whole (its bytes were written and only their flush failed): a start would then do the action
  // that the user was told had failed. The file is replaced whole by what earlier actions still
  // owe, or by an empty record.
  if (earlier && earlier->empty()) earlier.reset();  // only the mark of a record not emptied
  pending_ = std::move(earlier);
  try {
    store_.replaceIntent(pending_ ? &*pending_ : nullptr);
  } catch (const std::exception& e) {
    logDebug(std::string("Varnel error: the record of an action put back could not be replaced: ") + e.what());
    // When the write never reached the file (the disk refused it from the start) or left it torn,
    // a start does not do the action, and the next action writes its whole record over it. When
    // the file may hold the action, what a start would do is no longer what memory holds: nothing
    // more is saved over it in this run, and the banner tells the user.
    bool mayHold = true;
    try {
      mayHold = store_.intentRecordMayHold(failed);
    } catch (const std::exception&) {
    }
    if (mayHold) refuseSaves();
  }
}

void AppState::refuseSaves() {
  savesBlocked_ = true;
  loadError_ = std::string(kLoadErrorText);
}

void AppState::takePendingIntent() {
  pending_.reset();
  if (store_.pendingIntent()) pending_.emplace(*store_.pendingIntent());
  store_.clearPendingIntent();
}

void AppState::addProductRecords(ActionIntent& intent, const std::vector<std::string>& ids) const {
  // A set of the ids taken so far: an import names tens of thousands of products, and looking
  // each one up in the list built so far made applying it quadratic.
  std::unordered_set<std::string_view> taken;
  taken.reserve(intent.products.size() + ids.size());
  for (const auto& p : intent.products) taken.insert(p.id);
  intent.products.reserve(intent.products.size() + ids.size());
  for (const auto& id : ids) {
    if (!taken.insert(id).second) continue;
    if (auto p = data_.products.find(id)) intent.products.push_back(*p);
  }
}

std::string AppState::languageToLoad(const std::string& stored) const {
  if (!stored.empty()) return stored;
  return deviceLanguage();
}

std::string AppState::deviceLanguage() const {
  std::vector<std::string> locales;
  if (services_.preferredLocales) locales = services_.preferredLocales();
  return pickDeviceLanguage(locales);
}

// ---- Start-up, settings and language --------------------------------------------------------

void AppState::startLoad() { finishLoad(loadFolder()); }

AppState::FolderLoad AppState::loadFolder() {
  FolderLoad load;
  try {
    load.data = store_.loadAllData(clock_());
    // An action a crash interrupted is finished before anything reads the data.
    takePendingIntent();
  } catch (const std::exception& e) {
    load.error = e.what();
  } catch (...) {
    load.error = "unknown error";
  }
  return load;
}

void AppState::finishLoad(FolderLoad load) {
  if (load.data) {
    data_ = std::move(*load.data);
  } else {
    refuseSaves();
    data_ = ShopData{};
    logDebug(std::string("Varnel error: loading the saved data failed: ") + load.error);
  }
  operations_ = std::make_unique<Operations>(data_, clock_);
  translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  loaded_ = true;
  notify();
}

SaveOutcome AppState::saveSettingsChange(const Settings& settings) {
  return applySettings(settings, data_.settings.language != settings.language);
}

SaveOutcome AppState::setLanguage(const std::string& code) {
  Settings next = data_.settings;
  next.language = code;
  // Loaded even when the code is the stored one: following the device reads the device again.
  return applySettings(next, true);
}

SaveOutcome AppState::applySettings(const Settings& settings, bool loadLanguage) {
  Undo undo(data_);
  undo.settings = data_.settings;
  data_.settings = settings;
  // The notification comes after the language file has been read, so every screen is rebuilt in
  // the new language at once.
  if (loadLanguage) translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  notify();
  ActionIntent intent;
  intent.addDocument("settings.json");
  intent.settings = data_.settings;
  return saveAction(std::move(intent), &undo);
}

// ---- Cart -----------------------------------------------------------------------------------

void AppState::addToCart(const std::shared_ptr<Product>& product) {
  changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) { addProduct(cart, product); });
  notify();
}

bool AppState::addByCode(std::string_view code) {
  auto product = findProductByCode(data_, code);
  if (!product) return false;
  changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) { addProduct(cart, product); });
  notify();
  return true;
}

void AppState::clearCart() {
  cart_ = Cart::create(clock_());
  notify();
}

void AppState::setCartDiscount(const Discount& discount) {
  changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) { cart.discount = discount; });
  notify();
}

void AppState::setCartCustomer(std::shared_ptr<Customer> customer) {
  cart_.customer = std::move(customer);
  notify();
}

bool AppState::setLineQty(CartKey line, double qty) {
  if (!std::isfinite(qty)) return false;
  CartLine* found = cart_.findLine(line);
  if (!found) return false;
  if (qty > 0) {
    changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) { cart.findLine(line)->qty = qty; });
  } else {
    cart_.lines.erase(cart_.lines.begin() + (found - cart_.lines.data()));
  }
  notify();
  return true;
}

bool AppState::setLinePrice(CartKey line, int64_t unitPrice) {
  if (!cart_.findLine(line)) return false;
  changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) { cart.findLine(line)->unitPrice = unitPrice; });
  notify();
  return true;
}

bool AppState::setLineDiscount(CartKey line, const Discount& discount) {
  if (!cart_.findLine(line)) return false;
  changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) { cart.findLine(line)->discount = discount; });
  notify();
  return true;
}

bool AppState::setLine(CartKey line, double qty, int64_t unitPrice, const Discount& discount) {
  if (!(qty > 0)) return setLineQty(line, qty);  // removes the line, as a quantity of 0 does
  if (!std::isfinite(qty) || !cart_.findLine(line)) return false;
  changeCartWithinLimits(cart_, data_.settings, [&](Cart& cart) {
    CartLine* changed = cart.findLine(line);
    changed->qty = qty;
    changed->unitPrice = unitPrice;
    changed->discount = discount;
  });
  notify();
  return true;
}

bool AppState::removeLine(CartKey line) {
  CartLine* found = cart_.findLine(line);
  if (!found) return false;
  cart_.lines.erase(cart_.lines.begin() + (found - cart_.lines.data()));
  notify();
  return true;
}

SaveOutcome AppState::holdCart() {
  if (cart_.isCartEmpty()) return {};
  data_.held.push_back(std::move(cart_));
  cart_ = Cart::create(clock_());
  notify();
  return runSaves({[&] { store_.saveHeldSales(data_); }});
}

ActionResult<bool> AppState::resumeHeld(CartKey held) {
  auto it = std::find_if(data_.held.begin(), data_.held.end(), [&](const Cart& c) { return c.key == held; });
  if (it == data_.held.end()) return {false, {}};
  Cart chosen = std::move(*it);
  data_.held.erase(it);
  if (!cart_.isCartEmpty()) data_.held.push_back(std::move(cart_));
  cart_ = std::move(chosen);
  notify();
  return {true, runSaves({[&] { store_.saveHeldSales(data_); }})};
}

ActionResult<bool> AppState::deleteHeld(CartKey held) {
  auto it = std::find_if(data_.held.begin(), data_.held.end(), [&](const Cart& c) { return c.key == held; });
  if (it == data_.held.end()) return {false, {}};
  data_.held.erase(it);
  notify();
  return {true, runSaves({[&] { store_.saveHeldSales(data_); }})};
}

// ---- Sales and refunds ----------------------------------------------------------------------

ActionResult<Sale> AppState::checkout(const std::vector<Payment>& payments) {
  Undo undo(data_);
  undo.cart = cart_;
  for (const auto& line : cart_.lines)
    if (line.product) undo.products.keep(data_.products.find(line.product->id));
  if (cart_.customer) undo.customers.keep(data_.customers.find(cart_.customer->id));
  Sale sale = operations().completeSale(cart_, payments);
  cart_ = Cart::create(clock_());
  notify();
  SaveOutcome saved = persistSaleOrRefund(sale, sale.customerId.has_value(), &undo);
  return {std::move(sale), std::move(saved)};
}

SaveOutcome AppState::persistSaleOrRefund(const Sale& sale, bool customerAccount, Undo* undo) {
  ActionIntent intent;
  intent.addDocument(salesDocumentName(dayKey(sale.time)));
  intent.addDocument("counters.json");
  intent.addDocument("products.json");
  intent.addDocument(movesDocumentName(monthKey(sale.time)));
  if (customerAccount) intent.addDocument("customers.json");
  intent.sales.push_back(sale);
  std::vector<std::string> ids;
  for (const auto& line : sale.lines) ids.push_back(line.productId);
  addProductRecords(intent, ids);
  // The sale's moves are the last ones appended: its number and time mark them.
  auto first = data_.moves.end();
  while (first != data_.moves.begin() && std::prev(first)->ref == sale.number && std::prev(first)->time == sale.time)
    --first;
  intent.moves.assign(first, data_.moves.end());
  intent.counters = Counters(data_.counters);
  if (customerAccount && sale.customerId)
    if (auto c = data_.customers.find(*sale.customerId)) intent.customers.push_back(*c);
  return saveAction(std::move(intent), undo);
}

std::vector<double> AppState::refundedQtyFor(const Sale& sale) {
  return refundedQtyByLine(data_, sale, store_.refundsOfSaleOnDisk(sale.id, dayKey(sale.time)));
}

void AppState::loadSalesDay(const std::string& dayKey) { store_.loadSalesDay(data_, dayKey); }

void AppState::loadSalesInRange(LocalTime first, LocalTime last) { store_.loadSalesInRange(data_, first, last); }

ActionResult<Sale> AppState::performRefund(const Sale& sale, const std::map<int, double>& quantities,
                                           PayMethod method, bool restock) {
  // Refunds made on days not in memory must count before anything is paid out again: they are
  // read from those days, which stay on disk. `sale` may be a record of the sales list, which the
  // refund grows: work on a copy.
  const Sale original = sale;
  const std::vector<Sale> onDisk = store_.refundsOfSaleOnDisk(original.id, dayKey(original.time));
  Undo undo(data_);
  for (const auto& line : original.lines) undo.products.keep(data_.products.find(line.productId));
  if (original.customerId) undo.customers.keep(data_.customers.find(*original.customerId));
  Sale refund = operations().refundSale(original, quantities, method, restock, onDisk);
  notify();
  SaveOutcome saved = persistSaleOrRefund(refund, method == PayMethod::credit, &undo);
  return {std::move(refund), std::move(saved)};
}

// ---- Products and stock ---------------------------------------------------------------------

SaveOutcome AppState::saveProduct(const Product& product) {
  Undo undo(data_);
  undo.products.keep(data_.products.find(product.id));
  std::optional<StockMove> opening = operations().storeProduct(product);
  notify();
  ActionIntent intent;
  if (opening) {
    intent.addDocument(movesDocumentName(monthKey(opening->time)));
    intent.moves.push_back(*opening);
  }
  intent.addDocument("products.json");
  addProductRecords(intent, {product.id});
  return saveAction(std::move(intent), &undo);
}

SaveOutcome AppState::countStockAndSave(const std::shared_ptr<Product>& product, const std::string& reason,
                                        double counted) {
  const size_t movesBefore = data_.moves.size();
  Undo undo(data_);
  undo.products.keep(product);
  undo.products.keep(data_.products.find(product->id));
  LocalTime time = operations().countStock(*product, reason, counted);
  notify();
  ActionIntent intent;
  intent.addDocument("products.json");
  intent.addDocument(movesDocumentName(monthKey(time)));
  addProductRecords(intent, {product->id});
  intent.moves.assign(data_.moves.begin() + static_cast<std::ptrdiff_t>(std::min(movesBefore, data_.moves.size())),
                      data_.moves.end());
  return saveAction(std::move(intent), &undo);
}

ActionResult<int64_t> AppState::receiveStockAndSave(const std::vector<ReceiveLine>& lines, int64_t paid,
                                                    const std::string& reference,
                                                    const std::shared_ptr<Supplier>& supplier) {
  Supplier* target = nullptr;
  if (supplier) {
    auto live = data_.suppliers.find(supplier->id);
    target = live ? live.get() : supplier.get();
  }
  const size_t movesBefore = data_.moves.size(), entriesBefore = data_.entries.size();
  Undo undo(data_);
  for (const auto& line : lines) {
    undo.products.keep(line.product);
    if (line.product) undo.products.keep(data_.products.find(line.product->id));
  }
  if (supplier) {
    undo.suppliers.keep(supplier);
    undo.suppliers.keep(data_.suppliers.find(supplier->id));
  }
  StockReceipt receipt = operations().receiveStock(lines, paid, reference, target);
  notify();
  const LocalTime time = receipt.time;
  ActionIntent intent;
  intent.addDocument("products.json");
  intent.addDocument(movesDocumentName(monthKey(time)));
  std::vector<std::string> ids;
  for (const auto& line : lines)
    if (line.product) ids.push_back(line.product->id);
  addProductRecords(intent, ids);
  intent.moves.assign(data_.moves.begin() + static_cast<std::ptrdiff_t>(std::min(movesBefore, data_.moves.size())),
                      data_.moves.end());
  if (supplier) {
    intent.addDocument("suppliers.json");
    intent.addDocument(entriesDocumentName(yearOf(time)));
    if (auto live = data_.suppliers.find(supplier->id)) intent.suppliers.push_back(*live);
    intent.entries.assign(
        data_.entries.begin() + static_cast<std::ptrdiff_t>(std::min(entriesBefore, data_.entries.size())),
        data_.entries.end());
  }
  SaveOutcome saved = saveAction(std::move(intent), &undo);
  return {receipt.total, std::move(saved)};
}

SaveOutcome AppState::deleteProduct(const std::shared_ptr<Product>& product) {
  // Whether the product was ever sold is decided over every sale on record, not just those in
  // memory, so a product with history is hidden rather than removed. The days not in memory are
  // read one at a time and not kept.
  const std::string id = product->id;
  const bool used = store_.anySaleUsesProduct(data_, id);
  Undo undo(data_);
  undo.products.keepMembers(data_.products);
  undo.products.keep(data_.products.find(id));
  ActionIntent intent;
  intent.addDocument("products.json");
  if (used) {
    if (auto live = data_.products.find(id)) {
      live->active = false;
      intent.products.push_back(*live);
    }
  } else {
    data_.products.erase(id);
    intent.removedProducts.push_back(id);
  }
  notify();
  return saveAction(std::move(intent), &undo);
}

SaveOutcome AppState::addExampleProducts() {
  // Never fill a catalogue that could not be read: saving it would replace the stored one.
  if (savesBlocked_) throw OpError(std::string(kSavesBlockedText));
  auto products = buildExampleProducts(
      data_.settings.currency.decimals, [this](const std::string& text) { return translate(text); });
  for (const auto& product : products) {
    if (catalogueHasSku(data_, product.sku)) continue;
    SaveOutcome saved = saveProduct(product);
    if (!saved.ok()) return saved;
  }
  return {};
}

// ---- Customers and suppliers ------------------------------------------------------------------

SaveOutcome AppState::saveCustomer(const Customer& customer) {
  Undo undo(data_);
  undo.customers.keep(data_.customers.find(customer.id));
  data_.customers.put(customer);
  notify();
  ActionIntent intent;
  intent.addDocument("customers.json");
  if (auto live = data_.customers.find(customer.id)) intent.customers.push_back(*live);
  return saveAction(std::move(intent), &undo);
}

SaveOutcome AppState::saveSupplier(const Supplier& supplier) {
  Undo undo(data_);
  undo.suppliers.keep(data_.suppliers.find(supplier.id));
  data_.suppliers.put(supplier);
  notify();
  ActionIntent intent;
  intent.addDocument("suppliers.json");
  if (auto live = data_.suppliers.find(supplier.id)) intent.suppliers.push_back(*live);
  return saveAction(std::move(intent), &undo);
}

SaveOutcome AppState::deleteCustomer(const std::shared_ptr<Customer>& customer) {
  auto live = data_.customers.find(customer->id);
  const Customer& c = live ? *live : *customer;
  if (c.balance != 0) throw OpError("{name} still has a balance. Settle it first.", {{"name", c.name}});
  const std::string id = c.id;
  Undo undo(data_);
  undo.customers.keepMembers(data_.customers);
  data_.customers.erase(id);
  notify();
  ActionIntent intent;
  intent.addDocument("customers.json");
  intent.removedCustomers.push_back(id);
  return saveAction(std::move(intent), &undo);
}

SaveOutcome AppState::recordCustomerPaymentAndSave(const std::shared_ptr<Customer>& customer,
                                                   int64_t amount, PayMethod method) {
  auto live = data_.customers.find(customer->id);
  Undo undo(data_);
  undo.customers.keep(live ? live : customer);
  LedgerEntry entry = operations().recordCustomerPayment(live ? *live : *customer, amount, method);
  notify();
  ActionIntent intent;
  intent.addDocument("customers.json");
  intent.addDocument(entriesDocumentName(yearOf(entry.time)));
  if (live) intent.customers.push_back(*live);
  intent.entries.push_back(entry);
  return saveAction(std::move(intent), &undo);
}

SaveOutcome AppState::recordSupplierPaymentAndSave(const std::shared_ptr<Supplier>& supplier,
                                                   int64_t amount) {
  auto live = data_.suppliers.find(supplier->id);
  Undo undo(data_);
  undo.suppliers.keep(live ? live : supplier);
  LedgerEntry entry = operations().recordSupplierPayment(live ? *live : *supplier, amount);
  notify();
  ActionIntent intent;
  intent.addDocument("suppliers.json");
  intent.addDocument(entriesDocumentName(yearOf(entry.time)));
  if (live) intent.suppliers.push_back(*live);
  intent.entries.push_back(entry);
  return saveAction(std::move(intent), &undo);
}

// ---- Shifts ---------------------------------------------------------------------------------

namespace {

ActionIntent shiftsIntent(const ShopData& data) {
  ActionIntent intent;
  intent.addDocument("shifts.json");
  intent.shifts = data.shifts;
  return intent;
}

}  // namespace

SaveOutcome AppState::openShiftAndSave(int64_t openingFloat) {
  Undo undo(data_);
  undo.shifts = data_.shifts;
  operations().openShift(openingFloat);
  notify();
  return saveAction(shiftsIntent(data_), &undo);
}

SaveOutcome AppState::payInOutAndSave(int64_t amount, const std::string& reason) {
  Undo undo(data_);
  undo.shifts = data_.shifts;
  operations().recordCashMove(amount, reason);
  notify();
  return saveAction(shiftsIntent(data_), &undo);
}

ActionResult<ShiftSummary> AppState::closeShiftAndSave(int64_t counted) {
  Undo undo(data_);
  undo.shifts = data_.shifts;
  ShiftSummary summary = operations().closeShift(counted);
  notify();
  SaveOutcome saved = saveAction(shiftsIntent(data_), &undo);
  return {std::move(summary), std::move(saved)};
}

// ---- Restore support --------------------------------------------------------------------------

void AppState::reloadAfterRestore() {
  ShopData fresh;
  try {
    fresh = store_.loadAllData(clock_());
  } catch (...) {
    savesBlocked_ = true;
    throw;
  }
  data_ = std::move(fresh);
  // The restore replaced the documents an earlier failed save still owed: nothing is carried on.
  takePendingIntent();
  operations_ = std::make_unique<Operations>(data_, clock_);
  cart_ = Cart::create(clock_());
  translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  savesBlocked_ = false;
  notify();
}

// ---- Backup and restore -----------------------------------------------------------------------

void AppState::writeOwedSaves() {
  if (!pending_ || savesBlocked_) return;
  // The folder lacks some documents of an action whose saves failed: a backup of it would hold
  // part of that action. They are written first; when they still cannot be, no backup is made.
  SaveOutcome saved = saveAction(ActionIntent{});
  if (!saved.ok()) throw StorageError(*saved.error);
}

std::string AppState::buildBackupForApp() {
  writeOwedSaves();
  return buildBackup(store_, clock_);
}

void AppState::saveBackupForApp(const std::string& path) {
  writeOwedSaves();
  saveBackupFile(store_, path, clock_);
}

Counters AppState::countersGivenOut() const {
  Counters given = data_.counters;
  if (pending_)
    for (const auto& [key, value] : pending_->counters) given[key] = std::max(given[key], value);
  return given;
}

void AppState::restoreBackupAndReload(std::string_view text) {
  try {
    restoreBackup(store_, text, clock_, countersGivenOut());
  } catch (const CommitIncomplete&) {
    // The folder holds part of the backup: saving what memory holds would mix the two further.
    savesBlocked_ = true;
    throw;
  }
  reloadAfterRestore();
}

bool AppState::decodeAndRestoreBackup(std::string_view bytes) {
  restoreBackupAndReload(backupTextOf(bytes));
  return true;
}

AppState::RestoreWork AppState::restoreFileInFolder(const std::string& path) {
  return restoreWork([&] { restoreBackupFile(store_, path, clock_, countersGivenOut()); });
}

AppState::RestoreWork AppState::restoreWork(const std::function<void()>& restore) {
  RestoreWork work;
  try {
    try {
      restore();
    } catch (const CommitIncomplete&) {
      work.folderChanged = true;
      throw;
    }
    work.folderChanged = true;
    work.data = store_.loadAllData(clock_());
  } catch (...) {
    work.error = std::current_exception();
    work.data.reset();
  }
  return work;
}

void AppState::finishRestore(RestoreWork work) {
  if (work.error) {
    // The folder no longer holds what memory holds: saving memory would mix the two.
    if (work.folderChanged) savesBlocked_ = true;
    std::rethrow_exception(work.error);
  }
  data_ = std::move(*work.data);
  // The restore replaced the documents an earlier failed save still owed: nothing is carried on.
  takePendingIntent();
  operations_ = std::make_unique<Operations>(data_, clock_);
  cart_ = Cart::create(clock_());
  translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  savesBlocked_ = false;
  notify();
}

// ---- Product import ---------------------------------------------------------------------------

ActionResult<ImportResult> AppState::applyImport(const ImportTable& table) {
  ImportResult result = rowsToProducts(table, data_.products, data_.settings.currency);
  Undo undo(data_);
  for (const auto& p : result.products) undo.products.keep(data_.products.find(p.id));
  storeImportedProducts(data_.products, result);
  notify();
  ActionIntent intent;
  intent.addDocument("products.json");
  std::vector<std::string> ids;
  for (const auto& p : result.products) ids.push_back(p.id);
  addProductRecords(intent, ids);
  SaveOutcome saved = saveAction(std::move(intent), &undo);
  return {std::move(result), std::move(saved)};
}

}  // namespace varnel
