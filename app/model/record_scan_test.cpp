#include "model/record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/json_views_test_util.h"
#include "model/record_scan_test_util.h"

namespace varnel {
namespace {

using testing::firstDifference;
using testing::readThroughGeneralRoad;
using testing::ScanKind;
using testing::writerArray;

// What a case expects of the reader. Whatever it expects, a text the reader accepts must read to
// what the general road gives, and a text it refuses must leave the list as it was.
enum class Outcome { accepts, refuses, either };

// A record already in the list when the reader runs: a refusal must leave it, and the list's size,
// as they were; an acceptance must append after it. It carries a -0.0, which == does not tell from
// 0.0 but the writer's text does.
template <class R> R earlierRecord();
template <> Sale earlierRecord<Sale>() {
  Sale s;
  s.id = "earlier";
  SaleLine line;
  line.name = "kept";
  line.qty = -0.0;
  s.lines.push_back(line);
  return s;
}
template <> StockMove earlierRecord<StockMove>() {
  StockMove m;
  m.productId = "earlier";
  m.delta = -0.0;
  return m;
}

// Runs the reader over `text` and holds it to the general road; returns whether it accepted. The
// text is given in a buffer of exactly its size, so that a read past its end shows under the
// address sanitizer.
template <class R> bool checkScan(std::string_view text, Outcome want) {
  const std::unique_ptr<char[]> exact(new char[text.size()]);
  if (!text.empty()) std::memcpy(exact.get(), text.data(), text.size());
  const std::string_view held(exact.get(), text.size());

  const std::vector<R> before{earlierRecord<R>()};
  std::vector<R> into = before;
  const bool accepted = ScanKind<R>::scan(held, into);
  const auto general = readThroughGeneralRoad<R>(text);
  if (want == Outcome::accepts) {
    EXPECT_TRUE(general.has_value()) << "the case expects the reader to take what the general road refuses";
    EXPECT_TRUE(accepted) << "the reader gave up";
  } else if (want == Outcome::refuses) {
    EXPECT_FALSE(accepted) << "the reader accepted";
  }
  if (!accepted) {
    EXPECT_EQ(firstDifference(into, before), "") << "a refusal changed the list";
    return false;
  }
  if (!general) {
    ADD_FAILURE() << "the reader accepted a text that the general road refuses";
    return true;
  }
  std::vector<R> expected = before;
  expected.insert(expected.end(), general->begin(), general->end());
  EXPECT_EQ(firstDifference(into, expected), "");
  return true;
}

template <class R> void checkAll(const std::vector<std::string>& texts, Outcome want) {
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    checkScan<R>(text, want);
  }
}

LocalTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
  return makeLocalTime(y, mo, d, h, mi, s, us);
}

// ---- Samples as the app writes them ------------------------------------------------------

SaleLine line(std::string name, std::string unit, double qty, int64_t unitPrice, double taxRate) {
  SaleLine l;
  l.productId = "p-" + name;
  l.name = std::move(name);
  l.sku = "SKU-1";
  l.unit = std::move(unit);
  l.qty = qty;
  l.unitPrice = unitPrice;
  l.unitCost = unitPrice / 2;
  l.taxRate = taxRate;
  l.gross = static_cast<int64_t>(std::llround(qty * static_cast<double>(unitPrice)));
  l.discount = 15;
  l.tax = l.gross / 10;
  l.total = l.gross - l.discount + l.tax;
  return l;
}

std::vector<Sale> sampleSales() {
  Sale walkIn;
  walkIn.id = "0193a5f2-7c41-7d2e-9b1a-3f6c2d8e4a10";
  walkIn.number = "S-000101";
  walkIn.time = at(2025, 3, 5, 14, 3, 7, 120000);
  walkIn.lines = {line("Tea", "pc", 2.0, 250, 8.0), line("Rice", "kg", 0.976, 1899, 12.5),
                  line("Stamp", "pc", 1.0, 90, 0.0)};
  walkIn.payments = {{PayMethod::cash, 3000}, {PayMethod::card, 150}};
  walkIn.change = 112;
  walkIn.cashier = "Ana";

  Sale onAccount = walkIn;
  onAccount.id = "s-2";
  onAccount.number = "S-000102";
  onAccount.time = at(2025, 3, 5, 14, 30, 0, 120455);
  onAccount.customerId = "c-17";
  onAccount.customerName = "Ada Lovelace";
  onAccount.payments = {{PayMethod::credit, 2000}, {PayMethod::mobile, 1000}, {PayMethod::other, 1}};
  onAccount.change = 0;
  onAccount.taxMode = TaxMode::inclusive;
  onAccount.note = "pays on Friday";

  Sale refund;
  refund.id = "r-1";
  refund.number = "R-000007";
  refund.kind = SaleKind::refund;
  refund.refundOf = walkIn.id;
  refund.time = at(2025, 3, 6, 9);
  SaleLine back = line("Rice", "", -0.5, 1899, 12.5);  // an empty unit reads as "pc"
  back.sku = "#1";
  refund.lines = {back};
  refund.payments = {{PayMethod::cash, -1068}};
  refund.change = -3;
  refund.customerId = "c-17";
  refund.note = "damaged bag";

  Sale empty;
  empty.id = "s-empty";
  empty.time = at(2025, 3, 6, 23, 59, 59, 999999);

  Sale abroad;
  abroad.id = "s-abroad";
  abroad.number = "S-000103";
  abroad.time = at(2025, 3, 6, 10, 0, 0);
  abroad.lines = {line("\xD8\xB4\xD8\xA7\xD9\x8A \xD8\xA3\xD8\xAE\xD8\xB6\xD8\xB1", "\xD9\x83\xD8\xBA", 1.25, 400, 5.0),
                  line("\xE7\xB7\x91\xE8\x8C\xB6", "\xE8\xA2\x8B", 3.0, 120, 10.0),
                  line("\xF0\x9F\x8D\xB5 \xE2\x98\x95 mug", "pc", 1.0, 999, 0.0)};
  abroad.payments = {{PayMethod::mobile, 3000}};
  abroad.customerName = "Zo\xC3\xAB";
  abroad.cashier = "\xE5\xB1\xB1\xE7\x94\xB0";
  abroad.note = "\xD9\x85\xD8\xB9 \xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86";
  return {walkIn, onAccount, refund, empty, abroad};
}

