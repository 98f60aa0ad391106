/*
 * Works out the products screen's figures and turns typed text into records, without touching any
 * widget. Functions that read a form return either the value or a FieldRefusal that names the
 * message to show, and they leave their inputs unchanged. For an edit, productFormTextsFor fills
 * the form, readProductForm checks it, and applyEditedFields carries only the changed fields over
 * to the current record. A delivery starts with newReceiveLine, follows the typing through the two
 * setters, and is read afresh from its texts by prepareReceiveSubmission.
 */
#include "products/product_rules.h"

#include <cmath>
#include <string>
#include <utility>

#include "io/money_text.h"
#include "io/text_util.h"
#include "model/rounding.h"
#include "model/money_math.h"
#include "ops/product_search.h"

namespace varnel {

namespace {

std::string trimmed(std::string_view text) { return std::string(trimText(text)); }

}  // namespace

// ---- The list ---------------------------------------------------------------------------------

ProductsOverview computeProductsOverview(const ShopData& data, std::string_view searchText,
                                         bool lowStockOnly) {
  ProductsOverview out;
  out.shown = searchProducts(data, searchText, kProductsScreenLimit);
  if (lowStockOnly) {
    std::erase_if(out.shown, [&](const std::shared_ptr<Product>& p) {
      return !isLowStock(*p, data.settings);
    });
  }
  // These figures cover the whole catalogue, so neither the search text nor the low-stock filter
  // changes them.
  for (const auto& product : data.products) {
    if (product->active) ++out.productCount;
    if (isLowStock(*product, data.settings)) ++out.lowStockCount;
  }
  out.stockValue = stockValueAtCost(data);
  return out;
}

StockTone stockTone(const Product& product, const Settings& settings) {
  if (product.stock <= 0) return StockTone::negative;
  // The product's own level wins even when it is 0; the store default applies only where none is
  // set. With a level of 5, a stock of 5 is a warning and 6 is positive, while 0 and below were
  // already negative.
  const double alert = product.lowStockAt.value_or(settings.lowStockDefault);
  if (product.stock <= alert) return StockTone::warning;
  return StockTone::positive;
}

std::string stockBadgeText(const Product& product) {
  return formatQty(product.stock) + " " + product.unit;
}

std::string productSubtitle(const Product& product, const Currency& currency,
                            const Translator& translator) {
  // In a right-to-left language each part is one isolated run: the parts follow each other from
  // the right, and a code, a barcode or a Latin category keeps its own order inside its part.
  std::string out = translator.isolated(formatMoney(product.price, currency));
  // The separator is added together with its part, so an empty category, SKU or barcode leaves no
  // stray dot behind.
  auto add = [&](const std::string& part) {
    out += " \u00B7 ";
    out += translator.isolated(part);
  };
  if (!product.category.empty()) add(product.category);
  if (!product.sku.empty()) add(translator.translate("SKU {sku}", {{"sku", product.sku}}));
  if (!product.barcode.empty()) add(product.barcode);
  return out;
}

// ---- Reading typed figures --------------------------------------------------------------------

std::optional<double> readRealNumber(std::string_view text) {
  return readDecimalReal(trimText(text));
}

std::optional<double> readStockFigure(std::string_view text) {
  std::optional<double> value = readRealNumber(text);
  // The limit is tested on the absolute value, so negative stock is accepted down to the same
  // distance from zero.
  if (!value || std::fabs(*value) > kMaxStockFigure) return std::nullopt;
  double rounded = roundQty3(*value);
  // Negative zero compares equal to 0, so a tiny negative figure that rounds away comes back as
  // plain 0.
  return rounded == 0 ? 0.0 : rounded;  // no "-0" stock
}

// Reads the text twice to tell the two refusals apart: once the first reading has succeeded, the
// second can fail only because the figure is out of range.
std::variant<double, FieldRefusal> readCountedQuantity(std::string_view text) {
  std::optional<double> value = readRealNumber(text);
  if (!value) return FieldRefusal{std::string(kEnterNumber), {}};
  std::optional<double> figure = readStockFigure(text);
  if (!figure) return FieldRefusal{std::string(kCountOutOfRange), {}};
  return *figure;
}

// ---- The product editor -----------------------------------------------------------------------

ProductFormTexts productFormTextsFor(const Product& product, bool isNew, const Currency& currency) {
  ProductFormTexts t;
  t.barcode = product.barcode;
  t.sku = product.sku;
  t.category = product.category;
  t.unit = product.unit;
  t.trackStock = product.trackStock;
  // A new product takes over codes, category, unit and stock tracking from the given record, but
  // name, price and cost are not filled in from it.
  if (isNew) {
    t.stock = "0";
    return t;
  }
  t.name = product.name;
  t.price = formatMoneyPlain(product.price, currency);
  t.cost = formatMoneyPlain(product.cost, currency);
  if (product.taxRate) t.taxRate = formatQty(*product.taxRate);
  t.stock = formatQty(product.stock);
  if (product.lowStockAt) t.lowStock = formatQty(*product.lowStockAt);
  return t;
}

// Stops at the first refusal, in the order name and price, tax rate, cost, opening stock, alert
// level. The result starts as a copy of working, so whatever the form does not show is kept.
std::variant<Product, FieldRefusal> readProductForm(const ProductFormTexts& texts,
                                                    const Product& working, bool isNew,
                                                    const Currency& currency) {
  const std::string name = trimmed(texts.name);
  const std::optional<int64_t> price = parseMoney(texts.price, currency);
  // A price of 0 is allowed. A missing name and an unreadable or negative price share one message.
  if (name.empty() || !price || *price < 0) return FieldRefusal{std::string(kEnterNameAndPrice), {}};

  std::optional<double> taxRate;
  std::string taxText = trimmed(texts.taxRate);
  if (!taxText.empty()) {
    // Lets "15 %" be typed: the sign is removed, the space left behind is trimmed by
    // readRealNumber, and 15 remains. Both 0 and 100 are accepted, and an empty field leaves the
    // rate unset.
    std::erase(taxText, '%');
    taxRate = readRealNumber(taxText);
    if (!taxRate || *taxRate < 0 || *taxRate > 100) return FieldRefusal{std::string(kTaxRateRange), {}};
  }

  // A cost that was typed but does not read is refused rather than taken as 0: a zero cost
  // overstates profit and the next delivery would average from it.
  int64_t cost = 0;
  if (!isBlankText(texts.cost)) {
    std::optional<int64_t> read = parseMoney(texts.cost, currency);
    if (!read) return FieldRefusal{std::string(kCostUnreadable), {}};
    if (*read < 0) return FieldRefusal{std::string(kCostNegative), {}};
    cost = *read;
  }

  double openingStock = working.stock;
  // The stock text counts only for a new product, where a blank means 0. For an existing one it is
  // not read at all, and the stock stays as it is in working.
  if (isNew) {
    openingStock = 0;
    if (!isBlankText(texts.stock)) {
      std::optional<double> read = readStockFigure(texts.stock);
      if (!read) return FieldRefusal{std::string(kOpeningStockUnreadable), {}};
      openingStock = *read;
    }
  }

  Product p = working;
  p.name = name;
  p.price = *price;
  p.cost = cost;
  p.sku = trimmed(texts.sku);
  p.barcode = trimmed(texts.barcode);
  p.category = trimmed(texts.category);
  p.unit = trimmed(texts.unit);
  // A product always has a unit, since the stock badge prints it after the quantity.
  if (p.unit.empty()) p.unit = "pc";
  p.taxRate = taxRate;
  p.trackStock = texts.trackStock;
  // An empty alert level means the store default; one that was typed but does not read is
  // refused, never dropped in silence as if the field had been left empty.
  p.lowStockAt = std::nullopt;
  if (!isBlankText(texts.lowStock)) {
    p.lowStockAt = readStockFigure(texts.lowStock);
    if (!p.lowStockAt) return FieldRefusal{std::string(kLowStockUnreadable), {}};
  }
  p.active = true;
  if (isNew) p.stock = openingStock;
  return p;
}

// A field counts as edited when its text differs from the one the form opened with. If the price
// was changed elsewhere while the form was open and only the name was typed, the new name is
// stored and the other price stays. Stock is not copied at all, so sales made meanwhile are not
// undone.
Product applyEditedFields(const Product& current, const Product& edited,
                          const ProductFormTexts& opened, const ProductFormTexts& typed) {
  Product p = current;
  if (typed.name != opened.name) p.name = edited.name;
  if (typed.price != opened.price) p.price = edited.price;
  if (typed.cost != opened.cost) p.cost = edited.cost;
  if (typed.barcode != opened.barcode) p.barcode = edited.barcode;
  if (typed.sku != opened.sku) p.sku = edited.sku;
  if (typed.category != opened.category) p.category = edited.category;
  if (typed.unit != opened.unit) p.unit = edited.unit;
  if (typed.taxRate != opened.taxRate) p.taxRate = edited.taxRate;
  if (typed.trackStock != opened.trackStock) p.trackStock = edited.trackStock;
  if (typed.lowStock != opened.lowStock) p.lowStockAt = edited.lowStockAt;
  // The form has no control for `active`: a product hidden meanwhile (an import, a delete) stays
  // hidden.
  return p;
}

// ---- The receive-stock sheet ------------------------------------------------------------------

ReceiveDraftLine newReceiveLine(const Product& product, const Currency& currency) {
  // Number and text are set as pairs: the numbers feed the running total, the texts are what the
  // fields show and what is finally submitted.
  ReceiveDraftLine line;
  line.productId = product.id;
  line.productName = product.name;
  line.qty = 1;
  line.unitCost = product.cost;
  line.qtyText = formatQty(1);
  line.costText = formatMoneyPlain(product.cost, currency);
  return line;
}

void followReceiveProduct(ReceiveDraftLine& line, const Product& product, const Currency& currency) {
  line.productName = product.name;
  // Once the user has typed a cost, a change to the product no longer replaces it; the name is
  // still refreshed.
  if (line.costTyped) return;
  line.unitCost = product.cost;
  line.costText = formatMoneyPlain(product.cost, currency);
}

void setReceiveQtyText(ReceiveDraftLine& line, std::string text) {
  // Text that does not read leaves the last good quantity in place, so the running total does not
  // jump while someone is typing. The parsing has to come before the move, which empties text.
  if (std::optional<double> qty = parseQty(text)) line.qty = *qty;
  line.qtyText = std::move(text);
}

void setReceiveCostText(ReceiveDraftLine& line, std::string text, const Currency& currency) {
  if (std::optional<int64_t> cost = parseMoney(text, currency)) line.unitCost = *cost;
  line.costText = std::move(text);
  // Set even when the text does not read, so followReceiveProduct cannot overwrite what the user
  // is in the middle of typing.
  line.costTyped = true;
}

int64_t receiveDraftTotal(const std::vector<ReceiveDraftLine>& lines) {
  int64_t total = 0;
  for (const ReceiveDraftLine& line : lines) {
    // Each line is rounded before it is added, so the total equals the sum of the line amounts.
    // Two lines of 1.5 at a cost of 333 come to 500 each and 1000 together, where rounding only
    // the sum would give 999.
    total = addMoney(total, roundHalfAway(line.qty * static_cast<double>(line.unitCost)));
  }
  return total;
}

// Goes through the lines in order and returns the first refusal, with the product's name so the
// user can find the line. It changes neither the shop data nor the draft.
std::variant<ReceiveSubmission, FieldRefusal> prepareReceiveSubmission(
    const ShopData& data, const std::vector<ReceiveDraftLine>& lines, bool hasSupplier,
    std::string_view paidText, const Currency& currency) {
  if (lines.empty()) return FieldRefusal{std::string(kAddOneProduct), {}};
  ReceiveSubmission out;
  int64_t total = 0;
  for (const ReceiveDraftLine& draft : lines) {
    // The quantity and cost received are what the fields show now, never an earlier reading.
    std::optional<double> qty = parseQty(draft.qtyText);
    // parseQty accepts 0.0004, which rounds to 0: nothing to receive.
    if (!qty || !(*qty > 0)) {
      return FieldRefusal{std::string(kLineQtyUnreadable), {{"name", draft.productName}}};
    }
    std::optional<int64_t> cost = parseMoney(draft.costText, currency);
    if (!cost) return FieldRefusal{std::string(kLineCostUnreadable), {{"name", draft.productName}}};
    // The draft holds only an id, and the product may have been removed since the line was added.
    // The message therefore uses the name kept in the draft.
    std::shared_ptr<Product> product = data.products.find(draft.productId);
    if (!product) return FieldRefusal{std::string(kLineProductGone), {{"name", draft.productName}}};
    out.lines.push_back(ReceiveLine{product, *qty, *cost});
    // The same rounding per line as in receiveDraftTotal, so the two totals agree as long as the
    // numbers match their texts.
    total = addMoney(total, roundHalfAway(*qty * static_cast<double>(*cost)));
  }
  // Without a supplier there is nobody to owe, so the whole total counts as paid and the paid text
  // is ignored. With a supplier, a blank field leaves the paid amount at its initial value.
  if (!hasSupplier) {
    out.paid = total;
  } else if (!isBlankText(paidText)) {
    // Taking an unreadable amount as 0 would book the whole delivery as owed, and the cash
    // already handed over would be paid a second time.
    std::optional<int64_t> paid = parseMoney(paidText, currency);
    if (!paid) return FieldRefusal{std::string(kPaidUnreadable), {}};
    out.paid = *paid;
  }
  return out;
}

}  // namespace varnel
