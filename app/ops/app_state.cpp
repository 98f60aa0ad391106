#include "ops/app_state.h"

#include <algorithm>

#include "ops/cart_edit.h"
#include "ops/example_products.h"
#include "model/placeholders.h"
#include "ops/product_search.h"
#include "storage/backup.h"

namespace varnel {

AppState::AppState(AppServices services)
    : services_(std::move(services)),
      clock_(services_.clock ? services_.clock : Operations::Clock(nowLocal)),
      store_(DataFolder::createDataFolder(services_.appSupportFolder)),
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
    if (it != listeners_.end()) it->second();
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
  for (const auto& save : savers) {
    try {
      save();
    } catch (const std::exception& e) {
      return SaveOutcome{std::string(e.what()), false};
    }
  }
  return {};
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
    loadError_ = std::string(kLoadErrorText);
    savesBlocked_ = true;
    data_ = ShopData{};
    logDebug(std::string("Varnel error: loading the saved data failed: ") + load.error);
  }
  operations_ = std::make_unique<Operations>(data_, clock_);
  translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  loaded_ = true;
  notify();
}

SaveOutcome AppState::saveSettingsChange() {
  notify();
  return runSaves({[&] { store_.saveSettings(data_); }});
}

SaveOutcome AppState::setLanguage(const std::string& code) {
  data_.settings.language = code;
  translator_.loadTranslations(languageToLoad(code), services_.readAsset);
  return saveSettingsChange();
}

// ---- Cart -----------------------------------------------------------------------------------

void AppState::addToCart(const std::shared_ptr<Product>& product) {
  addProduct(cart_, product);
  notify();
}

bool AppState::addByCode(std::string_view code) {
  auto product = findProductByCode(data_, code);
  if (!product) return false;
  addProduct(cart_, product);
  notify();
  return true;
}

void AppState::clearCart() {
  cart_ = Cart::create(clock_());
  notify();
}

void AppState::setCartDiscount(const Discount& discount) {
  cart_.discount = discount;
  notify();
}

void AppState::setCartCustomer(std::shared_ptr<Customer> customer) {
  cart_.customer = std::move(customer);
  notify();
}

size_t AppState::lineIndex(const CartLine& line) const {
  for (size_t i = 0; i < cart_.lines.size(); ++i)
    if (&cart_.lines[i] == &line) return i;
  return cart_.lines.size();
}

