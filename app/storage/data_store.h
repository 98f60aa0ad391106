// The document set: which documents make up the shop, how a whole ShopData is built from them at
// start-up, how older periods are read on demand, and how each document is written back.
//
// Sales live in one document per day, stock moves per month, ledger entries per year, so a save
// after a sale rewrites one day, not the whole history. At start-up only the fixed documents, the
// last 92 days of sales and the current and previous month (with their years) are read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "model/records.h"
#include "storage/data_folder.h"
#include "storage/intent_record.h"
#include "storage/record_text_cache.h"

namespace varnel {

class SaleIdIndex;

// The documents without a period in their name, in the order backups list them.
inline constexpr const char* kFixedDocuments[] = {
    "settings.json", "products.json", "customers.json", "suppliers.json",
    "counters.json", "shifts.json",   "held.json",      "days.json"};

// The shifts document keeps only this many of the most recent shifts.
inline constexpr size_t kMaxStoredShifts = 200;

// How far back the start-up load reads days of sales.
inline constexpr int kStartupSalesDays = 92;

std::string salesDocumentName(const std::string& dayKey);
std::string movesDocumentName(const std::string& monthKey);
std::string entriesDocumentName(int year);

// The highest sale and refund numbers ("S-000123", "R-000045") written anywhere in a document's
// text. It may see a number that is not a record's (one quoted in a note): numbering only ever
// goes above it, so that is harmless.
void raiseCountersFromText(Counters& counters, std::string_view text);

class DataStore {
 public:
  explicit DataStore(DataFolder folder);
  ~DataStore();
  DataStore(DataStore&&) noexcept;
  DataStore& operator=(DataStore&&) noexcept;

  DataFolder& folder() { return folder_; }
  const std::vector<std::string>& days() const { return days_; }
  const std::set<std::string>& loadedDays() const { return loadedDays_; }
  const std::set<std::string>& loadedMonths() const { return loadedMonths_; }
  const std::set<int>& loadedYears() const { return loadedYears_; }

  // The start-up load at `now`. Throws ReadError when a document has the wrong shape where the
  // reading is strict, and StorageError when the data folder cannot be located or created; what
  // was marked loaded before stays marked.
  //
  // The day list is the union of "days.json" and the sales documents in the folder, so a day whose
  // document exists is never lost to a failed or damaged day list. The counters are raised above
  // every number of the days read and of the newest day on disk. An intent record left by an
  // action that a crash interrupted is applied and its documents written before the data is
  // given; when they cannot be written, pendingIntent() keeps it for the next action.
  ShopData loadAllData(LocalTime now);

  // Reads one period into `data` once per run (the mark is set before reading).
  void loadSalesDay(ShopData& data, const std::string& dayKey);
  void loadMovesMonth(ShopData& data, const std::string& monthKey);
  void loadEntriesYear(ShopData& data, int year);
  // Makes sure every listed day from first's day to last's day, both included, is in memory.
  void loadSalesInRange(ShopData& data, LocalTime first, LocalTime last);

  void saveSettings(const ShopData& data);
  void saveProducts(const ShopData& data);
  void saveCustomers(const ShopData& data);
  void saveSuppliers(const ShopData& data);
  void saveCounters(const ShopData& data);
  void saveShifts(const ShopData& data);
  void saveHeldSales(const ShopData& data);
  // Write the period in which `time` falls. A period not yet in memory is read first, so that a
  // clock set back never replaces stored history with what the run holds.
  void saveSalesDay(ShopData& data, LocalTime time);
  void saveMovesMonth(ShopData& data, LocalTime time);
  void saveEntriesYear(ShopData& data, LocalTime time);

  // Writes one document by its logical name (a fixed document or a period's), from memory.
  void saveDocument(ShopData& data, const std::string& name);

  // Forgets which periods were read, so the next load reads them all again (after a restore).
  void clearLoadedMarks();

  // ---- Intent records ---------------------------------------------------------------------
  void writeIntent(const ActionIntent& intent);
  // Puts this intent's record, or an empty one for none, in the record's place whole (a new file
  // renamed over it, the folder flushed): what a failed write of a record left there is gone.
  void replaceIntent(const ActionIntent* intent);
  // Whether the record's file may hold this intent's record whole, as a failed write of it may
  // leave it (DataFolder::intentRecordMayHold).
  bool intentRecordMayHold(const ActionIntent& intent);
  // Once every document of the action is written and its folder flushed.
  void clearIntent();
  // The intent of an interrupted action whose documents could not all be written at start-up.
  const std::optional<ActionIntent>& pendingIntent() const { return pendingIntent_; }
  void clearPendingIntent() { pendingIntent_.reset(); }

