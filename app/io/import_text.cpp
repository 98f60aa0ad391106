#include "io/import_text.h"

#include <cstring>

#include "io/import_error.h"
#include "io/text_util.h"

namespace varnel {

std::string decodeImportText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    const size_t units = (bytes.size() - 2) / 2;
    auto unitAt = [&](size_t k) -> char16_t {
      const auto lo = static_cast<unsigned char>(bytes[2 + 2 * k]);
      const auto hi = static_cast<unsigned char>(bytes[3 + 2 * k]);
      return static_cast<char16_t>(lo | (hi << 8));
    };
    for (size_t k = 0; k < units; ++k) {
      char16_t u = unitAt(k);
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
        char16_t next = unitAt(k + 1);
        if (next >= 0xDC00 && next <= 0xDFFF) {
          appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
          ++k;
          continue;
        }
      }
      appendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
    return out;
  }

  size_t skip = 0;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    skip = 3;
  }
  std::string_view body = bytes.substr(skip);
  if (isValidUtf8(body)) return std::string(body);

  std::string out;
  out.reserve(body.size() + body.size() / 4);
  for (char ch : body) appendUtf8(out, static_cast<unsigned char>(ch));
  return out;
}

char detectDelimiter(std::string_view text) {
  // The first 8 lines only. Splitting at LF and joining with LF again leaves the counts as they
  // are, since a CR before the LF is none of the three delimiters.
  size_t end = 0;
  int lines = 0;
  while (end < text.size()) {
    if (text[end] == '\n' && ++lines == 8) break;
    ++end;
  }
  std::string_view head = text.substr(0, end);

  size_t comma = 0, semicolon = 0, tab = 0;
  bool inQuotes = false;
  for (size_t i = 0; i < head.size(); ++i) {
    const char c = head[i];
    if (c == '"') {
      if (i + 1 < head.size() && head[i + 1] == '"') {
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
    } else if (!inQuotes) {
      if (c == ',') ++comma;
      else if (c == ';') ++semicolon;
      else if (c == '\t') ++tab;
    }
  }
  if (comma >= semicolon && comma >= tab) return ',';
  if (semicolon >= tab) return ';';
  return '\t';
}

namespace {

// The state of one pass over the text. Every character that matters (the delimiter, the double
// quote, LF, CR) is ASCII and never part of a multi-byte UTF-8 sequence, so the text is scanned
// byte by byte and runs of ordinary bytes are copied whole.
class DelimitedParser {
 public:
  DelimitedParser(char delimiter, ImportRowSink* sink) : delimiter_(delimiter), rows_(sink) {}

  void run(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    bool inQuotes = false;
    while (p < end) {
      if (inQuotes) {
        const char* quote = static_cast<const char*>(std::memchr(p, '"', end - p));
        if (!quote) {
          field_.append(p, end);
          p = end;
          break;
        }
        field_.append(p, quote);
        if (quote + 1 < end && quote[1] == '"') {
          field_.push_back('"');
          p = quote + 2;
        } else {
          inQuotes = false;
          p = quote + 1;
        }
        continue;
      }
      const char* run = p;
      while (p < end && *p != delimiter_ && *p != '"' && *p != '\n') ++p;
      field_.append(run, p);
      if (p == end) break;
      const char c = *p++;
      if (c == '"') {
        inQuotes = true;
      } else if (c == '\n') {
        finishCsvRow();
      } else {
        endField();
      }
    }
    finishCsvRow();
  }

  ImportRows take() { return rows_.take(); }

 private:
  // Appends the current field to the row. Fields past the column limit are not kept: a blank one
  // is dropped, one with text marks the row so that it is refused if it counts.
  void endField() {
    if (row_.size() < kMaxImportColumns) {
      if (!rowHasText_ && !isBlankText(field_)) rowHasText_ = true;
      row_.emplace_back(field_);
    } else if (!isBlankText(field_)) {
      textBeyondLimit_ = true;
    }
    field_.clear();
  }

  // Ends a row: the last field loses a final CR (so CR LF line ends leave none behind), and the
  // row is kept when one of its fields is not blank.
  void finishCsvRow() {
    if (!field_.empty() && field_.back() == '\r') field_.pop_back();
    endField();
    if (rowHasText_ || textBeyondLimit_) {
      if (rows_.rowCount() >= kMaxImportRows) throw ImportError(kTooManyRowsMessage);
      if (textBeyondLimit_) throw ImportError(kTooManyColumnsMessage);
      rows_.addRow(row_);
    }
    row_.clear();
    rowHasText_ = false;
    textBeyondLimit_ = false;
  }

  const char delimiter_;
  ImportRowCollector rows_;
  ImportCells row_;
  std::string field_;
  bool rowHasText_ = false;
  bool textBeyondLimit_ = false;
};

}  // namespace

ImportRows parseDelimitedText(std::string_view text) {
  DelimitedParser parser(detectDelimiter(text), nullptr);
  parser.run(text);
  return parser.take();
}

void parseDelimitedText(std::string_view text, ImportRowSink& sink) {
  DelimitedParser parser(detectDelimiter(text), &sink);
  parser.run(text);
}

ImportRows readTextFileRows(std::string_view bytes) {
  return parseDelimitedText(decodeImportText(bytes));
}

void readTextFileRows(std::string_view bytes, ImportRowSink& sink) {
  parseDelimitedText(decodeImportText(bytes), sink);
}

}  // namespace varnel
