// The CSV text of every export (products, report summary, sales). The text starts with U+FEFF so
// that spreadsheet programs read it as UTF-8, fields are separated by commas, every line (the last
// one too) ends in a line feed alone. Texts that a spreadsheet would run as a formula get an
// apostrophe in front. Headers and values are written as given: never translated.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel {

// One value of a CSV row: none, an integer, a real or a text (UTF-8). Callers turn any other value
// into its text first.
class CsvValue {
 public:
  CsvValue() = default;
  CsvValue(std::nullopt_t) {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  CsvValue(T integer) : value_(static_cast<int64_t>(integer)) {}
  CsvValue(double real) : value_(real) {}
  CsvValue(std::string text) : value_(std::move(text)) {}
  CsvValue(std::string_view text) : value_(std::string(text)) {}
  CsvValue(const char* text) : value_(std::string(text)) {}
  CsvValue(bool) = delete;  // no implicit true -> 1.0; pass the text wanted

  const std::variant<std::monostate, int64_t, double, std::string>& get() const { return value_; }

 private:
  std::variant<std::monostate, int64_t, double, std::string> value_;
};

using CsvRow = std::vector<CsvValue>;

// The whole CSV text: U+FEFF, the header line, then one line per row, each ending in "\n". Rows may
// differ in length from the header. Never fails.
std::string buildCsv(const std::vector<std::string>& header, const std::vector<CsvRow>& rows);

// One value as one CSV field:
// - none gives the empty field;
// - an integer in decimal; a real in the shortest text that reads back as the same value, with
//   ".0" when whole and exponent form from 1e21 up and below 1e-6 (1e+21, 1e-7); a real that is
//   not finite gives the empty field; numbers get no apostrophe and no quotes;
// - a text starting with "=", "+", "-", "@", a tab or a carriage return that does not read as a
//   decimal number gets an apostrophe in front ("-12.5" stays bare), and so does such a text with
//   apostrophes already before it ("'=x" is written "''=x"), so that every guarded field is one
//   apostrophe before the text and the reader can take exactly that one away;
// - a text holding a double quote, comma, CR or LF is enclosed in double quotes, inner double
//   quotes doubled.
std::string escapeCsvField(const CsvValue& value);

// True when escapeCsvField puts the apostrophe in front of the text: after any apostrophes at its
// start it starts with "=", "+", "-", "@", a tab or a carriage return and does not read as a
// decimal number.
bool needsCsvFormulaGuard(std::string_view text);

// A field read back from one of our exports without the apostrophe that escapeCsvField put in
// front of it: exactly one apostrophe, and only before a text that the writer guards. Any other
// field, an apostrophe that guards nothing included ("'Quoted", "'-5"), is given back as it is,
// so every text comes back as it was written.
std::string_view withoutCsvFormulaGuard(std::string_view field);

// The shortest decimal text of a finite real as escapeCsvField writes it (15.0, 0.1, 1e+21, 1e-7).
std::string formatCsvReal(double value);

}  // namespace varnel