void AppState::setLineQty(const CartLine& line, double qty) {
  size_t i = lineIndex(line);
  if (i == cart_.lines.size()) return;
  if (qty > 0) {
    cart_.lines[i].qty = qty;
  } else {
    cart_.lines.erase(cart_.lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  notify();
}

void AppState::setLinePrice(const CartLine& line, int64_t unitPrice) {
  size_t i = lineIndex(line);
  if (i == cart_.lines.size()) return;
  cart_.lines[i].unitPrice = unitPrice;
  notify();
}

void AppState::setLineDiscount(const CartLine& line, const Discount& discount) {
  size_t i = lineIndex(line);
  if (i == cart_.lines.size()) return;
  cart_.lines[i].discount = discount;
  notify();
}

void AppState::removeLine(const CartLine& line) {
  size_t i = lineIndex(line);
  if (i == cart_.lines.size()) return;
  cart_.lines.erase(cart_.lines.begin() + static_cast<std::ptrdiff_t>(i));
  notify();
}

SaveOutcome AppState::holdCart() {
  if (cart_.isCartEmpty()) return {};
  data_.held.push_back(std::move(cart_));
  cart_ = Cart::create(clock_());
  notify();
  return runSaves({[&] { store_.saveHeldSales(data_); }});
}

SaveOutcome AppState::resumeHeld(const Cart& held) {
  auto it = std::find_if(data_.held.begin(), data_.held.end(), [&](const Cart& c) { return &c == &held; });
  if (it == data_.held.end()) return {};
  Cart chosen = std::move(*it);
  data_.held.erase(it);
  if (!cart_.isCartEmpty()) data_.held.push_back(std::move(cart_));
  cart_ = std::move(chosen);
  notify();
  return runSaves({[&] { store_.saveHeldSales(data_); }});
}

SaveOutcome AppState::deleteHeld(const Cart& held) {
  auto it = std::find_if(data_.held.begin(), data_.held.end(), [&](const Cart& c) { return &c == &held; });
  if (it == data_.held.end()) return {};
  data_.held.erase(it);
  notify();
  return runSaves({[&] { store_.saveHeldSales(data_); }});
}

// ---- Sales and refunds ----------------------------------------------------------------------

ActionResult<Sale> AppState::checkout(const std::vector<Payment>& payments) {
  Sale sale = operations().completeSale(cart_, payments);
  cart_ = Cart::create(clock_());
  notify();
  SaveOutcome saved = persistSaleOrRefund(sale, sale.customerId.has_value());
  return {std::move(sale), std::move(saved)};
}

SaveOutcome AppState::persistSaleOrRefund(const Sale& sale, bool customerAccount) {
  const LocalTime time = sale.time;
  if (customerAccount) {
    return runSaves({[&] { store_.saveSalesDay(data_, time); }, [&] { store_.saveCounters(data_); },
                     [&] { store_.saveProducts(data_); }, [&] { store_.saveMovesMonth(data_, time); },
                     [&] { store_.saveCustomers(data_); }});
  }
  return runSaves({[&] { store_.saveSalesDay(data_, time); }, [&] { store_.saveCounters(data_); },
                   [&] { store_.saveProducts(data_); }, [&] { store_.saveMovesMonth(data_, time); }});
}

std::vector<double> AppState::refundedQtyFor(const Sale& sale) {
  // `sale` may live in the sales list, which the lazy load reorders: keep a copy.
  Sale original = sale;
  store_.loadSalesInRange(data_, original.time, clock_());
  return refundedQtyByLine(data_, original);
}

ActionResult<Sale> AppState::performRefund(const Sale& sale, const std::map<int, double>& quantities,
                                           PayMethod method, bool restock) {
  // Refunds made on days not yet in memory must count before anything is paid out again. The
  // lazy load may reorder the sales list, so work on a copy of the sale.
  Sale original = sale;
  store_.loadSalesInRange(data_, original.time, clock_());
  Sale refund = operations().refundSale(original, quantities, method, restock);
  notify();
  SaveOutcome saved = persistSaleOrRefund(refund, method == PayMethod::credit);
  return {std::move(refund), std::move(saved)};
}

// ---- Products and stock ---------------------------------------------------------------------

SaveOutcome AppState::saveProduct(const Product& product) {
  std::optional<StockMove> opening = operations().storeProduct(product);
  notify();
  if (opening) {
    const LocalTime time = opening->time;
    return runSaves({[&] { store_.saveMovesMonth(data_, time); }, [&] { store_.saveProducts(data_); }});
  }
  return runSaves({[&] { store_.saveProducts(data_); }});
}

SaveOutcome AppState::countStockAndSave(const std::shared_ptr<Product>& product, const std::string& reason,
                                        double counted) {
  LocalTime time = operations().countStock(*product, reason, counted);
  notify();
  return runSaves({[&] { store_.saveProducts(data_); }, [&] { store_.saveMovesMonth(data_, time); }});
}

ActionResult<int64_t> AppState::receiveStockAndSave(const std::vector<ReceiveLine>& lines, int64_t paid,
                                                    const std::string& reference,
                                                    const std::shared_ptr<Supplier>& supplier) {
  Supplier* target = nullptr;
  if (supplier) {
    auto live = data_.suppliers.find(supplier->id);
    target = live ? live.get() : supplier.get();
  }
  StockReceipt receipt = operations().receiveStock(lines, paid, reference, target);
  notify();
  const LocalTime time = receipt.time;
  SaveOutcome saved =
      supplier ? runSaves({[&] { store_.saveProducts(data_); }, [&] { store_.saveMovesMonth(data_, time); },
                           [&] { store_.saveSuppliers(data_); }, [&] { store_.saveEntriesYear(data_, time); }})
               : runSaves({[&] { store_.saveProducts(data_); }, [&] { store_.saveMovesMonth(data_, time); }});
  return {receipt.total, std::move(saved)};
}

SaveOutcome AppState::deleteProduct(const std::shared_ptr<Product>& product) {
  // Whether the product was ever sold is decided over every sale on record, not just those in
  // memory, so a product with history is hidden rather than removed.
  const auto& days = store_.days();
  if (!days.empty()) {
    auto first = parseTimeOrNull(days.front());
    auto last = parseTimeOrNull(days.back());
    if (first && last) store_.loadSalesInRange(data_, *first, *last);
  }
  const std::string id = product->id;
  bool used = std::any_of(data_.sales.begin(), data_.sales.end(),
                          [&](const Sale& s) { return saleUsesProduct(s, id); });
  if (used) {
    if (auto live = data_.products.find(id)) live->active = false;
  } else {
    data_.products.erase(id);
  }
  notify();
  return runSaves({[&] { store_.saveProducts(data_); }});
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
  data_.customers.put(customer);
  notify();
  return runSaves({[&] { store_.saveCustomers(data_); }});
}

SaveOutcome AppState::saveSupplier(const Supplier& supplier) {
  data_.suppliers.put(supplier);
  notify();
  return runSaves({[&] { store_.saveSuppliers(data_); }});
}

SaveOutcome AppState::deleteCustomer(const std::shared_ptr<Customer>& customer) {
  auto live = data_.customers.find(customer->id);
  const Customer& c = live ? *live : *customer;
  if (c.balance != 0) throw OpError("{name} still has a balance. Settle it first.", {{"name", c.name}});
  data_.customers.erase(c.id);
  notify();
  return runSaves({[&] { store_.saveCustomers(data_); }});
}

SaveOutcome AppState::recordCustomerPaymentAndSave(const std::shared_ptr<Customer>& customer,
                                                   int64_t amount, PayMethod method) {
  auto live = data_.customers.find(customer->id);
  LedgerEntry entry = operations().recordCustomerPayment(live ? *live : *customer, amount, method);
  notify();
  const LocalTime time = entry.time;
  return runSaves({[&] { store_.saveCustomers(data_); }, [&] { store_.saveEntriesYear(data_, time); }});
}

SaveOutcome AppState::recordSupplierPaymentAndSave(const std::shared_ptr<Supplier>& supplier,
                                                   int64_t amount) {
  auto live = data_.suppliers.find(supplier->id);
  LedgerEntry entry = operations().recordSupplierPayment(live ? *live : *supplier, amount);
  notify();
  const LocalTime time = entry.time;
  return runSaves({[&] { store_.saveSuppliers(data_); }, [&] { store_.saveEntriesYear(data_, time); }});
}

// ---- Shifts ---------------------------------------------------------------------------------

SaveOutcome AppState::openShiftAndSave(int64_t openingFloat) {
  operations().openShift(openingFloat);
  notify();
  return runSaves({[&] { store_.saveShifts(data_); }});
}

SaveOutcome AppState::payInOutAndSave(int64_t amount, const std::string& reason) {
  operations().recordCashMove(amount, reason);
  notify();
  return runSaves({[&] { store_.saveShifts(data_); }});
}

ActionResult<ShiftSummary> AppState::closeShiftAndSave(int64_t counted) {
  ShiftSummary summary = operations().closeShift(counted);
  notify();
  SaveOutcome saved = runSaves({[&] { store_.saveShifts(data_); }});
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
  operations_ = std::make_unique<Operations>(data_, clock_);
  cart_ = Cart::create(clock_());
  translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  savesBlocked_ = false;
  notify();
}

// ---- Backup and restore -----------------------------------------------------------------------

std::string AppState::buildBackupForApp() { return buildBackup(store_, clock_); }

void AppState::restoreBackupAndReload(std::string_view text) {
  try {
    restoreBackup(store_, text, clock_);
  } catch (const CommitIncomplete&) {
    // The folder holds part of the backup: saving what memory holds would mix the two further.
    savesBlocked_ = true;
    throw;
  }
  reloadAfterRestore();
}

bool AppState::decodeAndRestoreBackup(std::string_view bytes) {
  const std::string text = decodeBackupBytes(bytes);
  restoreBackupAndReload(text);
  return true;
}

AppState::RestoreWork AppState::restoreInFolder(std::string_view bytes) {
  RestoreWork work;
  try {
    const std::string text = decodeBackupBytes(bytes);
    try {
      restoreBackup(store_, text, clock_);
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
  operations_ = std::make_unique<Operations>(data_, clock_);
  cart_ = Cart::create(clock_());
  translator_.loadTranslations(languageToLoad(data_.settings.language), services_.readAsset);
  savesBlocked_ = false;
  notify();
}

// ---- Product import ---------------------------------------------------------------------------

ActionResult<ImportResult> AppState::applyImport(const ImportTable& table) {
  ImportResult result = rowsToProducts(table, data_.products, data_.settings.currency);
  storeImportedProducts(data_.products, result);
  notify();
  SaveOutcome saved = runSaves({[&] { store_.saveProducts(data_); }});
  return {std::move(result), std::move(saved)};
}

}  // namespace varnel