std::vector<StockMove> sampleMoves() {
  std::vector<StockMove> moves;
  const double deltas[] = {-2.0, 0.976, 48.0, -0.25, 12.5};
  int i = 0;
  for (MoveReason reason : kAllMoveReasons) {
    StockMove m;
    m.productId = "p-" + std::to_string(i);
    m.productName = i % 2 ? "Rice 5 kg" : "\xE7\xB7\x91\xE8\x8C\xB6 \xF0\x9F\x8D\xB5";
    m.delta = deltas[i];
    m.reason = reason;
    m.time = at(2025, 3, 1 + i, 8 + i, 15, 0, i * 250000);
    m.ref = i % 2 ? "S-000101" : "";
    m.note = reason == MoveReason::count ? "shelf count" : "";
    m.unitCost = i == 3 ? -120 : 950 * i;
    moves.push_back(m);
    ++i;
  }
  return moves;
}

// The sample lists, each record alone and all together, are taken as written.
TEST(RecordScan, ReadsTheWritersOwnTextAsTheGeneralRoadDoes) {
  std::vector<std::string> saleTexts{writerArray(sampleSales()), "[]"};
  for (const Sale& s : sampleSales()) saleTexts.push_back(writerArray(std::vector{s}));
  checkAll<Sale>(saleTexts, Outcome::accepts);

  std::vector<std::string> moveTexts{writerArray(sampleMoves()), "[]"};
  for (const StockMove& m : sampleMoves()) moveTexts.push_back(writerArray(std::vector{m}));
  checkAll<StockMove>(moveTexts, Outcome::accepts);
}

TEST(RecordScan, AnAcceptedListIsAppendedAfterTheRecordsAlreadyThere) {
  std::vector<Sale> into{earlierRecord<Sale>(), earlierRecord<Sale>()};
  ASSERT_TRUE(scanSaleList(writerArray(sampleSales()), into));
  ASSERT_EQ(into.size(), 7u);
  EXPECT_EQ(into[0].id, "earlier");
  EXPECT_EQ(into[2].id, sampleSales()[0].id);
  EXPECT_EQ(into[6].id, "s-abroad");
  // Read exactly: the kilogram quantity, the refund's link and its empty unit read as "pc".
  EXPECT_EQ(into[2].lines[1].qty, 0.976);
  EXPECT_EQ(into[4].refundOf, std::optional<std::string>(sampleSales()[0].id));
  EXPECT_EQ(into[4].lines[0].unit, "pc");
  EXPECT_EQ(into[6].lines[2].name, "\xF0\x9F\x8D\xB5 \xE2\x98\x95 mug");

  std::vector<StockMove> moves;
  ASSERT_TRUE(scanMoveList(writerArray(sampleMoves()), moves));
  EXPECT_EQ(moves, sampleMoves());
}

// ---- The same records in other plain JSON ------------------------------------------------

// Blanks around every bracket, brace, comma and colon outside strings.
std::string withBlanks(std::string_view text, std::string_view blanks) {
  std::string out(blanks);
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) out.push_back(text[++i]);
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    const bool structural = std::string_view("[]{},:").find(c) != std::string_view::npos;
    if (structural) out.append(blanks);
    out.push_back(c);
    if (structural) out.append(blanks);
  }
  return out;
}

enum class Level { record, line, payment };

// Calls `f` on every object of a parsed list at one level: the records, their lines or their
// payments.
template <class F> void forEachObject(Json& list, Level level, F&& f) {
  for (Json& record : list) {
    if (level == Level::record) {
      f(record);
      continue;
    }
    auto items = record.find(level == Level::line ? "lines" : "payments");
    if (items == record.end() || !items->is_array()) continue;
    for (Json& o : *items) f(o);
  }
}

// An object's fields rearranged by `arrange` (over a list of key and value).
using Fields = std::vector<std::pair<std::string, Json>>;
template <class F> void rearrange(Json& object, F&& arrange) {
  Fields fields;
  for (auto it = object.begin(); it != object.end(); ++it) fields.emplace_back(it.key(), *it);
  arrange(fields);
  Json out = Json::object();
  for (auto& [key, value] : fields) out[key] = std::move(value);
  object = std::move(out);
}

template <class F> std::string transformed(const std::string& text, std::vector<Level> levels, F&& f) {
  Json list = *parseJson(text);
  for (Level level : levels) forEachObject(list, level, f);
  return dumpJson(list);
}

