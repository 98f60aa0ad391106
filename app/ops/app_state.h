// AppState: the one application object. It owns the document store, everything in memory, the
// business operations, the current cart and the translator for the whole run, and it is the only
// road by which a screen changes the shop's data.
//
// Every data-changing action follows one pattern: run the operation (which validates and changes
// memory, or throws OpError and changes nothing), notify the listeners so every screen shows the
// change, then save exactly the documents the change touched, one after another. A refused
// operation and a failed save are reported apart: a refused operation throws OpError before
// anything changed; a save that fails after the operation succeeded comes back in the action's
// result (`SaveOutcome`), so the screen can close its sheet with the result and still show the
// error, and the same sale, refund, payment, delivery or cash move is never recorded twice.
// One failure comes before any save: when the intent record of an action cannot be written (a
// full or read-only disk), nothing of the action is written, memory is put back as it was before
// the action, the listeners are notified again and the action throws that StorageError, as a
// refused operation throws: the action failed whole. Whatever the failed write left of the record
// is replaced first, so that no start does the action; when that cannot be done either and the
// file may still hold the action, saves are refused as after a failed load.
//
// After a failed start-up load the documents on disk are not what memory holds: every save is then
// refused with a visible error until a backup has been restored, so stored records are never
// replaced by the empty data of that run.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/translation.h"
#include "model/records.h"
#include "ops/operations.h"
#include "ops/product_import.h"
#include "storage/data_store.h"

namespace varnel {

// The banner text shown above every tab when the start-up load failed.
inline constexpr std::string_view kLoadErrorText =
    trKey("Your saved data could not be read. Restore a backup in Settings.");
// Why a save was refused while the stored data could not be read.
inline constexpr std::string_view kSavesBlockedText =
    trKey("Changes cannot be saved until a backup is restored.");

// The platform services the app state uses; the app wires the real ones, tests wire fakes.
struct AppServices {
  AppSupportLocator appSupportFolder;                        // where the data folder lives
  Operations::Clock clock;                                   // the current local time
  std::function<std::vector<std::string>()> preferredLocales;  // device languages, most preferred first
  AssetReader readAsset;                                     // the app's bundled files (language files)
  std::function<void(const std::string&)> debugLog;          // one entry per call
  std::shared_ptr<FileOps> fileOps;                          // the data folder's files; none: the system's
};

// How the saves of an action went: no error, or the text of the first save that failed. Every save
// of the action is attempted even after one failed; the documents that failed are written again by
// the next action (and, after a restart, from the action's intent record).
struct SaveOutcome {
  std::optional<std::string> error;  // English; for a blocked save it is kSavesBlockedText
  bool blocked = false;              // refused because the stored data could not be read
  bool ok() const { return !error.has_value(); }
};

template <class T> struct ActionResult {
  T value;
  SaveOutcome save;
};

class AppState {
 public:
  explicit AppState(AppServices services);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // ---- Change notification ------------------------------------------------------------------
  using Listener = std::function<void()>;
  int addListener(Listener listener);
  void removeListener(int id);
  // Calls every listener. A listener that throws is logged and the others still run: saving never
  // depends on what a screen does with the notification.
  void notify();

  // ---- What screens read --------------------------------------------------------------------
  // Screens read memory and change it only through the actions below. `dataToLayOut` is for tests
  // and benchmarks that lay a shop out directly; no screen calls it.
  const ShopData& data() const { return data_; }
  ShopData& dataToLayOut() { return data_; }
  const Cart& cart() const { return cart_; }
  DataStore& store() { return store_; }
  const DataStore& store() const { return store_; }
  Operations& operations();
  const Translator& translator() const { return translator_; }
  std::string translate(std::string_view text, const Placeholders& values = {}) const {
    return translator_.translate(text, values);
  }
  std::string translateIn(std::string_view area, std::string_view text, const Placeholders& values = {}) const {
    return translator_.translateIn(area, text, values);
  }
  bool loaded() const { return loaded_; }
  const std::optional<std::string>& loadError() const { return loadError_; }
  // True while stored documents must not be overwritten (the load failed and no restore succeeded).
  bool savesBlocked() const { return savesBlocked_; }
  LocalTime now() const { return clock_(); }
  void logDebug(const std::string& entry) const;

  // ---- Start-up, settings and language ------------------------------------------------------
  // The whole start-up load at once: loadFolder, then finishLoad.
  void startLoad();

  // The start-up load in two parts, so that reading the folder can run on a worker thread while
  // the window paints its loading screen. `loadFolder` reads the data folder and touches nothing
  // else of the app state (the caller keeps every other use of the folder away meanwhile); it
  // never throws. `finishLoad`, on the thread that owns the app state, puts the result in place:
  // the data or, after a failure, empty defaults with the load error and saves blocked; then the
  // operations, the language, `loaded` and the first notification.
  struct FolderLoad {
    std::optional<ShopData> data;  // none when the load failed
    std::string error;             // why it failed, for the debug log
  };
  FolderLoad loadFolder();
  void finishLoad(FolderLoad load);
  // Makes `settings` the shop's settings, notifies and saves "settings.json". The caller builds
  // them from the settings as they are now, with only the fields the user changed, in the same
  // turn of the event loop: a change made meanwhile (a restore) is never written back over. A
  // changed language is loaded before the notification. Like every action, it fails whole (memory
  // as before, StorageError thrown) when its intent record cannot be written.
  SaveOutcome saveSettingsChange(const Settings& settings);
  // The settings as they are now with this language (empty: follow the device), its translations
  // loaded, then as saveSettingsChange.
  SaveOutcome setLanguage(const std::string& code);
  // The language of the device among ours ("en" when none matches): what an empty language
  // setting follows.
  std::string deviceLanguage() const;

