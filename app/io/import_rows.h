// The rows table that every import reader yields: the cells of a file, row by row, before any
// column is given a meaning. Rows are in file order; each row holds its cell texts in column order
// (UTF-8), rows may differ in length, and every row has at least one cell that is not blank.
//
// The limits below keep a small hostile file from making a huge table: the row limit is the one
// users see for large files; the column, cell and text limits only stop files that no shop's
// product list comes near (a sparse sheet with a cell in its last column on every row, or one
// shared string repeated a million times).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

using ImportCells = std::vector<std::string>;
using ImportRows = std::vector<ImportCells>;

// Largest import file read at all, in bytes (15 MB).
inline constexpr size_t kMaxImportFileBytes = 15'728'640;
// Non-blank rows of one file, the header row included.
inline constexpr size_t kMaxImportRows = 200'000;
// Columns of one row: A to XFD, as in a spreadsheet.
inline constexpr size_t kMaxImportColumns = 16'384;
// Cells of the whole table, blank cells inside rows included.
inline constexpr size_t kMaxImportCells = 8'388'608;
// Bytes of cell text in the whole table.
inline constexpr size_t kMaxImportTextBytes = 67'108'864;

inline constexpr const char* kTooManyRowsMessage = "The file has more than 200000 rows.";
inline constexpr const char* kTooManyColumnsMessage = "The file has more than 16384 columns.";
inline constexpr const char* kTooManyCellsMessage = "The file has too many cells to import safely.";
inline constexpr const char* kTooMuchTextMessage = "The file holds too much text to import safely.";

// Takes a file's rows one at a time, as the reader finds them, where keeping them all as they are
// would cost more than the rows that are read: the import keeps only the cells it reads.
class ImportRowSink {
 public:
  virtual ~ImportRowSink() = default;
  // The next row that passed the limits, as the reader would have kept it. The sink may move
  // the cells' texts out; the reader reuses the vector.
  virtual void takeRow(ImportCells& cells) = 0;
};

// Collects the rows of one file and enforces the table limits as rows come in, so that memory
// stops growing at the limit rather than after it. Raises ImportError with the messages above.
// With a sink, every row goes there once it has passed the limits and none is kept here.
class ImportRowCollector {
 public:
  ImportRowCollector() = default;
  explicit ImportRowCollector(ImportRowSink* sink) : sink_(sink) {}

  // Appends a row that the reader has found to be not blank. Raises when the table already has
  // kMaxImportRows rows or when the row would pass the cell or text limits.
  void addRow(ImportCells& row);
  void addRow(ImportCells&& row) { addRow(row); }

  // Like addRow for a row of which the reader keeps only a part: the limits count the row as it
  // was in the file, `cells` wide with `textBytes` of text, while only `kept` is stored.
  void addPartOfRow(ImportCells& kept, size_t cells, size_t textBytes);

  // Raises when `bytes` more bytes of cell text, on top of the rows already taken, would pass the
  // text limit. Readers call it while a row is still being gathered.
  void checkPendingText(size_t bytes) const;

  // Raises when a row of `cells` cells would pass the cell limit.
  void checkPendingCells(size_t cells) const;

  size_t rowCount() const { return count_; }
  ImportRows take() { return std::move(rows_); }

 private:
  void keep(ImportCells& row);

  ImportRowSink* sink_ = nullptr;
  ImportRows rows_;
  size_t count_ = 0;
  size_t cells_ = 0;
  size_t textBytes_ = 0;
};

}  // namespace varnel