// The writer's text of `records` reshaped in every way the reader takes: blanks, keys in other
// orders, keys it does not know, null or absent fields one at a time and all at once.
std::vector<std::pair<std::string, std::string>> reshapedTexts(const std::string& written,
                                                               const std::vector<Level>& levels) {
  std::vector<std::pair<std::string, std::string>> out;
  out.emplace_back("blanks", withBlanks(written, " "));
  out.emplace_back("every kind of blank", withBlanks(written, "\t\r\n  "));
  out.emplace_back("keys reversed", transformed(written, levels, [](Json& o) {
                     rearrange(o, [](Fields& f) { std::reverse(f.begin(), f.end()); });
                   }));
  out.emplace_back("keys rotated", transformed(written, levels, [](Json& o) {
                     rearrange(o, [](Fields& f) { std::rotate(f.begin(), f.begin() + f.size() / 2, f.end()); });
                   }));
  const Json unknownPlain = Json::parse(R"({"zz":5,"memo":"a, b: [c] {d}","on":true,"off":false,
      "nothing":null,"neg":-0.0,"big":1.5e300,"tiny":-2.5E-7,"whole":-12})");
  const Json unknownNested = Json::parse(R"({"extra":{"a":[1,{"b":"c"}],"d":{},"e":[]},
      "grid":[[],{},[1,2.5,"x",null,true,{"f":[[{}]]}]]})");
  for (const auto& named : {std::pair{"unknown plain keys", unknownPlain},
                            std::pair{"unknown nested keys", unknownNested}}) {
    const Json& unknown = named.second;
    out.emplace_back(named.first, transformed(written, levels, [&](Json& o) {
                       rearrange(o, [&](Fields& f) {
                         // Some before the known keys, some among them, some after.
                         size_t k = 0;
                         for (auto it = unknown.begin(); it != unknown.end(); ++it, ++k) {
                           const size_t place = k % 3 == 0 ? 0 : k % 3 == 1 ? f.size() / 2 : f.size();
                           f.insert(f.begin() + static_cast<std::ptrdiff_t>(place), {it.key(), *it});
                         }
                       });
                     }));
  }
  out.emplace_back("all of it", withBlanks(transformed(out[5].second, levels, [](Json& o) {
                                             rearrange(o, [](Fields& f) { std::reverse(f.begin(), f.end()); });
                                           }),
                                           "\n "));
  // Null and absent fields, a key at a time at each level, then every field of every object.
  const Json parsed = *parseJson(written);
  for (Level level : levels) {
    std::vector<std::string> keys;
    Json copy = parsed;
    forEachObject(copy, level, [&](Json& o) {
      if (keys.empty())
        for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    });
    for (const std::string& key : keys) {
      out.emplace_back(key + " null", transformed(written, {level}, [&](Json& o) { o[key] = nullptr; }));
      out.emplace_back(key + " absent", transformed(written, {level}, [&](Json& o) { o.erase(key); }));
    }
  }
  out.emplace_back("every field null", transformed(written, levels, [](Json& o) {
                     for (auto it = o.begin(); it != o.end(); ++it) *it = nullptr;
                   }));
  out.emplace_back("every field absent", transformed(written, {Level::record}, [](Json& o) { o = Json::object(); }));
  return out;
}

TEST(RecordScan, TakesTheRecordsInAnyPlainJsonShape) {
  for (const auto& [what, text] :
       reshapedTexts(writerArray(sampleSales()), {Level::record, Level::line, Level::payment})) {
    SCOPED_TRACE("sales, " + what);
    SCOPED_TRACE(text);
    checkScan<Sale>(text, Outcome::accepts);
  }
  for (const auto& [what, text] : reshapedTexts(writerArray(sampleMoves()), {Level::record})) {
    SCOPED_TRACE("moves, " + what);
    SCOPED_TRACE(text);
    checkScan<StockMove>(text, Outcome::accepts);
  }
}

// ---- One field at a time -----------------------------------------------------------------

enum class Type { text, integer, real };

struct Field {
  Level level;
  const char* key;
  Type type;
};

constexpr Field kSaleFields[] = {
    {Level::record, "id", Type::text},          {Level::record, "number", Type::text},
    {Level::record, "kind", Type::text},        {Level::record, "time", Type::text},
    {Level::record, "change", Type::integer},   {Level::record, "customerId", Type::text},
    {Level::record, "customerName", Type::text}, {Level::record, "cashier", Type::text},
    {Level::record, "refundOf", Type::text},    {Level::record, "note", Type::text},
    {Level::record, "taxMode", Type::text},     {Level::line, "productId", Type::text},
    {Level::line, "name", Type::text},          {Level::line, "sku", Type::text},
    {Level::line, "unit", Type::text},          {Level::line, "qty", Type::real},
    {Level::line, "unitPrice", Type::integer},  {Level::line, "unitCost", Type::integer},
    {Level::line, "taxRate", Type::real},       {Level::line, "gross", Type::integer},
    {Level::line, "discount", Type::integer},   {Level::line, "tax", Type::integer},
    {Level::line, "total", Type::integer},      {Level::payment, "method", Type::text},
    {Level::payment, "amount", Type::integer},
};
constexpr Field kMoveFields[] = {
    {Level::record, "productId", Type::text}, {Level::record, "productName", Type::text},
    {Level::record, "delta", Type::real},     {Level::record, "reason", Type::text},
    {Level::record, "time", Type::text},      {Level::record, "ref", Type::text},
    {Level::record, "note", Type::text},      {Level::record, "unitCost", Type::integer},
};

