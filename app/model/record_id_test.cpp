#include "model/record_id.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {
namespace {

constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

TEST(NewRecordId, TenCharactersFromDigitsAndLowerCaseLetters) {
  for (int i = 0; i < 1000; ++i) {
    std::string id = newRecordId();
    ASSERT_EQ(id.size(), 10u) << id;
    EXPECT_EQ(id.find_first_not_of(kAlphabet), std::string::npos) << id;
  }
}

TEST(NewRecordId, CallsGiveIndependentIds) {
  std::set<std::string> seen;
  for (int i = 0; i < 20000; ++i) EXPECT_TRUE(seen.insert(newRecordId()).second);
}

// Every character at every position is drawn uniformly: over 36,000 ids each of the 36 characters
// is expected 1,000 times per position and 10,000 times in all. The bounds are six or more
// standard deviations wide, so a fair generator does not fail them, while a position stuck on one
// character does, and so does a skew such as an unrejected modulo of a byte, which draws the
// first four characters 11,250 times each.
void expectUniform(const std::vector<std::string>& ids) {
  ASSERT_EQ(ids.size(), 36000u);
  std::array<std::array<int, 36>, 10> counts{};
  int pairsEqual = 0;  // a position equal to the one before it
  for (const std::string& id : ids) {
    ASSERT_EQ(id.size(), 10u) << id;
    ASSERT_EQ(id.find_first_not_of(kAlphabet), std::string::npos) << id;
    for (size_t pos = 0; pos < 10; ++pos) {
      ++counts[pos][kAlphabet.find(id[pos])];
      if (pos > 0 && id[pos] == id[pos - 1]) ++pairsEqual;
    }
  }
  for (size_t c = 0; c < 36; ++c) {
    int total = 0;
    for (size_t pos = 0; pos < 10; ++pos) total += counts[pos][c];
    EXPECT_GT(total, 9400) << "character " << kAlphabet[c];
    EXPECT_LT(total, 10600) << "character " << kAlphabet[c];
  }
  for (size_t pos = 0; pos < 10; ++pos) {
    for (size_t c = 0; c < 36; ++c) {
      EXPECT_GT(counts[pos][c], 750) << "position " << pos << " character " << kAlphabet[c];
      EXPECT_LT(counts[pos][c], 1250) << "position " << pos << " character " << kAlphabet[c];
    }
  }
  // Neighbouring characters are independent: they match about once in 36 (9,000 of 324,000).
  EXPECT_GT(pairsEqual, 8000);
  EXPECT_LT(pairsEqual, 10000);
}

TEST(NewRecordId, CharactersAreUniformAtEveryPosition) {
  std::vector<std::string> ids;
  for (int i = 0; i < 36000; ++i) ids.push_back(newRecordId());
  expectUniform(ids);
}

// Ids drawn in blocks follow the same law and never repeat, within a block or across blocks.
TEST(NewRecordIds, BlocksOfIdsAreUniformAndDistinct) {
  EXPECT_TRUE(newRecordIds(0).empty());
  std::vector<std::string> ids = newRecordIds(36000);
  expectUniform(ids);
  std::set<std::string> seen(ids.begin(), ids.end());
  for (const std::string& id : newRecordIds(1000)) seen.insert(id);
  EXPECT_EQ(seen.size(), 37000u);
}

}  // namespace
}  // namespace varnel
