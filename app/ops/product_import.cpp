#include "ops/product_import.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <utility>

#include "io/csv_writer.h"
#include "io/import_file.h"
#include "io/money_text.h"
#include "io/text_util.h"
#include "model/record_id.h"
#include "ops/text_fold.h"
#include "storage/data_folder.h"

namespace varnel {

namespace {

constexpr size_t kNoPosition = static_cast<size_t>(-1);

bool isAsciiKeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string decimalText(size_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, res.ptr);
}

// The text with every occurrence of `c` removed.
std::string withoutChar(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
    if (ch != c) out.push_back(ch);
  return out;
}

// "yes" or "no" as our export writes the active flag, and "true" or "false", in any case; none for
// anything else.
std::optional<bool> readActiveCell(std::string_view cell) {
  const std::string text = lowerText(cell);
  if (text == "yes" || text == "true") return true;
  if (text == "no" || text == "false") return false;
  return std::nullopt;
}

// The code as a spreadsheet writes it back after reading it as a number: for a code of plain
// decimal form (an optional sign, digits, an optional fraction; no exponent) the "+" and the
// leading zeros go, so do trailing zeros of the fraction and a point left without one, and zero
// loses its sign ("007" gives "7", "+1" gives "1", "1.50" gives "1.5", "-0" gives "0"). None for
// a code of any other form, which a spreadsheet keeps as text.
std::optional<std::string> spreadsheetNumberForm(std::string_view code) {
  size_t i = 0;
  const bool negative = !code.empty() && code.front() == '-';
  if (!code.empty() && (code.front() == '+' || code.front() == '-')) ++i;
  const size_t wholeStart = i;
  while (i < code.size() && code[i] >= '0' && code[i] <= '9') ++i;
  std::string_view whole = code.substr(wholeStart, i - wholeStart);
  std::string_view fraction;
  if (i < code.size() && code[i] == '.') {
    const size_t fractionStart = ++i;
    while (i < code.size() && code[i] >= '0' && code[i] <= '9') ++i;
    fraction = code.substr(fractionStart, i - fractionStart);
  }
  if (i != code.size() || (whole.empty() && fraction.empty())) return std::nullopt;
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  fraction.remove_suffix(fraction.size() - (fraction.find_last_not_of('0') + 1));
  std::string out;
  if (negative && !(whole.empty() && fraction.empty())) out.push_back('-');
  out.append(whole.empty() ? std::string_view("0") : whole);
  if (!fraction.empty()) {
    out.push_back('.');
    out.append(fraction);
  }
  return out;
}

// True when `incoming` is the stored code as a spreadsheet that read it as a number wrote it back:
// the same number, written shorter ("7" or "07" for "007", "1" for "+1", "17" for
// "0000000000017"). A spreadsheet only ever drops characters, so a longer code is another code.
bool spreadsheetRewrote(std::string_view incoming, std::string_view stored) {
  if (incoming.size() >= stored.size()) return false;
  const std::optional<std::string> form = spreadsheetNumberForm(incoming);
  return form && form == spreadsheetNumberForm(stored);
}

// Trims the cell where it stands.
void trimInPlace(std::string& cell) {
  const std::string_view t = trimText(cell);
  if (t.size() == cell.size()) return;
  const size_t start = static_cast<size_t>(t.data() - cell.data());
  const size_t length = t.size();
  cell.erase(start + length);
  cell.erase(0, start);
}

// New product ids, drawn from the random source in blocks rather than one system call per row.
class IdPool {
 public:
  std::string next() {
    if (used_ == ids_.size()) {
      ids_ = newRecordIds(kBlock);
      used_ = 0;
    }
    return std::move(ids_[used_++]);
  }

 private:
  static constexpr size_t kBlock = 512;
  std::vector<std::string> ids_;
  size_t used_ = 0;
};

}  // namespace

// ---- Import table ---------------------------------------------------------------------------

std::optional<size_t> ImportTable::columnOf(std::string_view key) const {
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return i;
  return std::nullopt;
}

ImportRowCells::ImportRowCells(size_t width, std::span<const Stored> stored)
    : width_(static_cast<uint32_t>(width)), count_(static_cast<uint32_t>(stored.size())) {
  size_t text = 0;
  for (const Stored& cell : stored) text += cell.text.size();
  data_.reserve(stored.size() * 2 * sizeof(uint32_t) + text);
  uint32_t end = 0;
  for (const Stored& cell : stored) {
    end += static_cast<uint32_t>(cell.text.size());
    const uint32_t entry[2] = {cell.column, end};
    data_.append(reinterpret_cast<const char*>(entry), sizeof entry);
  }
  for (const Stored& cell : stored) data_.append(cell.text);
}