// The fields of the writer's form put around the field under test (leaving out its own key), so
// that its value is met in the middle of a record.
using Filler = std::pair<std::string_view, std::string_view>;
std::string fieldsAround(std::initializer_list<Filler> fillers, const Field& f, std::string_view value) {
  std::vector<std::string> parts;
  for (const auto& [key, text] : fillers)
    if (key != f.key) parts.push_back("\"" + std::string(key) + "\":" + std::string(text));
  parts.insert(parts.begin() + 1, "\"" + std::string(f.key) + "\":" + std::string(value));
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ",") + part;
  return out;
}

// A list of one record whose field has the given JSON text as its value.
std::string saleWith(const Field& f, std::string_view value) {
  switch (f.level) {
    case Level::record:
      return "[{" + fieldsAround({{"id", R"("s1")"}, {"note", R"("n")"}, {"change", "1"}}, f, value) + "}]";
    case Level::line:
      return R"([{"id":"s1","lines":[{)" +
             fieldsAround({{"productId", R"("p1")"}, {"name", R"("Tea")"}, {"total", "500"}}, f, value) +
             R"(}],"change":1}])";
    case Level::payment:
      return R"([{"id":"s1","payments":[{)" + fieldsAround({{"method", R"("cash")"}, {"amount", "5"}}, f, value) +
             "}]}]";
  }
  return {};
}
std::string moveWith(const Field& f, std::string_view value) {
  return "[{" + fieldsAround({{"productId", R"("p1")"}, {"ref", R"("S-1")"}, {"unitCost", "3"}}, f, value) + "}]";
}

// Runs every field of both kinds whose type is `type` with each value; the fields named in
// `eitherFor` may be taken or not.
void checkFields(Type type, const std::vector<std::string>& values, Outcome want,
                 std::initializer_list<std::string_view> eitherFor = {}) {
  auto wantFor = [&](const Field& f) {
    return std::find(eitherFor.begin(), eitherFor.end(), f.key) != eitherFor.end() ? Outcome::either : want;
  };
  for (const Field& f : kSaleFields) {
    if (f.type != type) continue;
    for (const std::string& value : values) {
      const std::string text = saleWith(f, value);
      SCOPED_TRACE(text);
      checkScan<Sale>(text, wantFor(f));
    }
  }
  for (const Field& f : kMoveFields) {
    if (f.type != type) continue;
    for (const std::string& value : values) {
      const std::string text = moveWith(f, value);
      SCOPED_TRACE(text);
      checkScan<StockMove>(text, wantFor(f));
    }
  }
}

TEST(RecordScan, TextFields) {
  checkFields(Type::text,
              {"null", R"("")", R"("plain")", R"("a, b: [c] {d} 'e' /f")", "\"" + std::string(5000, 'x') + "\"",
               "\"\xD8\xB4\xD8\xA7\xD9\x8A \xE7\xB7\x91 \xF0\x9F\x8D\xB5\"", "\"\xF4\x8F\xBF\xBF\"",
               // Escapes, each of JSON's, a pair of surrogates, the ends of the planes, a NUL, one
               // after plain UTF-8 and one far into a long text.
               R"("a\"b")", R"("a\\b")", R"("\/")", R"("\b\f\n\r\t")", R"("\u0041\u00e9\u00E9\u7dd1\u8336")",
               R"("\ud83c\udf75 \uD83C\uDF75")", R"("\u0000")", R"("\uffff\ud7ff\ue000\udbff\udfff")",
               "\"\xC3\xA9 \\\"\xE7\xB7\x91\\\"\"", "\"" + std::string(40, 'x') + "\\n" + std::string(40, 'y') + "\""},
              Outcome::accepts);
  // A number where a text belongs. A payment's method and a move's reason are read by name only,
  // anything else being the default, so the reader may take a number there.
  checkFields(Type::text, {"5", "-1", "1.5", "-0", "0e0"}, Outcome::refuses, {"method", "reason"});
  // A control character; an escape JSON does not have; an escaped surrogate out of its pair; a
  // text that is not UTF-8 (a bad continuation, an overlong form, a surrogate, beyond U+10FFFF,
  // cut short, cut by an escape, before or after one).
  checkFields(Type::text,
              {R"("\x41")", R"("\U0041")", R"("\u12G4")", R"("\u123")", R"("\'")", R"("\a")", R"("\0")", R"("\ ")",
               R"("\")", R"("\ud83c")", R"("\ud83c\u0041")", R"("\ud83cx")", R"("\udf75")", R"("\udf75\ud83c")",
               R"("\ud83c\ud83c")", "\"\xC3\\n\xA9\"", "\"\xC3\x28\\n\"", "\"\\n\xC3\x28\"", "\"a\tb\"", "\"a\nb\"", "\"\x01\"", "\"\x1F\"", "\"\xC3\x28\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
               "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\"\xFF\"", "\"\x80\""},
              Outcome::refuses);
  // The general road reads these as texts of their own; the reader may take them or give up.
  checkFields(Type::text, {"true", "false", "{}", "[]", R"({"a":[1,"b"]})", "[1,2]", "\"\x7F\""}, Outcome::either);
}

