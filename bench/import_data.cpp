/*
 * Builds product rows purely from the row index, and writes a run of them as comma-separated text.
 * The index is mixed into one random word and that word into a second; different bits of the two
 * then choose names, amounts and units, so a row can be made alone and in any order. The text
 * writer asks for rows from 0 upwards and appends each to a single string.
 */
#include "import_data.h"

#include <charconv>

namespace varnel::bench {

namespace {

// SplitMix64: a small, well-mixed generator keyed by the row index, so rows need no shared state.
uint64_t mix(uint64_t x) {
  // Unsigned overflow wraps by definition and each step can be undone, so different inputs give
  // different results.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

const char* const kAdjectives[] = {"Organic", "Classic", "Premium", "Fresh", "Smoked", "Spicy", "Sweet",
                                   "Roasted", "Wholegrain", "Sparkling", "Dark", "Mild"};
const char* const kNouns[] = {"Green Tea", "Coffee Beans", "Olive Oil", "Rye Bread", "Cheddar", "Apple Juice",
                              "Pasta", "Chocolate", "Honey", "Almonds", "Salmon", "Rice", "Lentils", "Yogurt"};
const char* const kSizes[] = {"250 g", "500 g", "1 kg", "330 ml", "1 l", "6 x 330 ml", "12 pcs"};
const char* const kCategories[] = {"Beverages", "Bakery", "Dairy & Eggs", "Pantry", "Snacks", "Frozen",
                                   "Household", "Fish", "Produce", "Spices, Herbs", "Sweets", "Deli"};
const char* const kUnits[] = {"pc", "kg", "l", "box"};

template <size_t N>
const char* pick(const char* const (&list)[N], uint64_t r) {
  // N comes from the array itself, so the index stays in range when a list grows, but a new length
  // changes which entries existing rows get.
  return list[r % N];
}

std::string decimal(double value) {
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return std::string(buf, ptr);
}

std::string padded(uint64_t n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

// A field as a CSV writer would put it: quoted when it holds a comma, quote or line end.
void appendField(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\n") == std::string::npos) {
    out += field;
    return;
  }
  out.push_back('"');
  for (char c : field) {
    // Inner quotes are doubled: Mild Rice #211 "new" is written as "Mild Rice #211 ""new""".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

ProductSample productSample(size_t index) {
  const uint64_t r = mix(20261217ull * 1'000'003ull + index);
  const uint64_t r2 = mix(r);
  ProductSample p;
  p.name = std::string(pick(kAdjectives, r)) + " " + pick(kNouns, r >> 8) + " #" + std::to_string(index);
  if (r % 5 == 0) p.name += std::string(" ") + pick(kSizes, r >> 16);
  if (r % 97 == 0) p.name += ", family pack";
  if (r % 211 == 0) p.name += " \"new\"";
  p.sku = "SKU" + padded(index, 6);
  p.barcode = "50" + padded(r2 % 100'000'000'000ull, 11);
  p.category = pick(kCategories, r >> 24);
  // Price and cost share one draw, which keeps the cost below the price: a draw of 1000 gives
  // 10.50 and 5.20.
  p.price = static_cast<double>(50 + (r2 >> 8) % 20'000) / 100.0;
  p.cost = static_cast<double>((r2 >> 8) % 20'000 / 2 + 20) / 100.0;
  // About one row in ten gets a stock in thousandths, up to 499.999; the others get a whole number
  // from 0 to 499.
  p.stock = (r2 >> 24) % 10 == 0 ? static_cast<double>((r2 >> 28) % 500'000) / 1000.0
                                  : static_cast<double>((r2 >> 28) % 500);
  const double taxes[] = {0, 5, 7, 20};
  p.tax = taxes[(r2 >> 40) % 4];
  p.unit = pick(kUnits, r2 >> 44);
  p.low = static_cast<double>((r2 >> 48) % 20);
  return p;
}

std::string makeProductCsv(size_t rows) {
  std::string out = "Name,SKU,Barcode,Category,Price,Cost,Stock,Tax %\n";
  out.reserve(rows * 80 + 64);
  for (size_t i = 0; i < rows; ++i) {
    const ProductSample p = productSample(i);
    appendField(out, p.name);
    out.push_back(',');
    out += p.sku;
    out.push_back(',');
    out += p.barcode;
    out.push_back(',');
    appendField(out, p.category);
    out.push_back(',');
    out += decimal(p.price);
    out.push_back(',');
    out += decimal(p.cost);
    out.push_back(',');
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same number,
    // so 12 stays 12 and 0.125 keeps its decimals.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, p.stock);
    out.append(buf, ptr);
    out.push_back(',');
    out += std::to_string(static_cast<int>(p.tax));
    out.push_back('\n');
  }
  return out;
}

}  // namespace varnel::bench
