// The rules of the Products tab that run without a window: what the list shows (its rows, the
// low-stock count, the product count and the stock value), the stock badge's tone, the texts of a
// row, and reading the figures typed into the editor, the stock count and the delivery sheet.
//
// Every reading here refuses a field whose text is there but does not read, rather than taking it
// as 0: a cost, an opening stock, a counted quantity or an amount paid that silently became 0
// would overstate profit, lose stock or owe a supplier twice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/translation.h"
#include "model/placeholders.h"
#include "model/records.h"
#include "ops/operations.h"

namespace varnel {

// ---- The list ---------------------------------------------------------------------------------

struct ProductsOverview {
  std::vector<std::shared_ptr<Product>> shown;  // search order, low-stock filter applied
  int64_t lowStockCount = 0;                    // over the whole catalogue
  int64_t productCount = 0;                     // active products of the whole catalogue
  int64_t stockValue = 0;                       // at cost, minor units
};

ProductsOverview computeProductsOverview(const ShopData& data, std::string_view searchText,
                                         bool lowStockOnly);

// The badge colour of a product that tracks stock: out (0 or less), low (at most its alert level
// or the store's), else fine. Out wins even when the alert level is below 0.
enum class StockTone { negative, warning, positive };
StockTone stockTone(const Product& product, const Settings& settings);

// "48 pc": the stock and the unit.
std::string stockBadgeText(const Product& product);

// The row's second line: price, category, "SKU {sku}" and barcode, those that apply, joined by
// " · ".
std::string productSubtitle(const Product& product, const Currency& currency,
                            const Translator& translator);

// ---- Reading typed figures --------------------------------------------------------------------

// A field message: an English text that is its translation key, with its values.
struct FieldRefusal {
  std::string message;
  Placeholders values;
};

// A decimal number with a point: blanks around it ignored, an optional sign, digits, an optional
// fraction and exponent, finite. A text with a comma does not read: "1,250" may be a German 1.25
// or an English 1250, and the field's message asks again rather than guess.
std::optional<double> readRealNumber(std::string_view text);

// The largest size of a typed stock figure (a count, an opening stock, an alert level).
inline constexpr double kMaxStockFigure = 1000000.0;

// A typed stock figure: a real number of at most 1,000,000 in size (negative allowed), rounded to
// three decimals. A scanned barcode that lands here reads as trillions and is refused.
std::optional<double> readStockFigure(std::string_view text);

// The counted quantity of the stock-count sheet, or the message to show.
std::variant<double, FieldRefusal> readCountedQuantity(std::string_view text);

// ---- The product editor -----------------------------------------------------------------------

// The editor's field texts as typed.
struct ProductFormTexts {
  std::string name;
  std::string price;
  std::string cost;
  std::string barcode;
  std::string sku;
  std::string category;
  std::string unit;
  std::string taxRate;
  std::string stock;     // read for a new product only
  std::string lowStock;
  bool trackStock = true;
};

// The texts the editor starts with for a product (an existing one, or a fresh one for a new).
ProductFormTexts productFormTextsFor(const Product& product, bool isNew, const Currency& currency);

// The product the form describes: `working` with the typed values put in, or the first message
// that refuses the form. The stock of an existing product is never changed here.
std::variant<Product, FieldRefusal> readProductForm(const ProductFormTexts& texts,
                                                    const Product& working, bool isNew,
                                                    const Currency& currency);

// What saving the editor gives for a stored product: `current`, the product as it is now (an
// import or a sale may have changed it since the editor opened), with only the fields whose text
// differs from what the editor opened with (`opened`, against `typed`) taken from `edited`, the
// form as read. Stock and `active` are never taken from the form.
Product applyEditedFields(const Product& current, const Product& edited,
                          const ProductFormTexts& opened, const ProductFormTexts& typed);

// ---- The receive-stock sheet ------------------------------------------------------------------

// One line of the delivery being typed: the product by id (looked up again when received), the
// quantity and unit cost as last read, and the texts as typed.
struct ReceiveDraftLine {
  std::string productId;
  std::string productName;
  double qty = 1;
  int64_t unitCost = 0;
  std::string qtyText;
  std::string costText;
  bool costTyped = false;  // the user changed the unit cost
};

// A new line for the product: quantity 1 at its current cost.
ReceiveDraftLine newReceiveLine(const Product& product, const Currency& currency);

// The line after its product changed elsewhere while the sheet is open: the name follows, and so
// does the unit cost unless the user typed one.
void followReceiveProduct(ReceiveDraftLine& line, const Product& product, const Currency& currency);

// A change of the line's "Qty" text: the quantity follows when it reads (above 0, at most
// 1,000,000), else the line keeps its previous one while the text stays as typed.
void setReceiveQtyText(ReceiveDraftLine& line, std::string text);
// A change of the "Unit cost" text: the cost follows when it reads (negative included; the
// operation refuses that on saving), else the previous cost is kept.
void setReceiveCostText(ReceiveDraftLine& line, std::string text, const Currency& currency);

// The total of the lines: each line's quantity × unit cost rounded half away from zero.
int64_t receiveDraftTotal(const std::vector<ReceiveDraftLine>& lines);

// What "Add to stock" hands to the operation.
struct ReceiveSubmission {
  std::vector<ReceiveLine> lines;
  int64_t paid = 0;
};

// Reads every line's texts again (what the fields show is what is received), finds each product
// again by id, and reads the amount paid: the whole total without a supplier; with one, the typed
// amount, or 0 when the field is empty. A field that does not read refuses the delivery.
std::variant<ReceiveSubmission, FieldRefusal> prepareReceiveSubmission(
    const ShopData& data, const std::vector<ReceiveDraftLine>& lines, bool hasSupplier,
    std::string_view paidText, const Currency& currency);

// ---- Messages ---------------------------------------------------------------------------------

inline constexpr std::string_view kEnterNameAndPrice = trKey("Enter a name and a selling price.");
inline constexpr std::string_view kTaxRateRange = trKey("Tax rate must be 0 to 100.");
inline constexpr std::string_view kCostUnreadable =
    trKey("Enter the cost price as an amount, or leave it empty.");
inline constexpr std::string_view kCostNegative = trKey("Cost cannot be negative.");
inline constexpr std::string_view kOpeningStockUnreadable =
    trKey("Enter the opening stock as a number between -1,000,000 and 1,000,000.");
inline constexpr std::string_view kLowStockUnreadable =
    trKey("Enter the low stock alert as a number between -1,000,000 and 1,000,000, or leave it empty.");
inline constexpr std::string_view kEnterNumber = trKey("Enter a number.");
inline constexpr std::string_view kCountOutOfRange =
    trKey("Enter a number between -1,000,000 and 1,000,000.");
inline constexpr std::string_view kAddOneProduct = trKey("Add at least one product.");
inline constexpr std::string_view kLineQtyUnreadable =
    trKey("Enter a quantity above 0 and at most 1,000,000 for {name}.");
inline constexpr std::string_view kLineCostUnreadable = trKey("Enter a unit cost for {name}.");
inline constexpr std::string_view kLineProductGone = trKey("{name} is no longer in the product list.");
inline constexpr std::string_view kPaidUnreadable =
    trKey("Enter the amount paid now, or leave it empty.");

}  // namespace varnel