TEST(RecordScan, TheNamedTextsReadAsTheGeneralRoadReadsThem) {
  auto with = [](const char* key, const char* value) {
    return "[{\"" + std::string(key) + "\":\"" + value + "\"}]";
  };
  std::vector<std::string> sales, moves;
  for (const char* kind : {"sale", "refund", "REFUND", "Refund ", "x", R"(refun\u0064)"})
    sales.push_back(with("kind", kind));
  for (const char* mode : {"inclusive", "exclusive", "Inclusive", "", R"(\u0069nclusive)"})
    sales.push_back(with("taxMode", mode));
  for (const char* method : {"cash", "card", "mobile", "credit", "other", "bitcoin", "Cash", "", R"(c\u0061rd)"})
    sales.push_back(R"([{"payments":[{"method":")" + std::string(method) + R"("}]}])");
  for (const char* reason : {"sale", "refund", "receive", "adjust", "count", "theft", "Count", "", R"(co\u0075nt)"})
    moves.push_back(with("reason", reason));
  // The writer's time, with microseconds, the other forms the time reader takes, and texts it
  // reads as the epoch.
  for (const char* time : {"2025-03-05T14:03:07.120", "2025-03-05T14:03:07.120455", "2025-03-05", "2025-03-05 14:03",
                           "2025-03-05T14:03:07Z", "2025-03-05T14:03:07.5+02:00", "1969-12-31T23:59:59.999", "garbage",
                           "", "2025-13-45T99:99:99", "2025-03-05T14:03:07.120 ", R"(2025-03-05T14:03:07\u002e120)"}) {
    sales.push_back(with("time", time));
    moves.push_back(with("time", time));
  }
  checkAll<Sale>(sales, Outcome::accepts);
  checkAll<StockMove>(moves, Outcome::accepts);
}

TEST(RecordScan, IntegerFields) {
  checkFields(Type::integer,
              {"null", "0", "-0", "7", "-7", "999999999999999999", "-999999999999999999", "100000000000000000",
               // A real is cut toward zero, and held at the ends of 64 bits beyond them.
               "5.0", "5.9", "-5.9", "5e0", "1E2", "-0.0", "0.0", "1e-2", "-1e-300", "1e19", "-1e300",
               "9.2233720368547758e18", "-9.2233720368547758e18", "1.7976931348623157e308", "4503599627370495.5"},
              Outcome::accepts);
  checkFields(Type::integer,
              {// A text, a flag or an object where a number belongs.
               R"("5")", R"("")", "true", "false", "{}", R"({"a":1})",
               // A real beyond a double's range.
               "1e400", "-1e309",
               // More than 18 digits, in range of 64 bits or not.
               "1000000000000000000", "-1000000000000000000", "9223372036854775807", "-9223372036854775808",
               "18446744073709551615", "123456789012345678901234567890",
               // Not a JSON number.
               "01", "-01", "00", "-", "+1", "1.", ".5", "1e", "1e+", "0x10", "--1", "NaN", "Infinity", "-Infinity",
               "1.5.5", "tru", "nul"},
              Outcome::refuses);
  checkFields(Type::integer, {"[]", "[1]", "123456789012345678901234567890.0", "1e-400"}, Outcome::either);
}

TEST(RecordScan, RealFields) {
  checkFields(Type::real,
              {"null", "0", "-0", "0.0", "-0.0", "-0e0", "0.976", "5", "-5", "12.5", "8.0", "1e2", "1E+2", "1e-2",
               "1.5e-3", "0.1", "1e21", "1e+21", "1.7976931348623157e308", "-1.7976931348623157e+308",
               "2.2250738585072014e-308", "2.2250738585072011e-308", "4.9406564584124654e-324", "5e-324",
               // Whole numbers of 16 to 18 digits that a double holds only approximately.
               "9007199254740993", "9007199254740993.0", "123456789012345678", "-999999999999999999",
               "0.30000000000000004", "1.000000000000000e+15"},
              Outcome::accepts);
  checkFields(Type::real,
              {R"("5")", R"("1.5")", "true", "false", "{}", R"({"a":1})",
               // Integers of more than 18 digits; numbers beyond a double's range.
               "1234567890123456789", "-9223372036854775808", "18446744073709551616", "1e309", "-1e309", "1e400",
               "01", "-", "+1", "1.", ".5", "1e", "1e+", "0x10", "NaN", "Infinity", "-Infinity", "1.5.5"},
              Outcome::refuses);
  // Long or tiny forms that the reader may not convert itself; taken, they must round exactly
  // (the first lies exactly halfway between 1 and the next double and rounds to even, the
  // second just above it).
  checkFields(Type::real,
              {"[]", "1e-400", "-1e-400", "1.00000000000000011102230246251565404236316680908203125",
               "1.00000000000000011102230246251565404236316680908203126",
               "0.1000000000000000055511151231257827021181583404541015625", "2.47032822920623272e-324",
               "0.000000000000000000000000000000000000000000001", "123456789012345678901234567890.0",
               "100000000000000000000.0"},
              Outcome::either);
}