std::string_view ImportRowCells::operator[](size_t column) const {
  // Binary search over the entries, read with memcpy as the buffer gives no alignment.
  auto entryAt = [this](size_t i, size_t half) {
    uint32_t value;
    std::memcpy(&value, data_.data() + (2 * i + half) * sizeof(uint32_t), sizeof value);
    return value;
  };
  size_t lo = 0, hi = count_;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (entryAt(mid, 0) < column) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == count_ || entryAt(lo, 0) != column) return {};
  const size_t texts = static_cast<size_t>(count_) * 2 * sizeof(uint32_t);
  const size_t start = lo == 0 ? 0 : entryAt(lo - 1, 1);
  return std::string_view(data_).substr(texts + start, entryAt(lo, 1) - start);
}

std::string_view ImportTable::cell(const ImportRow& row, std::string_view key) const {
  std::optional<size_t> column = columnOf(key);
  if (!column || *column >= row.cells.size()) return {};
  return row.cells[*column];
}

std::string normaliseHeaderKey(std::string_view cell, size_t index) {
  // Lower-casing comes first so that letters whose lower-case form is a-z (such as the Kelvin
  // sign) count; white space, punctuation and every other character are then dropped, which also
  // covers collapsing and trimming white space.
  const std::string lowered = lowerText(cell);
  std::string key;
  key.reserve(lowered.size());
  for (char c : lowered)
    if (isAsciiKeyChar(c)) key.push_back(c);
  if (key.empty()) return "column" + decimalText(index + 1);
  // Names of built-in members of script objects never become keys, so the keys stay safe
  // wherever they are used as an object's property names.
  if (key == "__proto__" || key == "prototype" || key == "constructor") {
    return "column_" + decimalText(index + 1);
  }
  return key;
}

std::vector<std::string> uniqueColumnKeys(const std::vector<std::string>& header) {
  std::vector<std::string> keys;
  keys.reserve(header.size());
  std::unordered_map<std::string, size_t> uses;
  std::unordered_set<std::string> taken;
  for (size_t i = 0; i < header.size(); ++i) {
    std::string key = normaliseHeaderKey(header[i], i);
    size_t& count = uses[key];
    ++count;
    std::string unique = key;
    if (count > 1 || taken.count(unique)) {
      // A suffixed key may already stand for another column ("column_2" of a renamed header):
      // go on counting until the key is free.
      size_t n = std::max<size_t>(count, 2);
      do {
        unique = key + "_" + decimalText(n);
        ++n;
      } while (taken.count(unique));
      count = n - 1;
    }
    taken.insert(unique);
    keys.push_back(std::move(unique));
  }
  return keys;
}

namespace {

// Builds the import table from a reader's rows as they come: the first row is the header, later
// rows that are not blank become the numbered data rows, each keeping its trimmed cells that hold
// text, of every column under the header or only of the recognised ones.
class ImportTableBuilder final : public ImportRowSink {
 public:
  explicit ImportTableBuilder(bool onlyRecognised) : onlyRecognised_(onlyRecognised) {}

  void takeRow(ImportCells& cells) override {
    ++taken_;
    if (taken_ == 1) {
      takeHeader(cells);
      return;
    }
    const bool blank =
        std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return isBlankText(c); });
    if (blank) return;
    const size_t width = table_.keys.size();
    const size_t last = std::min(cells.size(), width);
    stored_.clear();
    for (size_t c = 0; c < last; ++c) {
      if (onlyRecognised_ && !kept_[c]) continue;
      const std::string_view text = trimText(cells[c]);
      if (!text.empty()) stored_.push_back({static_cast<uint32_t>(c), text});
    }
    ImportRow& row = table_.rows.emplace_back();
    row.number = static_cast<int64_t>(table_.rows.size()) + 1;
    row.cells = ImportRowCells(width, stored_);
  }

  ImportTable finish() {
    if (taken_ < 2) throw ImportError(kImportNoDataMessage);
    return std::move(table_);
  }

 private:
  void takeHeader(ImportCells& cells) {
    table_.header = std::move(cells);
    cells.clear();
    for (std::string& cell : table_.header) trimInPlace(cell);
    table_.keys = uniqueColumnKeys(table_.header);
    if (!onlyRecognised_) return;
    kept_.assign(table_.keys.size(), false);
    for (const auto& [field, key] : recogniseColumns(table_)) {
      if (const std::optional<size_t> column = table_.columnOf(key)) kept_[*column] = true;
    }
  }

  const bool onlyRecognised_;
  ImportTable table_;
  size_t taken_ = 0;
  std::vector<bool> kept_;  // by column, when only the recognised columns are kept
  std::vector<ImportRowCells::Stored> stored_;
};

}  // namespace

