// Product import: a spreadsheet's product list brought into the catalogue.
//
// The road is: the picked file's bytes become the import table (a header row of column keys and
// the data rows, numbered as the user sees them); the columns are recognised by their headers
// through a table of English synonyms; each data row becomes a new product or an update of the
// stored product it matches by barcode or SKU; and the products are stored. Reading the table and
// turning rows into products change nothing: a file that cannot be read at all raises
// ImportError, and problems of single rows are collected in the result while the other rows go on.
//
// Matching is against the catalogue as it was before the import, through hash indexes built once
// per import, so two rows with the same new barcode add two products and a large file costs no
// scan of the catalogue per row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/import_error.h"
#include "io/import_rows.h"
#include "io/translation.h"
#include "model/records.h"

namespace varnel {

// A file the user picked: its name as the dialog gives it and its bytes.
struct PickedFile {
  std::string name;
  std::string bytes;
};

// The trimmed cell texts of one data row, one per column of the table (a cell missing at the end
// of a short row is empty). Only the cells that hold text are stored, each with its column and all
// their texts in one buffer, so that a short row of a very wide table, or a row of which only a
// few columns are kept, costs what it holds rather than the table's width.
class ImportRowCells {
 public:
  using value_type = std::string_view;
  using reference = std::string_view;
  using const_reference = std::string_view;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;

  // Every column in order, a cell not stored reading as "".
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const ImportRowCells* cells, size_t column) : cells_(cells), column_(column) {}
    std::string_view operator*() const { return (*cells_)[column_]; }
    const_iterator& operator++() {
      ++column_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++column_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return column_ == other.column_; }

   private:
    const ImportRowCells* cells_ = nullptr;
    size_t column_ = 0;
  };
  using iterator = const_iterator;

  // A cell that holds text: its column and its trimmed, non-empty text.
  struct Stored {
    uint32_t column;
    std::string_view text;
  };

  ImportRowCells() = default;
  // A row `width` columns wide holding `stored`, which is in rising column order, each column
  // below `width`.
  ImportRowCells(size_t width, std::span<const Stored> stored);

  size_t size() const { return width_; }
  bool empty() const { return width_ == 0; }
  // The cell of `column`; "" when it holds no text or is past the row's width.
  std::string_view operator[](size_t column) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, width_}; }
  // How many cells hold text, and so are stored.
  size_t storedCount() const { return count_; }

 private:
  // count_ entries of {column, end of its text} as two uint32_t each, then the texts.
  std::string data_;
  uint32_t width_ = 0;
  uint32_t count_ = 0;
};

// One data row. `cells` holds the row's trimmed cell texts in the table's column order, one per
// column key: cells beyond the header's width are dropped. Ask the table for a cell by key
// (ImportTable::cell).
struct ImportRow {
  int64_t number = 0;  // for messages: the header is row 1, data rows count on from 2
  ImportRowCells cells;
};

struct ImportTable {
  std::vector<std::string> header;  // the first row's cells, trimmed
  std::vector<std::string> keys;    // one unique key per header cell, same order
  std::vector<ImportRow> rows;      // the data rows, in file order

  // The column of `key`, or none when the table has no such key.
  std::optional<size_t> columnOf(std::string_view key) const;
  // The row's cell under `key`; empty when the table has no such key.
  std::string_view cell(const ImportRow& row, std::string_view key) const;
};

// The product fields a column can be recognised as, in the order recognition tries them.
// `active` reads the "Active" column of our own export ("yes" or "no"), so hidden products stay
// hidden when the export is imported again.
enum class ImportField { name, sku, barcode, category, price, cost, stock, tax, unit, low, active };

inline constexpr ImportField kImportFields[] = {
    ImportField::name,  ImportField::sku,  ImportField::barcode, ImportField::category,
    ImportField::price, ImportField::cost, ImportField::stock,   ImportField::tax,
    ImportField::unit,  ImportField::low,  ImportField::active};

// The header texts (after recogniseColumns' normalisation) that name each field.
struct ImportFieldSynonyms {
  ImportField field;
  std::vector<std::string_view> synonyms;
};
const std::vector<ImportFieldSynonyms>& importSynonyms();

// The recognised columns: field to column key. A field without a column is absent.
using ImportColumns = std::map<ImportField, std::string>;

// One problem of the import: an English message that is also its translation key, and the values
// of its placeholders.
struct ImportProblem {
  std::string message;
  Placeholders values;
};

struct ImportResult {
  std::vector<Product> products;  // to store, in row order
  int64_t added = 0;
  int64_t updated = 0;
  std::vector<ImportProblem> problems;
};

// Failures of the whole import, shown as written.
inline constexpr const char* kImportNoDataMessage = "The file needs a header row and at least one data row.";
inline constexpr const char* kImportTooLargeMessage =
    "After this import the product list would be larger than 8 MB, more than can be saved. "
    "Nothing was imported.";
// Problems listed in the result, translated when shown.
inline constexpr std::string_view kImportNeedsColumnsMessage =
    trKey("The file needs at least a name column and a price column.");
inline constexpr std::string_view kImportNoValidPriceMessage =
    trKey("Row {row}: \"{name}\" has no valid price.");
// A cell of cost, stock, tax, alert level or active that is filled but does not read: the row is
// skipped, so the product stays as it was (or is not added), rather than stored with a guess.
inline constexpr std::string_view kImportUnreadableCellMessage =
    trKey("Row {row}: \"{name}\" was skipped: \"{value}\" under {column} cannot be read.");
// A code that a spreadsheet wrote back as a number and that fits more than one stored product
// ("7" for both "007" and "0007"): the row is skipped, as guessing would overwrite the wrong one.
inline constexpr std::string_view kImportAmbiguousCodeMessage =
    trKey("Row {row}: \"{name}\" was skipped: \"{value}\" under {column} matches more than one product.");

