#include "storage/record_text_cache.h"

#include <gtest/gtest.h>

#include <random>

#include "model/record_text_test_util.h"
#include "model/records.h"

namespace varnel {
namespace {

using varnel::testing::writerArray;

// Whatever happened to the records between two writes (a field changed in place, a record added,
// inserted, removed, the list replaced), the text is exactly what encoding every record gives.
TEST(RecordTextCache, GivesTheTextOfEncodingEveryRecord) {
  std::mt19937 rng(11);
  std::vector<StockMove> moves;
  RecordTextCache<StockMove> cache;
  auto write = [&] {
    return cache.array([&](auto&& add) {
      for (const auto& m : moves) add(m);
    });
  };
  auto make = [&](int n) {
    StockMove m;
    m.productId = "p" + std::to_string(n);
    m.productName = "Product with a longer name " + std::to_string(n);
    m.delta = -static_cast<double>(n % 7) / 4;
    m.ref = "S-" + std::to_string(n);
    m.unitCost = n;
    return m;
  };
  for (int round = 0; round < 300; ++round) {
    switch (rng() % 7) {
      case 0:
      case 1:
        moves.push_back(make(round));
        break;
      case 2:
        if (!moves.empty()) moves[rng() % moves.size()].delta += 1;
        break;
      case 3:
        if (!moves.empty()) moves[rng() % moves.size()].note = "changed " + std::to_string(round);
        break;
      case 4:
        moves.insert(moves.begin() + static_cast<std::ptrdiff_t>(rng() % (moves.size() + 1)), make(round));
        break;
      case 6:
        break;  // nothing changed
      case 5:
        if (!moves.empty()) moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(rng() % moves.size()));
        break;
    }
    // Now and then the last records go, or several change at once.
    if (round % 37 == 36 && moves.size() > 3) moves.resize(moves.size() - 3);
    if (round % 41 == 40)
      for (size_t i = 0; i < moves.size(); i += 3) moves[i].unitCost += 1;
    ASSERT_EQ(write(), writerArray(moves)) << "round " << round;
  }
  // The same text when nothing changed.
  EXPECT_EQ(write(), writerArray(moves));
  EXPECT_EQ(write(), writerArray(moves));
  moves.clear();
  EXPECT_EQ(write(), "[]");
}

}  // namespace
}  // namespace varnel