TEST(RecordScan, RepeatedKeys) {
  checkAll<Sale>({R"([{"id":"a","id":"b"}])", R"([{"id":"a","note":"x","id":"a"}])",
                  R"([{"change":1,"lines":[],"change":2}])", R"([{"lines":[{"qty":1.0,"qty":2.0}]}])",
                  R"([{"payments":[{"method":"cash","amount":1,"method":"card"}]}])", R"([{"lines":[],"lines":[]}])",
                  R"([{"customerId":null,"customerId":"c1"}])"},
                 Outcome::refuses);
  checkAll<StockMove>({R"([{"delta":1.0,"delta":-1.0}])", R"([{"reason":"sale","time":"","reason":"count"}])"},
                      Outcome::refuses);
  // A key written with an escape is the same key.
  checkAll<Sale>({R"([{"id":"a","i\u0064":"b"}])", R"([{"lines":[{"\u0071ty":1.0,"qty":2.0}]}])"}, Outcome::refuses);
  checkAll<Sale>({R"([{"i\u0064":"a","lines":[{"n\u0061me":"Tea","qty":1.5}],"payments":[{"\u006dethod":"card"}]}])"},
                 Outcome::accepts);
  checkAll<StockMove>({R"([{"product\u004eame":"Tea","\u0064elta":-0.0}])"}, Outcome::accepts);
  // A repeated key the records do not know changes nothing on the general road.
  checkAll<Sale>({R"([{"x":1,"x":2}])"}, Outcome::either);
}

// ---- Unknown keys ------------------------------------------------------------------------

TEST(RecordScan, UnknownKeys) {
  std::string deep = "0";
  for (int i = 0; i < 100; ++i) deep = "[" + deep + "]";
  std::string tooDeep = "0";
  for (int i = 0; i < 300; ++i) tooDeep = "{\"a\":" + tooDeep + "}";
  for (bool sales : {true, false}) {
    const std::string known = sales ? R"("id":"s1")" : R"("productId":"p1")";
    auto with = [&](const std::string& unknown) { return "[{" + known + "," + unknown + "}]"; };
    const std::vector<std::string> accepted{
        with(R"("ID":"x")"), with(R"("idx":5)"), with(R"("i":null)"), with(R"("":true)"), with(R"("id ":1.5)"),
        with(R"("lines2":[{"qty":"x"}])"), with("\"\xD8\xB4\":\"\xE7\xB7\x91\""), with(R"("o":{"id":5,"note":[]})"),
        with(R"("n":12345678901234567.5)"), with(R"("a":[],"b":{},"c":[[]],"d":[{}])"),
        // Escapes in an unknown key and in the strings of its value.
        with(R"("x\"":1)"), with(R"("x":"a\nb")"), with(R"("x":["a","\t"])"), with(R"("x":{"y\\":1})"),
        with(R"("\u00e9":"\ud83c\udf75")")};
    const std::vector<std::string> refused{
        // A control character, a bad escape or a text that is not UTF-8 in an unknown key or in any
        // string of its value.
        with(R"("x":"\q")"), with(R"("x":["\ud83c"])"), with(R"("\udf75":1)"), with("\"x\":\"a\tb\""), with("\"x\":\"\xC3\x28\""), with("\"\xFF\":1"),
        // Numbers the general road refuses, or of more than 18 integer digits.
        with(R"("x":1e999)"), with(R"("x":[-1e400])"), with(R"("x":12345678901234567890123)"),
        with(R"("x":1234567890123456789)"),
        // Not JSON.
        with(R"("x":tru)"), with(R"("x":nul)"), with(R"("x":01)"), with(R"("x":1.)"), with(R"("x":.5)"),
        with(R"("x":-)"), with(R"("x":+1)"), with(R"("x":NaN)"), with(R"("x":[1,])"), with(R"("x":[,1])"),
        with(R"("x":{"a"})"), with(R"("x":{"a":1,})"), with(R"("x":{a:1})"), with(R"("x":'a')"), with(R"("x":[}])"),
        with(R"("x":{])"), with(R"("x":[1 2])"), with(R"("x")"), with(R"("x":)"), with(R"("x" 1)"),
        // Deeper than any parser of the load takes.
        with("\"x\":" + tooDeep)};
    SCOPED_TRACE(sales ? "sales" : "moves");
    if (sales) {
      checkAll<Sale>(accepted, Outcome::accepts);
      checkAll<Sale>(refused, Outcome::refuses);
      checkAll<Sale>({with("\"x\":" + deep)}, Outcome::either);
    } else {
      checkAll<StockMove>(accepted, Outcome::accepts);
      checkAll<StockMove>(refused, Outcome::refuses);
      checkAll<StockMove>({with("\"x\":" + deep)}, Outcome::either);
    }
  }
}

// ---- Lists the reader gives up on --------------------------------------------------------