ImportTable buildImportTable(ImportRows rows) {
  if (rows.size() < 2) throw ImportError(kImportNoDataMessage);
  ImportTableBuilder builder(false);
  for (ImportCells& cells : rows) {
    builder.takeRow(cells);
    // Each reader row is let go once it is in the table, so the two never both stand whole.
    ImportCells().swap(cells);
  }
  return builder.finish();
}

ImportTable parseImportFile(std::string_view bytes, std::string_view fileName) {
  ImportTableBuilder builder(true);
  readImportFileRows(bytes, fileName, builder);
  return builder.finish();
}

// ---- Column recognition ---------------------------------------------------------------------

const std::vector<ImportFieldSynonyms>& importSynonyms() {
  static const std::vector<ImportFieldSynonyms> table = {
      {ImportField::name, {"name", "product", "productname", "item", "itemname", "description", "title"}},
      {ImportField::sku, {"sku", "code", "itemcode", "productcode", "ref", "reference"}},
      {ImportField::barcode, {"barcode", "ean", "upc", "gtin", "ean13"}},
      {ImportField::category, {"category", "department", "group", "type"}},
      {ImportField::price, {"price", "saleprice", "sellingprice", "unitprice", "mrp", "retailprice"}},
      {ImportField::cost, {"cost", "costprice", "purchaseprice", "buyprice"}},
      {ImportField::stock, {"stock", "qty", "quantity", "onhand", "instock", "inventory"}},
      {ImportField::tax, {"tax", "taxrate", "vat", "gst", "tax%", "vat%"}},
      {ImportField::unit, {"unit", "uom"}},
      {ImportField::low, {"lowstock", "reorder", "reorderlevel", "minstock", "alert", "lowstockat"}},
      {ImportField::active, {"active"}},
  };
  return table;
}

std::string recognitionText(std::string_view headerCell) {
  const std::string lowered = lowerText(headerCell);
  std::string out;
  out.reserve(lowered.size());
  size_t i = 0;
  while (i < lowered.size()) {
    char32_t cp = 0;
    const size_t len = readCodePoint(lowered, i, cp);
    const bool dropped = isWhiteSpaceCodePoint(cp) || cp == U'_' || cp == U'-' || cp == U'.' ||
                         cp == U'(' || cp == U')';
    if (!dropped) out.append(lowered, i, len);
    i += len;
  }
  return out;
}

ImportColumns recogniseColumns(const ImportTable& table) {
  ImportColumns columns;
  const auto& synonyms = importSynonyms();
  for (size_t c = 0; c < table.keys.size(); ++c) {
    const std::string_view cell = c < table.header.size() ? std::string_view(table.header[c]) : "";
    const std::string text = recognitionText(cell.empty() ? std::string_view(table.keys[c]) : cell);
    for (const ImportFieldSynonyms& entry : synonyms) {
      if (columns.count(entry.field)) continue;
      if (std::find(entry.synonyms.begin(), entry.synonyms.end(), text) != entry.synonyms.end()) {
        columns.emplace(entry.field, table.keys[c]);
        break;
      }
    }
  }
  return columns;
}

// ---- Matching -------------------------------------------------------------------------------

ImportMatchIndex::ImportMatchIndex(const RecordMap<Product>& products) : products_(products) {
  byBarcode_.reserve(products.size());
  byLowerSku_.reserve(products.size());
  auto addRewritable = [](RewritablePositions& index, const std::string& code, size_t at) {
    std::optional<std::string> form = spreadsheetNumberForm(code);
    if (form && *form != code) index[std::move(*form)].push_back(at);
  };
  for (size_t i = 0; i < products.size(); ++i) {
    const Product& p = *products.at(i);
    // emplace keeps the first position of a code that several products share.
    if (!p.barcode.empty()) byBarcode_.emplace(p.barcode, i);
    if (!p.sku.empty()) byLowerSku_.emplace(lowerText(p.sku), i);
    addRewritable(rewritableBarcodes_, p.barcode, i);
    addRewritable(rewritableSkus_, p.sku, i);
  }
}

