// Sales and settings for the receipt tests.
#pragma once

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "frame/qt_services.h"

#include <optional>

#include "model/local_time.h"
#include "receipt/receipt_rows.h"

namespace varnel::testing {

inline SaleLine receiptLine(std::string name, double qty, int64_t unitPrice, std::string unit = "pc",
                            int64_t discount = 0, int64_t tax = 0) {
  SaleLine line;
  line.name = std::move(name);
  line.qty = qty;
  line.unitPrice = unitPrice;
  line.unit = std::move(unit);
  line.gross = static_cast<int64_t>(qty * static_cast<double>(unitPrice) + 0.5);
  line.discount = discount;
  line.tax = tax;
  line.total = line.gross - discount + tax;
  return line;
}

// The coffee-beans sale: a store with a tax ID, one discounted line, tax added, paid in cash with
// change.
inline ReceiptData coffeeReceipt() {
  ReceiptData r;
  r.settings.storeName = "Corner Shop";
  r.settings.address = "1 Main Street";
  r.settings.phone = "555-0100";
  r.settings.taxId = "12-345";
  r.sale.number = "S-000042";
  r.sale.time = makeLocalTime(2025, 3, 3, 14, 5);
  r.sale.cashier = "Ana";
  r.sale.lines = {receiptLine("Coffee beans", 0.5, 2400, "kg", 120, 108)};
  r.sale.payments = {{PayMethod::cash, 1188}};
  r.sale.change = 812;
  return r;
}

// A sale of `count` lines with long names, for tall receipts.
inline ReceiptData longReceipt(int count, int64_t widthMm = 80) {
  ReceiptData r = coffeeReceipt();
  r.settings.receiptWidthMm = widthMm;
  r.sale.lines.clear();
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    r.sale.lines.push_back(receiptLine("Item number " + std::to_string(i + 1), 1 + i % 3, 199 + i,
                                       "pc", i % 4 == 0 ? 10 : 0));
    total += r.sale.lines.back().total;
  }
  r.sale.payments = {{PayMethod::card, total}};
  r.sale.change = 0;
  return r;
}

// The app's own fonts, as the program registers them at start.
inline void loadAppFonts() {
  static const bool loaded = [] {
#ifdef VARNEL_SOURCE_DIR
    loadBundledFonts(QStringLiteral(VARNEL_SOURCE_DIR));
#endif
    return true;
  }();
  (void)loaded;
}

// Runs a tool to its end; its standard output, or none when it could not run or failed.
inline std::optional<std::string> runTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return std::nullopt;
  }
  return process.readAllStandardOutput().toStdString();
}

inline double numberIn(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// What pdfinfo says of a PDF: its fields ("Title", "Author", ...) and each page's size in points.
struct PdfInfo {
  std::map<std::string, std::string> fields;
  std::vector<std::pair<double, double>> pages;
};

inline std::optional<PdfInfo> pdfInfo(const std::string& path) {
  auto out = runTool("pdfinfo", {"-f", "1", "-l", "100000", "-isodates", QString::fromStdString(path)});
  if (!out) return std::nullopt;
  PdfInfo info;
  size_t start = 0;
  while (start < out->size()) {
    size_t end = out->find('\n', start);
    if (end == std::string::npos) end = out->size();
    const std::string line = out->substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (key.rfind("Page ", 0) == 0 && key.find(" size") != std::string::npos) {
      const size_t x = value.find(" x ");
      info.pages.emplace_back(numberIn(value.substr(0, x)), numberIn(value.substr(x + 3)));
    } else {
      info.fields[key] = value;
    }
  }
  return info;
}

// The pixel size of every image in a PDF, in page order (pdfimages -list).
inline std::vector<std::pair<int, int>> pdfImageSizes(const std::string& path) {
  std::vector<std::pair<int, int>> sizes;
  auto out = runTool("pdfimages", {"-list", QString::fromStdString(path)});
  if (!out) return sizes;
  size_t start = 0;
  int lineNo = 0;
  while (start < out->size()) {
    size_t end = out->find('\n', start);
    if (end == std::string::npos) end = out->size();
    const std::string line = out->substr(start, end - start);
    start = end + 1;
    if (++lineNo <= 2 || line.empty()) continue;  // the header and its rule
    // page num type width height ...
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t j = line.find(' ', i);
      if (j == std::string::npos) j = line.size();
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    // A picture laid on as a mask of ink shows as a picture and its soft mask: count it once.
    if (words.size() > 4 && words[2] == "smask") continue;
    if (words.size() > 4) sizes.emplace_back(std::stoi(words[3]), std::stoi(words[4]));
  }
  return sizes;
}

// Page `page` (1-based) rendered by pdftoppm at `dpi`.
inline QImage renderPdfPage(const std::string& path, int page, double dpi, const std::string& workDir) {
  const QString prefix = QString::fromStdString(workDir + "/page");
  if (!runTool("pdftoppm", {"-png", "-singlefile", "-f", QString::number(page), "-l",
                            QString::number(page), "-r", QString::number(dpi, 'f', 4),
                            QString::fromStdString(path), prefix})) {
    return {};
  }
  return QImage(prefix + ".png");
}

}  // namespace varnel::testing
