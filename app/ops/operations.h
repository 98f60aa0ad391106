// Operations: the one place where the shop's business rules change data. Every change a cashier or
// the owner makes to sales, stock, accounts or shifts goes through one of these methods: it checks
// its input, changes the ShopData in memory and returns; or it throws OpError and changes nothing at
// all (no counter, stock, move, balance, entry or sale). It never reads or writes the data folder:
// the caller notifies the screens and saves exactly the documents that changed, for the period of
// the time stamp the operation wrote.
//
// Every time stamp an operation writes comes from the injected clock, read once per operation, so
// all records of one operation carry the same time and tests can fix it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/local_time.h"
#include "model/records.h"

namespace varnel {

// One line of a delivery being received: made by the receive-stock sheet.
struct ReceiveLine {
  std::shared_ptr<Product> product;  // the catalogue's record (looked up again by id)
  double qty = 0;                    // above 0
  int64_t unitCost = 0;              // minor units, 0 or more
};

// What receiving stock did: the received total, the time stamped on its moves and entry (its month
// and year name the documents to save) and the reference written on them.
struct StockReceipt {
  int64_t total = 0;
  LocalTime time{};
  std::string reference;
};

// Never stored: the cash a shift's drawer should hold, made on demand.
struct ShiftSummary {
  Shift shift;
  int64_t cashSales = 0;     // cash kept from sales in the window (net of change)
  int64_t cashRefunds = 0;   // cash paid out by refunds in the window
  int64_t customerCash = 0;  // cash customers paid on their accounts in the window
  int64_t supplierCash = 0;  // cash paid to suppliers in the window
  int64_t cashMoves = 0;     // the shift's pay-ins and pay-outs, signed
  int64_t expectedCash = 0;
  int64_t saleCount = 0;     // sales (not refunds) in the window, whatever their payment
};

// For each line of `sale`, in order, the quantity already refunded by the refunds of it held in
// `data` and in `alsoRefunds` (a refund line names its sale line by the marker "#<index>" in its
// sku). `alsoRefunds` holds refunds read from days not in memory (DataStore::refundsOfSaleOnDisk);
// a refund found in both counts once.
std::vector<double> refundedQtyByLine(const ShopData& data, const Sale& sale,
                                      const std::vector<Sale>& alsoRefunds = {});

// The first shift of `data.shifts`, in list order, that is still open; null when all are closed.
// The pointer is valid until `data.shifts` changes.
Shift* findOpenShift(ShopData& data);
const Shift* findOpenShift(const ShopData& data);

// Whether any line of `sale` (a sale or a refund) names the product: deleting a product hides it
// instead of removing it when any sale on record uses it.
bool saleUsesProduct(const Sale& sale, const std::string& productId);

class Operations {
 public:
  using Clock = std::function<LocalTime()>;

  // Works on `data`, which must outlive this object. An empty clock reads the system's local time.
  Operations(ShopData& data, Clock clock);

  ShopData& data() const { return data_; }

  // ---- Numbering ----------------------------------------------------------------------------

  // The next document number for counter `key`: prefix, "-" and the number padded to six digits
  // (S-000001; S-1000000 keeps all its digits). The number is one above both the stored counter
  // and every number with this prefix among the sales in memory, so a counter that was lost or
  // read back stale never gives out a number twice; the counter is then set to it.
  // Throws OpError "No more document numbers are available." when no higher number exists.
  std::string nextDocumentNumber(const std::string& key, const std::string& prefix);

  // ---- Sales and refunds --------------------------------------------------------------------

  // Completes the sale of `cart` with `payments` (amounts of 0 or less are dropped): numbers it,
  // takes sold items out of stock (with a sale move each), puts the account part on the customer
  // and appends it to `data.sales`. Cash may exceed what is due (the excess is `change`, and the
  // stored cash payment is net of it); nothing else may.
  Sale completeSale(const Cart& cart, const std::vector<Payment>& payments);

  // Refunds part or all of `sale`: `quantities` maps a line index of the sale to the quantity to
  // give back now (entries of 0 or less are skipped). A partial refund gets amounts proportional to
  // its quantity; the refund that takes the rest of a line gets exactly what is left of that line's
  // money. `restock` puts the items back in stock; method `credit` credits the customer's account.
  // The refund is appended to `data.sales` and returned. `sale` may be a record of `data.sales`.
  // The earlier refunds of the sale are those in memory and those of `refundsOnDisk` (as for
  // refundedQtyByLine).
  Sale refundSale(const Sale& sale, const std::map<int, double>& quantities, PayMethod method,
                  bool restock, const std::vector<Sale>& refundsOnDisk = {});

  // ---- Stock --------------------------------------------------------------------------------

  // Receives a delivery: each line raises the stored product's stock (when it tracks stock) and
  // averages its cost, with a receive move. With a supplier, what is not paid is added to the
  // supplier's balance and a paid amount leaves a cash ledger entry. An empty reference becomes
  // "Receive YYYY-MM-DD". `supplier` may be null; when it is not stored, it is changed itself.
  StockReceipt receiveStock(const std::vector<ReceiveLine>& lines, int64_t paid,
                            const std::string& reference, Supplier* supplier);

  // Sets the stock of the stored product with `product`'s id (or of `product` itself when it is
  // not stored) to `counted`, with a count move whose note is `reason`; nothing is written when
  // the stock already equals it. Returns the time read for the count. Throws "Enter a number."
  // for a count that is not a finite number.
  LocalTime countStock(Product& product, const std::string& reason, double counted);

  // The business part of saving a product from the editor: refuses a barcode (surrounding blanks
  // removed) that another product already has, writes the "Opening stock" move of a new product
  // that tracks stock and has some, and stores the product under its id. Returns that move, whose
  // month's document the caller saves along with the products.
  std::optional<StockMove> storeProduct(const Product& product);

  // ---- Account payments ---------------------------------------------------------------------

  // A payment from a customer towards their account (the balance may go below 0: credit). Not by
  // `credit`. Returns the ledger entry written (its year names the document to save).
  LedgerEntry recordCustomerPayment(Customer& customer, int64_t amount, PayMethod method);
  // A cash payment to a supplier; the balance may go below 0.
  LedgerEntry recordSupplierPayment(Supplier& supplier, int64_t amount);

  // ---- Shifts and cash moves ----------------------------------------------------------------

  // Opens a shift with `openingFloat` in the drawer and the settings' cashier; at most one shift
  // is open at a time.
  Shift openShift(int64_t openingFloat);
  // A pay-in (amount above 0) or pay-out (below 0) of the open shift.
  CashMove recordCashMove(int64_t amount, const std::string& reason);
  // Closes the open shift with the cash counted; returns its summary.
  ShiftSummary closeShift(int64_t counted);
  // The cash summary of `shift`, open (up to now) or closed (up to its closing time).
  ShiftSummary summarizeShift(const Shift& shift) const;

 private:
  ShiftSummary summarize(const Shift& shift, LocalTime end) const;

  ShopData& data_;
  Clock clock_;
  // The highest number per prefix among the sales seen so far, and how many sales were seen: a
  // sale appended later is looked at once, not every sale on every call. (The document store
  // raises the counters for the days it loads, so older sales read later are covered too.)
  std::map<std::string, int64_t> highestSeen_;
  size_t salesSeen_ = 0;
};

}  // namespace varnel