  // ---- Cart ---------------------------------------------------------------------------------
  // Every change that adds to a line or the sale keeps them within the limits of cart_edit.h: one
  // that would take them past throws OpError(kCartLimitText) and changes and notifies nothing.
  void addToCart(const std::shared_ptr<Product>& product);
  bool addByCode(std::string_view code);
  void clearCart();
  void setCartDiscount(const Discount& discount);
  void setCartCustomer(std::shared_ptr<Customer> customer);
  // Lines are told apart by their key (CartLine::key), held carts by theirs (Cart::key). A key
  // that is not a line of the current cart (removed, or of a cart held or sold since), or not a
  // held cart, is refused: the action gives false and changes, notifies and saves nothing. A
  // quantity that is not finite is refused as well.
  bool setLineQty(CartKey line, double qty);
  bool setLinePrice(CartKey line, int64_t unitPrice);
  bool setLineDiscount(CartKey line, const Discount& discount);
  // The line editor's "Save": quantity, price and discount at once, so that the limits judge the
  // line as it is saved, never a mix of its old and new figures. A quantity of 0 or below removes
  // the line, as with setLineQty.
  bool setLine(CartKey line, double qty, int64_t unitPrice, const Discount& discount);
  bool removeLine(CartKey line);
  SaveOutcome holdCart();
  ActionResult<bool> resumeHeld(CartKey held);
  ActionResult<bool> deleteHeld(CartKey held);

  // ---- Sales and refunds --------------------------------------------------------------------
  ActionResult<Sale> checkout(const std::vector<Payment>& payments);
  // The quantities already refunded per line of `sale`: the refunds in memory and those of the
  // days from the sale's day on that are not in memory, read from disk one day at a time and not
  // kept (see DataStore::refundsOfSaleOnDisk).
  std::vector<double> refundedQtyFor(const Sale& sale);
  // Brings the sales of an older day (listed, not in memory) into memory, for the history's search
  // through older days. It writes nothing and notifies no one: the history shows what it found.
  // Throws ReadError for a day of the wrong shape (kept aside by the store, as at start-up).
  void loadSalesDay(const std::string& dayKey);
  // Brings every sale from `first` to `last` into memory, for a report over that range.
  void loadSalesInRange(LocalTime first, LocalTime last);
  ActionResult<Sale> performRefund(const Sale& sale, const std::map<int, double>& quantities,
                                   PayMethod method, bool restock);
  // `undo`: see saveAction.
  struct Undo;
  SaveOutcome persistSaleOrRefund(const Sale& sale, bool customerAccount, Undo* undo = nullptr);

  // ---- Products and stock -------------------------------------------------------------------
  SaveOutcome saveProduct(const Product& product);
  SaveOutcome countStockAndSave(const std::shared_ptr<Product>& product, const std::string& reason,
                                double counted);
  ActionResult<int64_t> receiveStockAndSave(const std::vector<ReceiveLine>& lines, int64_t paid,
                                            const std::string& reference,
                                            const std::shared_ptr<Supplier>& supplier);
  SaveOutcome deleteProduct(const std::shared_ptr<Product>& product);
  SaveOutcome addExampleProducts();

  // ---- Customers, suppliers and their payments ----------------------------------------------
  SaveOutcome saveCustomer(const Customer& customer);
  SaveOutcome saveSupplier(const Supplier& supplier);
  SaveOutcome deleteCustomer(const std::shared_ptr<Customer>& customer);
  SaveOutcome recordCustomerPaymentAndSave(const std::shared_ptr<Customer>& customer, int64_t amount,
                                           PayMethod method);
  SaveOutcome recordSupplierPaymentAndSave(const std::shared_ptr<Supplier>& supplier, int64_t amount);

  // ---- Shifts -------------------------------------------------------------------------------
  SaveOutcome openShiftAndSave(int64_t openingFloat);
  SaveOutcome payInOutAndSave(int64_t amount, const std::string& reason);
  ActionResult<ShiftSummary> closeShiftAndSave(int64_t counted);
  // What the drawer of `shift` should hold and how it got there, from memory.
  ShiftSummary summarizeShift(const Shift& shift) { return operations().summarizeShift(shift); }