TEST(RecordScan, GivesUpOnWhatIsNotAPlainListOfRecords) {
  const std::string one = writerArray(std::vector{sampleSales()[0]});
  const std::string body = one.substr(1, one.size() - 2);  // the record without the brackets
  const std::vector<std::string> refused{
      "", " ", "\n", "null", "5", R"("x")", "{}", R"({"id":"s1"})", "true",
      // Not JSON.
      "[", "]", "[{}", "[{},]", "[,{}]", "[{},,{}]", "[{}{}]", R"([{"id" "a"}])", R"([{"id":}])", R"([{"id":"a",}])",
      "[{,}]", R"([{"id":"a"]})", "[}", "[{]", R"([{"id":"a"}])" + std::string("]"), "[" + body + ",]",
      "[" + body + "," + body, "[" + body + "}", "[" + body + "]x", "[" + body + "] []", "[]x", "[]]", "[] 0",
      std::string("[]\0", 3), std::string("[\0]", 3), std::string("[{}\0]", 5), R"([{"id":"a"])", R"([{id:"a"}])",
      // Blanks JSON does not know.
      "\f[]", "[\v]", "[{}]\f", "[\xC2\xA0{}]",
      // A byte-order mark.
      "\xEF\xBB\xBF[]", "\xEF\xBB\xBF" + one,
      // An element that is not an object, and a line or payment that is not one.
      "[1]", "[null]", R"(["x"])", "[[]]", "[true]", "[{},1]", "[" + body + ",null]", R"([{"lines":[1]}])",
      R"([{"lines":[null]}])", R"([{"lines":[{},[]]}])", R"([{"payments":["cash"]}])",
      R"([{"payments":[{"method":"cash"},5]}])",
      // Too deep for the load's parser.
      std::string(300, '[') + std::string(300, ']')};
  checkAll<Sale>(refused, Outcome::refuses);
  // The same shapes for moves, where a nested list is only an unknown key's value.
  std::vector<std::string> movesRefused;
  for (const std::string& text : refused)
    if (text.find("lines") == std::string::npos && text.find("payments") == std::string::npos &&
        text.find(body) == std::string::npos)
      movesRefused.push_back(text);
  checkAll<StockMove>(movesRefused, Outcome::refuses);
  // Lines and payments that are not lists read as none on the general road.
  checkAll<Sale>({R"([{"lines":5}])", R"([{"lines":{}}])", R"([{"lines":"x"}])", R"([{"payments":{"a":1}}])",
                  R"([{"lines":true,"payments":"cash"}])"},
                 Outcome::either);
}

TEST(RecordScan, AcceptsTheEmptyListAndEmptyRecords) {
  checkAll<Sale>({"[]", " [ ] ", "\t\r\n[\r\n]\r\n", "[{}]", "[{},{},{}]", "[ { } , { } ]", R"([{"lines":[],"payments":[]}])",
                  R"([{"lines":[{}],"payments":[{}]}])", R"([{"lines":null,"payments":null}])"},
                 Outcome::accepts);
  checkAll<StockMove>({"[]", " [ ] ", "[{}]", "[{},{}]"}, Outcome::accepts);
}

TEST(RecordScan, GivesUpOnEveryCutOfAWrittenList) {
  for (const std::string& text : {writerArray(sampleSales()), withBlanks(writerArray(sampleSales()), " ")}) {
    for (size_t n = 0; n <= text.rfind(']'); ++n) {
      SCOPED_TRACE(text.substr(0, n));
      checkScan<Sale>(std::string_view(text).substr(0, n), Outcome::refuses);
      if (::testing::Test::HasFailure()) return;
    }
  }
  const std::string moves = writerArray(sampleMoves());
  for (size_t n = 0; n < moves.size(); ++n) {
    SCOPED_TRACE(moves.substr(0, n));
    checkScan<StockMove>(std::string_view(moves).substr(0, n), Outcome::refuses);
    if (::testing::Test::HasFailure()) return;
  }
}

// ---- Random records ----------------------------------------------------------------------

// Records with random texts, numbers and times. Texts mix plain ASCII (the JSON punctuation
// among it), Arabic, Japanese and emoji; where escapes are allowed, some hold a quote, a
// backslash or a control character, which the writer escapes (a control character cut into a
// character of several bytes leaves bytes the writer replaces). Integers are small, 18-digit,
// or, where allowed, beyond 18 digits up to the ends of int64. Reals take every form the writer
// has: tiny, huge, subnormal, negative zero, random bit patterns.
class RandomRecords {
 public:
  explicit RandomRecords(uint64_t seed) : rng_(seed) {}

  // Starts a new list; the flags then tell what its records hold.
  void startList(bool allowEscapes, bool allowLongIntegers) {
    allowEscapes_ = allowEscapes;
    allowLongIntegers_ = allowLongIntegers;
    needsEscape = longInteger = false;
  }
  bool needsEscape = false;  // a text the writer escapes
  bool longInteger = false;  // an integer of more than 18 digits

  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  std::string text() {
    static constexpr std::string_view plain[] = {
        "a", "Z", "7", " ", "-", "'", "/", "{", "}", "[", "]", ",", ":", "e", "1.5", "null", "\xC3\xA9",
        "\xD8\xB4\xD8\xA7\xD9\x8A", "\xE7\xB7\x91\xE8\x8C\xB6", "\xF0\x9F\x8D\xB5", "\xE2\x82\xAC", "\x7F"};
    static constexpr std::string_view escaped[] = {"\"", "\\", "\n", "\t", "\r", "\b", "\f", "\x01", "\x1F", "\\\""};
    std::string out;
    const size_t n = below(10);
    for (size_t i = 0; i < n; ++i) out += plain[below(std::size(plain))];
    if (allowEscapes_ && below(12) == 0) {
      out.insert(below(out.size() + 1), escaped[below(std::size(escaped))]);
      needsEscape = true;
    }
    return out;
  }

