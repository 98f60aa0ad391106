// Saturating sums of money. Amounts a shop handles stay far inside the 64-bit range, but a line
// priced or counted absurdly (or a damaged document) must not wrap a total around to a small or
// negative figure: sums stop at the ends of the range instead.
#pragma once

#include <cstdint>
#include <limits>

namespace varnel {

inline int64_t addMoney(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t subMoney(int64_t a, int64_t b) {
  int64_t r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace varnel