// The file's bytes and name read into the import table: the workbook or text path chosen as
// readImportFileRows does (empty file, 15 MB limit, old .xls format and every reader failure raise
// ImportError), then built as buildImportTable does, row by row as the reader finds them, keeping
// in each data row only the cells of the columns that recogniseColumns recognises (the only ones
// the import reads): the other cells read as "". So memory follows the cells the import reads,
// not the file's width.
ImportTable parseImportFile(std::string_view bytes, std::string_view fileName);
inline ImportTable parseImportFile(const PickedFile& file) { return parseImportFile(file.bytes, file.name); }

// Rows of a reader into the table: raises ImportError "The file needs a header row and at least
// one data row." for fewer than 2 rows. Every later row with a non-blank cell becomes an
// ImportRow numbered from 2 on.
ImportTable buildImportTable(ImportRows rows);

// A header cell's column key: white space collapsed, trimmed, lower-cased, then everything but
// a-z and 0-9 removed. An empty key becomes "column<index+1>"; "__proto__", "prototype" and
// "constructor" become "column_<index+1>".
std::string normaliseHeaderKey(std::string_view cell, size_t index);

// The keys of a header: each cell's normalised key; a key already taken gets "_2", "_3", ... in
// the order its uses appear (a suffixed form that is itself taken goes on to the next number), so
// every key of the table is unique.
std::vector<std::string> uniqueColumnKeys(const std::vector<std::string>& header);

// The text a header is recognised by: the header cell (or the key when the cell is empty),
// lower-cased, without white space, "_", "-", "." and parentheses ("Tax %" gives "tax%").
std::string recognitionText(std::string_view headerCell);

// The recognised columns of the table: for each column from the left, the first field without a
// column yet whose synonyms hold the column's recognition text. The leftmost column wins.
ImportColumns recogniseColumns(const ImportTable& table);

// What a row's codes find among the stored products.
struct ImportMatch {
  std::shared_ptr<Product> product;  // null: a new product, or no way to tell which (below)
  // Set when the row's code fits more than one stored product once read as a spreadsheet reads
  // a number: the code's field (barcode or SKU). The row then updates nothing.
  std::optional<ImportField> ambiguousBy;
};

// Finds the stored product a row updates. Built once per import over the catalogue as it is; the
// catalogue must not change while the index is in use.
class ImportMatchIndex {
 public:
  explicit ImportMatchIndex(const RecordMap<Product>& products);

  // The first stored product, in stored order and hidden ones included, whose barcode equals
  // `barcode` exactly (when `barcode` is not empty) or whose SKU equals `sku` without regard to
  // case (when `sku` is not empty). When none does, a code that a spreadsheet wrote back as a
  // number ("7" for "007", "1" for "+1") finds the product whose code of the same kind it came
  // from, when exactly one product fits; when several do ("007" and "0007"), the match names the
  // code that fits them and holds no product. Empty when nothing matches.
  ImportMatch findImportMatch(std::string_view barcode, std::string_view sku) const;

 private:
  // Lets the indexes be searched with a string_view, so a lookup builds no key.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Positions = std::unordered_map<std::string, size_t, TextHash, std::equal_to<>>;
  using RewritablePositions = std::unordered_map<std::string, std::vector<size_t>, TextHash, std::equal_to<>>;

  // Adds to `found` the positions, in `index`, of the products whose `field` a spreadsheet would
  // write back as `code`.
  void findRewritten(const RewritablePositions& index, std::string_view code, std::string Product::*field,
                     std::vector<size_t>& found) const;

  const RecordMap<Product>& products_;
  Positions byBarcode_;   // first position of each barcode
  Positions byLowerSku_;  // first position of each lower-case SKU
  // The positions, in stored order, of the codes that a spreadsheet reading them as numbers
  // writes back otherwise ("007", "+1", "1.50"), under the form it writes ("7", "1", "1.5").
  RewritablePositions rewritableBarcodes_;
  RewritablePositions rewritableSkus_;
};

// The products a table makes against the stored products, in row order; changes nothing.
// Without a name and a price column the result holds only the problem
// kImportNeedsColumnsMessage. A row without a name is skipped silently; a row whose price does not
// read or is negative is skipped with the problem kImportNoValidPriceMessage; a row with a filled
// cost, stock, tax, alert level or active cell that does not read is skipped with the problem
// kImportUnreadableCellMessage; a row whose code fits several stored products only as a
// spreadsheet's number is skipped with the problem kImportAmbiguousCodeMessage. Numbers follow parseMoney's comma rule (a comma only as a
// thousands grouping mark, so "2,49" does not read); numbers that are not finite or out of range,
// and tax rates of -100 or below, do not read. Every cell loses the apostrophe that our CSV
// export puts before a text a spreadsheet would run as a formula. A matched product keeps its
// stored barcode and SKU where the incoming code is that code as a spreadsheet writes it back
// after reading it as a number ("7" for "007", "1" for "+1").
ImportResult rowsToProducts(const ImportTable& table, const RecordMap<Product>& products,
                            const Currency& currency);

// The size in bytes of the products document (the compact JSON array the store writes) once
// `imported` is stored into `products`; counting stops early once it passes `stopAbove`.
size_t productsDocumentBytesAfter(const RecordMap<Product>& products, const std::vector<Product>& imported,
                                  size_t stopAbove = SIZE_MAX);

// Stores the result's products in order under their ids (a new id at the end, an existing one in
// its place). Raises ImportError kImportTooLargeMessage, before anything changes, when the
// products document would then pass the store's size limit.
void storeImportedProducts(RecordMap<Product>& products, const ImportResult& result);

}  // namespace varnel