void ImportMatchIndex::findRewritten(const RewritablePositions& index, std::string_view code,
                                     std::string Product::*field, std::vector<size_t>& found) const {
  if (code.empty()) return;
  const std::optional<std::string> form = spreadsheetNumberForm(code);
  if (!form) return;
  auto it = index.find(*form);
  if (it == index.end()) return;
  for (size_t at : it->second) {
    if (spreadsheetRewrote(code, (*products_.at(at)).*field)) found.push_back(at);
  }
}

ImportMatch ImportMatchIndex::findImportMatch(std::string_view barcode, std::string_view sku) const {
  size_t best = kNoPosition;
  if (!barcode.empty()) {
    auto it = byBarcode_.find(barcode);
    if (it != byBarcode_.end()) best = it->second;
  }
  if (!sku.empty()) {
    auto it = byLowerSku_.find(lowerText(sku));
    if (it != byLowerSku_.end()) best = std::min(best, it->second);
  }
  if (best != kNoPosition) return {products_.at(best), std::nullopt};

  // Neither code is stored as it stands: a code that a spreadsheet wrote back as a number finds
  // the product that holds it in full, but only when that product is the one it can be. Two
  // stored codes that a spreadsheet writes alike ("007" and "0007" both become "7") leave no
  // way to tell which one the row meant.
  std::vector<size_t> byBarcode;
  std::vector<size_t> bySku;
  findRewritten(rewritableBarcodes_, barcode, &Product::barcode, byBarcode);
  findRewritten(rewritableSkus_, sku, &Product::sku, bySku);
  std::vector<size_t> all = byBarcode;
  all.insert(all.end(), bySku.begin(), bySku.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.empty()) return {};
  if (all.size() == 1) return {products_.at(all.front()), std::nullopt};
  // Name the code that fits several products; when each fits a different one, the SKU, which
  // then points away from the product the barcode finds.
  return {nullptr, byBarcode.size() > 1 ? ImportField::barcode : ImportField::sku};
}

// ---- Rows to products -----------------------------------------------------------------------