  // Whether any sale on record names the product: the sales in memory, then every listed day not
  // in memory, read one at a time and dropped again (a day whose text does not hold the id at all
  // is not parsed).
  bool anySaleUsesProduct(const ShopData& data, const std::string& productId);

  // The refunds of the sale `saleId` held by the listed days from `firstDayKey` on that are not in
  // memory, in the day list's order. The days are read one at a time and dropped again, keeping
  // nothing but these refunds, so opening a sale years old costs no years of sales in memory; a
  // day whose text does not hold the sale's id is not parsed. A day that is not a list of records is passed over,
  // as the start-up load passes it over.
  std::vector<Sale> refundsOfSaleOnDisk(const std::string& saleId, const std::string& firstDayKey);
  // The listed days from `firstDayKey` on that are not in memory, in the day list's order: what
  // refundsOfSaleOnDisk reads (nothing when this is empty).
  std::vector<std::string> daysNotInMemoryFrom(const std::string& firstDayKey) const;

 private:
  enum class Shape { object, array };
  // True when the document's root is of the shape its reader uses; otherwise the document is
  // marked unreadable, so its file is kept aside before a save replaces it.
  bool hasShape(const std::string& name, const SjView& v, Shape shape);
  // Parses a document with the fast reader and hands its root to `use`; false when absent.
  template <class F> bool withDocument(const std::string& name, F&& use);
  // Reads a document for the load into the buffer (none when absent or unreadable); a document
  // above its size limit throws ReadError: it was not written by this app, and passing it over
  // would show the shop without it and let the next save replace it.
  std::optional<size_t> readForLoad(const std::string& name);
  // The same for a document of `size` bytes already in the buffer.
  template <class F> bool useDocument(const std::string& name, size_t size, F&& use);
  // Reads a document whose root is an array of records, as withDocument with a check that the
  // root is an array and decodeMapList over it would. `scan` is tried first on the document's
  // text: it reads the records itself and returns true, or returns false having read nothing.
  // Otherwise `begin` gets a hint of the number of elements, then `each` every element in order. A
  // large document may be read in pieces; when that road has to give up part way, `undo` takes
  // back what `each` was given and the document is read again whole.
  template <class Scan, class Begin, class Each, class Undo>
  void withRecordArray(const std::string& name, Scan&& scan, Begin&& begin, Each&& each, Undo&& undo);
  template <class Begin, class Each> bool readInPieces(size_t size, Begin& begin, Each& each);
  static bool isJsonSpace(char c);
  // The size of the pieces that a large document is parsed in.
  static constexpr size_t kPieceBytes = 256 * 1024;
  // Reads the listed days (not yet loaded) and leaves the sales list in time order.
  void loadDays(ShopData& data, const std::vector<std::string>& keys);
  // Appends the sales of one day (not yet loaded) that are not known yet to `into`.
  void appendSalesOfDay(ShopData& data, const std::string& dayKey, SaleIdIndex& knownIds,
                        std::vector<Sale>& into);
  void writeRecords(const std::string& name, std::string& text);
  template <class Key>
  void readPeriodBeforeRewrite(std::set<Key>& loaded, const Key& key, const std::string& name,
                               const std::function<void()>& load);
  // The day list at load: "days.json" joined with the sales documents in the folder.
  void joinListedDays();
  void applyStartupIntent(ShopData& data, LocalTime now);
  // Sales, moves and entries read from a period document whose time falls outside that period
  // (a time that does not read, or that converts to another day): they are written back into the
  // document they were read from, and only there.

  struct Parser;  // the fast JSON parser, kept out of this header so its settings stay its own
  DataFolder folder_;
  std::unique_ptr<Parser> parser_;
  std::vector<char> buffer_;  // reused by every read, so the load does not fault in new pages
  std::vector<std::string> days_;
  bool daysListStale_ = false;  // "days.json" does not list every day of days_ yet
  std::optional<ActionIntent> pendingIntent_;
  std::unordered_map<std::string, std::string> strayHome_;  // sale or entry id -> its document
  std::map<std::string, std::vector<StockMove>> strayMoves_;  // month key -> moves kept there
  std::set<std::string> loadedDays_;
  std::set<std::string> loadedMonths_;
  std::set<int> loadedYears_;
  // The texts of the records last written to the catalogue, to a day's sales and to a month's
  // moves (the documents every sale rewrites).
  RecordTextCache<Product> productTexts_;
  RecordTextCache<Sale> salesTexts_;
  RecordTextCache<StockMove> movesTexts_;
};

}  // namespace varnel
