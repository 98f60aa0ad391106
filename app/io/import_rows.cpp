/*
 * Keeps running totals of rows, cells and text bytes, and throws before a row over a limit is
 * counted or passed on. addRow measures the row itself, while addPartOfRow takes the caller's
 * figures; both end in keep.
 */
#include "io/import_rows.h"

#include "io/import_error.h"

namespace varnel {

void ImportRowCollector::checkPendingText(size_t bytes) const {
  // Comparing with the room left avoids a sum that could overflow, and the subtraction cannot wrap
  // because textBytes_ never passes the limit.
  if (bytes > kMaxImportTextBytes - textBytes_) throw ImportError(kTooMuchTextMessage);
}

void ImportRowCollector::checkPendingCells(size_t cells) const {
  if (cells > kMaxImportCells - cells_) throw ImportError(kTooManyCellsMessage);
}

void ImportRowCollector::keep(ImportCells& row) {
  ++count_;
  if (sink_) {
    sink_->takeRow(row);
  } else {
    rows_.push_back(std::move(row));
  }
}

void ImportRowCollector::addRow(ImportCells& row) {
  if (count_ >= kMaxImportRows) throw ImportError(kTooManyRowsMessage);
  if (row.size() > kMaxImportColumns) throw ImportError(kTooManyColumnsMessage);
  checkPendingCells(row.size());
  size_t text = 0;
  for (const std::string& cell : row) text += cell.size();
  checkPendingText(text);
  cells_ += row.size();
  textBytes_ += text;
  keep(row);
}

void ImportRowCollector::addPartOfRow(ImportCells& kept, size_t cells, size_t textBytes) {
  if (count_ >= kMaxImportRows) throw ImportError(kTooManyRowsMessage);
  if (cells > kMaxImportColumns) throw ImportError(kTooManyColumnsMessage);
  checkPendingCells(cells);
  checkPendingText(textBytes);
  cells_ += cells;
  textBytes_ += textBytes;
  keep(kept);
}

}  // namespace varnel
