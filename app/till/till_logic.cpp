/*
 * Turns carts, products and customers into the texts the till shows, and typed text into values it
 * can apply, with no widget involved. Prices and amounts are whole minor units; quantities and
 * percentages are reals. Text that does not read comes back as an empty optional, with a message
 * key where the caller has to say why. The two discount functions form a loop: the draft gives the
 * sheet its starting mode and text, and the reading turns the edited text back into a discount.
 * Apart from the search submit, which changes the cart through AppState, the functions here only
 * read their arguments.
 */
#include "till/till_logic.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "io/money_text.h"
#include "io/text_util.h"
#include "io/translation.h"
#include "model/placeholders.h"
#include "model/rounding.h"
#include "ops/app_state.h"
#include "ops/cart_totals.h"
#include "ops/product_search.h"
#include "ops/text_fold.h"

namespace varnel {

namespace {

// An empty function gives the key back unchanged, so a caller with no translator still gets the
// English text.
std::string trOrKey(const TillTranslate& tr, std::string_view text) {
  return tr ? tr(text) : std::string(text);
}

std::string fill(const std::string& text, std::string_view name, const std::string& value) {
  return fillPlaceholders(text, {Placeholder(name, value)});
}

// A plain decimal number: an optional sign, digits, at most one point with digits around it. No
// exponent, no comma, no blanks inside, nothing that is not finite.
std::optional<double> readPlainDecimal(std::string_view text) {
  // Anything over 64 characters is refused before it is scanned.
  if (text.empty() || text.size() > 64) return std::nullopt;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') i = 1;
  bool digits = false, point = false;
  for (size_t j = i; j < text.size(); ++j) {
    const char c = text[j];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // A lone sign or a lone point passes the loop above and is caught here.
  if (!digits) return std::nullopt;
  // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
  std::string body(text.substr(text[0] == '+' ? 1 : 0));
  double value = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value,
                                   std::chars_format::fixed);
  // The number must use up the whole text, and one too large for a double is reported through ec.
  if (ec != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The shortest text of a real with at least one decimal place: 10 -> "10.0", 12.5 -> "12.5".
std::string shortestWithDecimal(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // A value whose fixed notation does not fit the buffer becomes "0", and the next step makes that
  // "0.0".
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

// ---- Product tiles ------------------------------------------------------------------------------

std::optional<TileBadge> tileBadge(const Product& product, const Settings& settings,
                                   const TillTranslate& tr) {
  if (!product.trackStock) return std::nullopt;
  if (!(product.stock > 0)) return TileBadge{trOrKey(tr, trKey("Out")), BadgeTone::negative};
  return TileBadge{formatQty(product.stock),
                   isLowStock(product, settings) ? BadgeTone::warning : BadgeTone::positive};
}

// ---- Cart lines ---------------------------------------------------------------------------------

int64_t lineAmount(const CartLine& line) {
  // The product is rounded before the discount is taken, so a percentage works on whole minor
  // units: 333 × 1.5 is 499.5, which rounds to 500, and the discount is worked out from 500.
  const int64_t gross = roundHalfAway(static_cast<double>(line.unitPrice) * line.qty);
  return gross - discountAmount(line.discount, gross);
}

std::string lineSubText(const CartLine& line, const Currency& currency, const TillTranslate& tr) {
  std::string text = formatMoney(line.unitPrice, currency);
  // A line without a product counts as "pc", so no unit is written after its price.
  const std::string unit = line.product ? line.product->unit : std::string("pc");
  if (unit != "pc") text += " / " + trOrKey(tr, unit);
  if (!line.discount.isNone()) {
    // A percentage above 0 wins over an amount, here as in the discount button's text and the
    // sheet's draft.
    const std::string n = line.discount.percent > 0 ? formatQty(line.discount.percent) + "%"
                                                    : formatMoney(line.discount.amount, currency);
    text += " · " + fill(trOrKey(tr, trKey("Discount: {n}")), "n", n);
  }
  return text;
}

std::string itemsText(double quantity, const TillTranslate& tr) {
  return fill(trOrKey(tr, trKey("{n} items")), "n", formatQty(quantity));
}

std::string discountButtonText(const Discount& discount, const Currency& currency,
                               const TillTranslate& tr) {
  if (discount.isNone()) return trOrKey(tr, trKey("Add discount"));
  const std::string n = discount.percent > 0 ? shortestWithDecimal(discount.percent) + "%"
                                             : formatMoney(discount.amount, currency);
  return fill(trOrKey(tr, trKey("Discount: {n}")), "n", n);
}

double lessQuantity(double qty) {
  const double less = qty - 1;
  // 2.5 gives 1.5 and 1 gives 0; 0.5 would give -0.5 and becomes 0 as well, so the result is never
  // negative.
  return less < 0.001 ? 0 : less;
}

std::optional<LineChange> readLineChange(std::string_view qtyText, std::string_view priceText,
                                         const Currency& currency) {
  // parseQty checks the typed value before it rounds: "0.0004" gives 0, which would remove the
  // line instead of changing it. How far a line and the sale may go is the cart's own rule
  // (cart_edit.h), judged when the change is applied.
  const std::optional<double> qty = parseQty(qtyText);
  const std::optional<int64_t> price = parseMoney(priceText, currency);
  // A price of 0 passes but a quantity of 0 does not. One unreadable field refuses the whole
  // change.
  if (!qty || !(*qty > 0) || !price || *price < 0) return std::nullopt;
  return LineChange{*qty, *price};
}

// ---- Discount sheet -----------------------------------------------------------------------------

DiscountDraft discountDraft(const Discount& discount, const Currency& currency) {
  if (discount.amount != 0 && !(discount.percent > 0)) {
    return {true, formatMoneyPlain(discount.amount, currency)};
  }
  if (discount.percent > 0) return {false, formatQty(discount.percent)};
  // No discount opens the sheet in percent mode with an empty field.
  return {false, {}};
}

DiscountReading readDiscount(bool amountMode, std::string_view text, const Currency& currency) {
  if (amountMode) {
    const std::optional<int64_t> amount = parseMoney(text, currency);
    if (!amount || *amount < 0) return {std::nullopt, trKey("Enter an amount.")};
    // Typing 0 is a valid reading that clears the discount, not an error; the same holds for a
    // percentage below.
    return {*amount == 0 ? Discount::none() : Discount::ofAmount(*amount), {}};
  }
  const std::optional<double> value = readPlainDecimal(trimText(text));
  // Both ends are allowed: 0 and 100 read, 100.5 does not. "12,5" fails earlier, as the reader
  // takes no comma.
  if (!value || !(*value >= 0) || *value > 100) {
    return {std::nullopt, trKey("Enter a percentage from 0 to 100.")};
  }
  return {*value == 0 ? Discount::none() : Discount::ofPercent(*value), {}};
}

// ---- Customer picker ----------------------------------------------------------------------------

std::vector<std::shared_ptr<Customer>> pickerCandidates(const ShopData& data, std::string_view query,
                                                        size_t limit) {
  const std::string q = lowerQuery(query);
  std::vector<std::shared_ptr<Customer>> found;
  for (const auto& customer : data.customers) {
    if (q.empty() || lowerText(customer->name).find(q) != std::string::npos ||
        customer->phone.find(q) != std::string::npos) {
      found.push_back(customer);
    }
  }
  // Sorting comes before the cut, so the limit keeps the first customers by name and not the first
  // stored. Equal names stay in stored order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return compareByName(*a, *b) < 0; });
  if (found.size() > limit) found.resize(limit);
  return found;
}

std::string owesText(const Customer& customer, const Currency& currency) {
  // A balance of 0 or below gives an empty text, which makes the picker's row hide its end label.
  if (customer.balance < 1) return {};
  return "owes " + formatMoney(customer.balance, currency);
}

// ---- Held sales ---------------------------------------------------------------------------------

std::string heldTitle(const Cart& cart, const Settings& settings, const TillTranslate& tr) {
  // The total is worked out on each call from the settings passed in, not read from the held cart.
  return itemsText(cart.cartQuantity(), tr) + " · " +
         formatMoney(computeCartTotals(cart, settings).total, settings.currency);
}

std::string heldSubtitle(const Cart& cart, const TillTranslate& tr, const TillTranslate& isolate) {
  std::string text = formatDate(cart.createdAt, tr) + ", " + formatTime(cart.createdAt);
  if (cart.customer) text += " · " + (isolate ? isolate(cart.customer->name) : cart.customer->name);
  return text;
}

// ---- Search field -------------------------------------------------------------------------------

SubmitResult submitSearchText(AppState& state, std::string_view text) {
  const std::string_view code = trimText(text);
  if (code.empty()) return SubmitResult::blank;
  // The exact code goes first, so a product whose code also turns up in a wider search is still
  // added at once.
  if (state.addByCode(code)) return SubmitResult::added;
  const auto found = searchProducts(state.data(), code, kTillEnterLimit);
  // This relies on kTillEnterLimit being at least 2: with a limit of 1, several matches would look
  // like a single one and the first would be added.
  if (found.size() == 1) {
    state.addToCart(found.front());
    return SubmitResult::added;
  }
  return found.empty() ? SubmitResult::noMatch : SubmitResult::several;
}

}  // namespace varnel
