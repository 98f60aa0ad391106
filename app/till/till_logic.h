// The till's rules that need no window: what a product tile's stock badge says, what a cart line
// shows and comes to, how the line editor and the discount sheet read what was typed, which
// customers the picker lists, what a held sale's row says, and what Enter in the search field does.
// The widgets of this folder only show these results.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace varnel {

class AppState;

using TillTranslate = std::function<std::string(std::string_view text)>;

// ---- Product tiles ------------------------------------------------------------------------------

enum class BadgeTone { negative, warning, positive };

struct TileBadge {
  std::string text;
  BadgeTone tone = BadgeTone::positive;
};

// The stock badge of a tile: none for a product that does not track stock; "Out" at 0 or below;
// otherwise the stock, in the warning tone when low, else the positive one.
std::optional<TileBadge> tileBadge(const Product& product, const Settings& settings,
                                   const TillTranslate& tr);

// ---- Cart lines ---------------------------------------------------------------------------------

// What a line comes to on its own: unit price × quantity rounded to minor units, less the line's
// own discount (not its share of the sale discount, not an added tax).
int64_t lineAmount(const CartLine& line);

// The muted line under a line's name: the unit price (with " / " and the translated unit when the
// unit is not "pc") and, when the line has a discount, "Discount: {n}".
std::string lineSubText(const CartLine& line, const Currency& currency, const TillTranslate& tr);

// "{n} items" with the sum of the quantities.
std::string itemsText(double quantity, const TillTranslate& tr);

// The line editor's discount button: "Add discount", or "Discount: {n}" with the percentage in its
// shortest text with at least one decimal ("10.0%") or the amount.
std::string discountButtonText(const Discount& discount, const Currency& currency,
                               const TillTranslate& tr);

// The stepper's "Less": one fewer, or 0 (the line goes) when that is below 0.001.
double lessQuantity(double qty);

// What the line editor's "Save" applies, or none when the quantity is not above 0 once rounded to
// three decimals (at most 1,000,000), or the price does not read or is below 0.
struct LineChange {
  double qty = 0;
  int64_t unitPrice = 0;
};
std::optional<LineChange> readLineChange(std::string_view qtyText, std::string_view priceText,
                                         const Currency& currency);

// ---- Discount sheet -----------------------------------------------------------------------------

// The sheet's starting mode and text for a discount.
struct DiscountDraft {
  bool amountMode = false;
  std::string text;
};
DiscountDraft discountDraft(const Discount& discount, const Currency& currency);

// "Apply": the discount (none when 0), or the message key of what is wrong.
struct DiscountReading {
  std::optional<Discount> discount;
  std::string_view error;  // empty when read
};
DiscountReading readDiscount(bool amountMode, std::string_view text, const Currency& currency);

// ---- Customer picker ----------------------------------------------------------------------------

inline constexpr size_t kPickerRows = 30;

// The customers whose lower-cased name contains the trimmed, lower-cased query or, failing that,
// whose phone contains it; every customer for a blank query; ordered by name, at most `limit`.
std::vector<std::shared_ptr<Customer>> pickerCandidates(const ShopData& data, std::string_view query,
                                                        size_t limit = kPickerRows);

// "owes " and the balance for a customer who owes at least one minor unit, else empty.
std::string owesText(const Customer& customer, const Currency& currency);

// ---- Held sales ---------------------------------------------------------------------------------

// "{n} items · total".
std::string heldTitle(const Cart& cart, const Settings& settings, const TillTranslate& tr);
// "5 Mar 2025, 10:30" and, with a customer, " · " and the name, passed through `isolate` (the
// frame's isolation of names) when one is given.
std::string heldSubtitle(const Cart& cart, const TillTranslate& tr, const TillTranslate& isolate = {});

// ---- Search field -------------------------------------------------------------------------------

enum class SubmitResult {
  blank,      // nothing typed: nothing happens
  added,      // a code or a single match was added: the field empties
  several,    // two or more matches: the text stays and the grid shows them
  noMatch,    // nothing matches: the message shows and the text stays
};

// Enter in the search field: a whole barcode or SKU first, then a search of every category that
// adds the product when it is the only match. An add past the cart's limits throws OpError.
SubmitResult submitSearchText(AppState& state, std::string_view text);

}  // namespace varnel