  double real() {
    static constexpr double special[] = {0.0,
                                         -0.0,
                                         std::numeric_limits<double>::denorm_min(),
                                         -std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::min(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::lowest(),
                                         1e15,
                                         1e16,
                                         1e21,
                                         -1e-5,
                                         1e-4,
                                         0.1,
                                         0.976,
                                         12.5,
                                         8.0,
                                         9007199254740992.0,
                                         9007199254740994.0,
                                         123456789012345.6,
                                         999999999999999.9,
                                         2.2250738585072009e-308};
    switch (below(6)) {
      case 0: return special[below(std::size(special))];
      case 1:
        for (;;) {
          const double d = std::bit_cast<double>(static_cast<uint64_t>(rng_()));
          if (std::isfinite(d)) return d;
        }
      case 2: return static_cast<double>(static_cast<int64_t>(below(2'000'000'001)) - 1'000'000'000) / 1000.0;
      case 3:
        return std::uniform_real_distribution<double>(-1.0, 1.0)(rng_) *
               std::pow(10.0, static_cast<double>(below(61)) - 30.0);
      default: return static_cast<double>(below(81)) / 4.0 - 5.0;
    }
  }

  int64_t integer() {
    int64_t v;
    if (allowLongIntegers_ && below(8) == 0) {
      static constexpr int64_t longOnes[] = {INT64_MIN, INT64_MAX, 1'000'000'000'000'000'000,
                                             -1'000'000'000'000'000'000};
      v = below(3) == 0 ? static_cast<int64_t>(rng_()) : longOnes[below(std::size(longOnes))];
    } else if (below(20) == 0) {
      static constexpr int64_t edges[] = {0, 1, -1, 999'999'999'999'999'999, -999'999'999'999'999'999,
                                          100'000'000'000'000'000};
      v = edges[below(std::size(edges))];
    } else {
      v = static_cast<int64_t>(below(20'000'001)) - 10'000'000;
    }
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (magnitude > 999'999'999'999'999'999ULL) longInteger = true;
    return v;
  }

  LocalTime time() {
    if (below(20) == 0) return epochLocal();
    return makeLocalTime(1971 + static_cast<int>(below(128)), 1 + static_cast<int>(below(12)),
                         1 + static_cast<int>(below(28)), static_cast<int>(below(24)), static_cast<int>(below(60)),
                         static_cast<int>(below(60)), below(2) ? 0 : static_cast<int>(below(1'000'000)));
  }

  std::optional<std::string> maybeText() { return below(2) ? std::optional(text()) : std::nullopt; }

  Sale sale() {
    Sale s;
    s.id = text();
    s.number = text();
    s.kind = below(2) ? SaleKind::sale : SaleKind::refund;
    s.time = time();
    for (size_t n = below(5); n > 0; --n) {
      SaleLine& l = s.lines.emplace_back();
      l.productId = text();
      l.name = text();
      l.sku = text();
      l.unit = below(4) == 0 ? "" : text();
      l.qty = real();
      l.unitPrice = integer();
      l.unitCost = integer();
      l.taxRate = real();
      l.gross = integer();
      l.discount = integer();
      l.tax = integer();
      l.total = integer();
    }
    for (size_t n = below(4); n > 0; --n) s.payments.push_back({kAllPayMethods[below(5)], integer()});
    s.change = integer();
    s.customerId = maybeText();
    s.customerName = text();
    s.cashier = text();
    s.refundOf = maybeText();
    s.note = text();
    s.taxMode = below(2) ? TaxMode::exclusive : TaxMode::inclusive;
    return s;
  }

  StockMove move() {
    StockMove m;
    m.productId = text();
    m.productName = text();
    m.delta = real();
    m.reason = kAllMoveReasons[below(5)];
    m.time = time();
    m.ref = text();
    m.note = text();
    m.unitCost = integer();
    return m;
  }

  void draw(Sale& s) { s = sale(); }
  void draw(StockMove& m) { m = move(); }

 private:
  std::mt19937_64 rng_;
  bool allowEscapes_ = false, allowLongIntegers_ = false;
};

// Lists of random records as the writer writes them (a third with blanks added). The reader
// accepts exactly those in which every integer has at most 18 digits, whatever escapes their
// texts hold, and refuses the others; whatever it accepts reads to what the general road gives.
template <class R> void checkRandomLists(uint64_t seed) {
  RandomRecords random(seed);
  int accepted = 0, acceptedWithEscapes = 0;
  for (int round = 0; round < 300; ++round) {
    random.startList(/*allowEscapes=*/round % 2 == 1, /*allowLongIntegers=*/round % 4 == 2);
    std::vector<R> records(1 + random.below(3));
    for (R& r : records) random.draw(r);
    std::string text = writerArray(records);
    if (round % 3 == 0) text = withBlanks(text, round % 2 ? " " : "\r\n\t");
    const bool plain = !random.longInteger;
    SCOPED_TRACE(text);
    const bool taken = checkScan<R>(text, plain ? Outcome::accepts : Outcome::refuses);
    accepted += taken;
    acceptedWithEscapes += taken && random.needsEscape;
    if (::testing::Test::HasFailure()) return;  // the first difference is the one to read
  }
  // The draw must leave enough plain lists for the comparison to mean something.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(acceptedWithEscapes, 20);
}

TEST(RecordScan, RandomSalesReadAsTheGeneralRoadReadsThem) { checkRandomLists<Sale>(20261217); }
TEST(RecordScan, RandomMovesReadAsTheGeneralRoadReadsThem) { checkRandomLists<StockMove>(1217); }

}  // namespace
}  // namespace varnel