  // ---- Restore in two parts ------------------------------------------------------------------
  // `restoreFileInFolder` reads the backup file at `path` as a stream (restoreBackupFile: a backup
  // of any size is restored without holding it), checks and writes the backup and loads the folder
  // again; it touches only the data folder and the file, so it may run on a worker thread while
  // nothing else uses the folder, and it never throws. `finishRestore`, on the thread that owns
  // the app state, puts the loaded data in place and notifies (as reloadAfterRestore), or, when
  // the restore failed, blocks saves if the folder no longer matches memory and rethrows the
  // failure.
  struct RestoreWork {
    std::exception_ptr error;
    bool folderChanged = false;  // some documents were replaced before the failure
    std::optional<ShopData> data;
  };
  RestoreWork restoreFileInFolder(const std::string& path);
  void finishRestore(RestoreWork work);

  // ---- Restore support ----------------------------------------------------------------------
  // Replaces everything in memory with a fresh load of the folder (after its documents were
  // replaced by a backup): new data, operations and empty cart, the language of the restored
  // settings, then notify. Saves are allowed again once it succeeded; a failed load leaves memory
  // as it was, blocks saves (memory no longer matches the folder) and rethrows.
  void reloadAfterRestore();

  // ---- Backup and restore -------------------------------------------------------------------
  // The backup text of the data folder, at the app's clock (see buildBackup). Saves that an
  // earlier action still owes are written first; when they cannot be, StorageError and no backup.
  std::string buildBackupForApp();
  // The same written straight into the file at `path`, atomically (see saveBackupFile): the text
  // is never held whole. It only reads the data folder, so it may run on a worker thread while
  // nothing else uses the folder.
  void saveBackupForApp(const std::string& path);
  // Restores the backup into the data folder and reloads everything from it. A refused backup
  // (OpError, DocumentTooLarge, BackupFormatError) changes nothing, in the folder or in memory.
  // When the documents were only partly replaced, saves stay refused until a restore succeeds.
  void restoreBackupAndReload(std::string_view text);
  // The picked backup file's bytes: strict UTF-8 (BackupFormatError otherwise), then
  // restoreBackupAndReload. Gives true once all of it succeeded.
  bool decodeAndRestoreBackup(std::string_view bytes);

  // ---- Product import -----------------------------------------------------------------------
  // Turns the table's rows into products against the catalogue (rowsToProducts), stores them in
  // row order (a new product at the end, an update in its place), notifies and saves the products.
  // Raises ImportError, with nothing changed, when the products document would pass its size
  // limit. A failed save comes back in `save`; the imported products stay in memory.
  ActionResult<ImportResult> applyImport(const ImportTable& table);

 private:
  // Runs a restore into the folder and loads it again, catching every failure (restoreFileInFolder).
  RestoreWork restoreWork(const std::function<void()>& restore);
  // Runs the savers in order, every one of them even after a failure, and reports the first error.
  SaveOutcome runSaves(std::initializer_list<std::function<void()>> savers);
  // Saves an action's documents all or nothing across a crash: the intent record goes to disk
  // first when more than one document is written (or an earlier action's saves are still
  // outstanding, whose intent this one carries along), then every document, then the record is
  // removed. Every document is attempted; the first error is reported.
  //
  // When the record cannot be written, none of the documents is, `undo` puts memory back as it
  // was before the action, the record's file is replaced whole by what earlier actions still owe
  // (takeBackRecord), and the record's StorageError is thrown. Without `undo` (writing what is
  // owed, with nothing new) the failure is reported in the outcome.
  SaveOutcome saveAction(ActionIntent intent, Undo* undo = nullptr);
  // Writes the documents that an earlier action's failed saves still owe, so that the folder
  // holds whole actions only; throws StorageError when they cannot be written.
  void writeOwedSaves();
  // Carries on the intent of an interrupted action that the load could not finish writing.
  void takePendingIntent();
  // After an action whose record (`failed`) could not be written was put back in memory: the
  // record's file gets what `earlier` actions still owe (they stay owed), or nothing; when even
  // that cannot be written and the file may hold the failed record, saves are refused until the
  // next start.
  void takeBackRecord(std::optional<ActionIntent>& earlier, const ActionIntent& failed);
  // Refuses every save for the rest of the run, with the load-error banner: the folder may hold
  // what memory does not.
  void refuseSaves();
  // The product records with these ids as they are now (missing ones skipped).
  void addProductRecords(ActionIntent& intent, const std::vector<std::string>& ids) const;
  std::string languageToLoad(const std::string& stored) const;
  // The settings action: `settings` in place, their language loaded when asked, notify, save.
  SaveOutcome applySettings(const Settings& settings, bool loadLanguage);
  // The counters in memory, raised by those of an action whose saves are still owed: every number
  // this run has handed out.
  Counters countersGivenOut() const;

  AppServices services_;
  Operations::Clock clock_;
  DataStore store_;
  ShopData data_;
  std::unique_ptr<Operations> operations_;
  Cart cart_;
  Translator translator_;
  bool loaded_ = false;
  std::optional<std::string> loadError_;
  bool savesBlocked_ = false;
  std::optional<ActionIntent> pending_;  // an action whose documents are not all written yet
  std::map<int, Listener> listeners_;
  int nextListenerId_ = 1;
};

}  // namespace varnel
