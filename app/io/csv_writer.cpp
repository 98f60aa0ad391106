/*
 * Turns headers and typed values into CSV text. buildCsv makes a finished field of each header and
 * value and joins them line by line; the type a value holds decides its form, and texts go through
 * the formula guard first and quoting second. The writer and withoutCsvFormulaGuard share one
 * guard test, so changing it also changes how files already exported are read back.
 */
#include "io/csv_writer.h"

#include <charconv>
#include <cmath>

#include "io/text_util.h"

namespace varnel {

// Expects a finite value; FieldWriter filters out the others before calling.
std::string formatCsvReal(double value) {
  // The shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx.
  char buf[64];
  // The longest result has 24 characters, so the buffer cannot run out and `ec` needs no check.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, ptr - buf);

  std::string out;
  if (!sci.empty() && sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view expText = sci.substr(ePos + 1);
  // from_chars does not accept a leading plus and would leave the exponent at 0.
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

  // value = 0.d1d2...dk x 10^n
  const int k = static_cast<int>(digits.size());
  // The decimal point belongs after digit n: 123.456 gives the digits 123456 with k = 6 and n = 3.
  const int n = exponent + 1;
  // 1e20 has n = 21 and is written out with 20 zeros; 1e21 has n = 22 and takes the exponent form.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, n);
    out.push_back('.');
    out += digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    // 1e-6 has n = -5, hence five zeros before the 1; 1e-7 has n = -6 and falls through.
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

bool needsCsvFormulaGuard(std::string_view text) {
  // A text that already starts with apostrophes before a formula-looking rest is guarded too:
  // otherwise "'=x" would be written as the guarded form of "=x", and the reader could not give
  // back the one without taking the other's apostrophe.
  const size_t start = text.find_first_not_of('\'');
  if (start == std::string_view::npos) return false;
  const std::string_view rest = text.substr(start);
  const char first = rest.front();
  const bool formulaStart =
      first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
  return formulaStart && !isDecimalNumberText(rest);
}

std::string_view withoutCsvFormulaGuard(std::string_view field) {
  // "''=x" loses one apostrophe because "'=x" is itself a guarded text; "'-5" keeps its own
  // because "-5" is a number. The result is a view into the caller's text.
  if (field.starts_with('\'') && needsCsvFormulaGuard(field.substr(1))) return field.substr(1);
  return field;
}

namespace {

std::string escapeText(const std::string& text) {
  std::string field;
  // Done before quoting, so the apostrophe lands inside the quotes: =1,2 becomes "'=1,2".
  if (needsCsvFormulaGuard(text)) field.push_back('\'');
  field += text;
  if (field.find_first_of("\",\r\n") == std::string::npos) return field;
  std::string quoted;
  quoted.reserve(field.size() + 2);
  quoted.push_back('"');
  for (char c : field) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

struct FieldWriter {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(int64_t v) const {
    // The longest int64_t text, the minimum, has 20 characters.
    char buf[24];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ptr);
  }
  std::string operator()(double v) const { return std::isfinite(v) ? formatCsvReal(v) : std::string(); }
  std::string operator()(const std::string& v) const { return escapeText(v); }
};

void appendLine(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += fields[i];
  }
  out.push_back('\n');
}

}  // namespace

std::string escapeCsvField(const CsvValue& value) { return std::visit(FieldWriter{}, value.get()); }

std::string buildCsv(const std::vector<std::string>& header, const std::vector<CsvRow>& rows) {
  std::string out = "\xEF\xBB\xBF";  // U+FEFF
  std::vector<std::string> fields;
  fields.reserve(header.size());
  for (const std::string& h : header) fields.push_back(escapeText(h));
  appendLine(out, fields);
  for (const CsvRow& row : rows) {
    fields.clear();
    for (const CsvValue& v : row) fields.push_back(escapeCsvField(v));
    appendLine(out, fields);
  }
  return out;
}

}  // namespace varnel