ImportResult rowsToProducts(const ImportTable& table, const RecordMap<Product>& products,
                            const Currency& currency) {
  ImportResult result;
  const ImportColumns columns = recogniseColumns(table);
  if (!columns.count(ImportField::name) || !columns.count(ImportField::price)) {
    result.problems.push_back({std::string(kImportNeedsColumnsMessage), {}});
    return result;
  }

  // The column of each field, resolved once.
  std::array<std::optional<size_t>, std::size(kImportFields)> columnOf{};
  for (const auto& [field, key] : columns) columnOf[static_cast<size_t>(field)] = table.columnOf(key);

  const ImportMatchIndex index(products);
  IdPool ids;
  result.products.reserve(table.rows.size());
  const bool hasStock = columnOf[static_cast<size_t>(ImportField::stock)].has_value();

  for (const ImportRow& row : table.rows) {
    auto get = [&](ImportField field) -> std::string_view {
      const std::optional<size_t>& c = columnOf[static_cast<size_t>(field)];
      if (!c || *c >= row.cells.size()) return {};
      return withoutCsvFormulaGuard(trimText(row.cells[*c]));
    };

    const std::string_view name = get(ImportField::name);
    if (name.empty()) continue;

    const std::optional<int64_t> price = parseMoney(get(ImportField::price), currency);
    if (!price || *price < 0) {
      result.problems.push_back(
          {std::string(kImportNoValidPriceMessage), {{"row", row.number}, {"name", name}}});
      continue;
    }

    // The first filled cell that does not read, if any: the row is then left out whole.
    std::optional<ImportField> unreadable;
    auto note = [&](ImportField field, bool reads) {
      if (!reads && !unreadable && !get(field).empty()) unreadable = field;
    };
    const std::optional<int64_t> cost = parseMoney(get(ImportField::cost), currency);
    note(ImportField::cost, cost.has_value());
    const std::optional<double> stock = readGroupedReal(get(ImportField::stock));
    note(ImportField::stock, stock.has_value());
    std::optional<double> tax = readGroupedReal(trimText(withoutChar(get(ImportField::tax), '%')));
    // A rate of -100 % or below would make a tax-inclusive price divide by zero or change sign:
    // such a cell is no rate at all.
    if (tax && *tax <= -100) tax.reset();
    note(ImportField::tax, tax.has_value());
    const std::optional<double> low = readGroupedReal(get(ImportField::low));
    note(ImportField::low, low.has_value());
    const std::optional<bool> active = readActiveCell(get(ImportField::active));
    note(ImportField::active, active.has_value());
    if (unreadable) {
      const size_t column = *columnOf[static_cast<size_t>(*unreadable)];
      result.problems.push_back({std::string(kImportUnreadableCellMessage),
                                 {{"row", row.number},
                                  {"name", name},
                                  {"value", get(*unreadable)},
                                  {"column", table.header[column]}}});
      continue;
    }

    // Spreadsheets turn long numeric codes into numbers and write them back with ".0".
    std::string_view barcode = get(ImportField::barcode);
    if (barcode.size() >= 2 && barcode.substr(barcode.size() - 2) == ".0") barcode.remove_suffix(2);
    const std::string_view sku = get(ImportField::sku);

    const ImportMatch found = index.findImportMatch(barcode, sku);
    if (found.ambiguousBy) {
      const size_t column = *columnOf[static_cast<size_t>(*found.ambiguousBy)];
      result.problems.push_back({std::string(kImportAmbiguousCodeMessage),
                                 {{"row", row.number},
                                  {"name", name},
                                  {"value", get(*found.ambiguousBy)},
                                  {"column", table.header[column]}}});
      continue;
    }
    const std::shared_ptr<Product>& match = found.product;
    Product product;
    if (match) {
      product = *match;
    } else {
      product.id = ids.next();  // every other field starts as a new product's
    }
    product.name = name;
    product.price = *price;
    if (cost) product.cost = *cost;
    // A spreadsheet that read a code as a number wrote it back in its own form ("7" for "007",
    // "1" for "+1"): the stored code is the same code and stays, whichever code found the product.
    if (!barcode.empty() && !spreadsheetRewrote(barcode, product.barcode)) product.barcode = barcode;
    if (!sku.empty() && !spreadsheetRewrote(sku, product.sku)) product.sku = sku;
    const std::string_view category = get(ImportField::category);
    if (!category.empty()) product.category = category;
    const std::string_view unit = get(ImportField::unit);
    if (!unit.empty()) product.unit = unit;
    if (tax) product.taxRate = tax;
    if (low) product.lowStockAt = low;
    if (active) product.active = *active;
    if (hasStock) product.stock = stock.value_or(0.0);

    result.products.push_back(std::move(product));
    if (match) {
      ++result.updated;
    } else {
      ++result.added;
    }
  }
  return result;
}

// ---- Storing --------------------------------------------------------------------------------

size_t productsDocumentBytesAfter(const RecordMap<Product>& products, const std::vector<Product>& imported,
                                  size_t stopAbove) {
  // The last product imported under each id is the one stored.
  std::unordered_map<std::string_view, size_t> lastOf;
  lastOf.reserve(imported.size());
  for (size_t i = 0; i < imported.size(); ++i) lastOf[imported[i].id] = i;

  // "[" and "]", then each record with a comma before every record but the first.
  size_t total = 2;
  size_t count = 0;
  std::string buffer;
  auto add = [&](const Product& p) {
    buffer.clear();
    p.appendJson(buffer);
    total += buffer.size() + (count ? 1 : 0);
    ++count;
  };
  for (const auto& stored : products) {
    auto it = lastOf.find(stored->id);
    add(it == lastOf.end() ? *stored : imported[it->second]);
    if (total > stopAbove) return total;
  }
  for (size_t i = 0; i < imported.size(); ++i) {
    const Product& p = imported[i];
    if (products.contains(p.id) || lastOf[p.id] != i) continue;
    add(p);
    if (total > stopAbove) return total;
  }
  return total;
}

void storeImportedProducts(RecordMap<Product>& products, const ImportResult& result) {
  // The whole import is refused while the catalogue is untouched rather than stored in memory and
  // then refused by every later save of the products.
  if (productsDocumentBytesAfter(products, result.products, kMaxDocumentBytes) > kMaxDocumentBytes) {
    throw ImportError(kImportTooLargeMessage);
  }
  for (const Product& product : result.products) products.put(product);
}

}  // namespace varnel
