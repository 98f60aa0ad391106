// The two roundings every amount and quantity goes through. Both are floor(x + 0.5) mirrored for
// negatives, written out by hand so that the result never depends on the rounding mode or on
// std::round's treatment of values just below a half.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace varnel {

// Nearest integer as a double, halves away from zero: 2.5 -> 3, -2.5 -> -3, 0.49 -> 0.
inline double roundHalfAwayDouble(double x) {
  return x >= 0 ? std::floor(x + 0.5) : -std::floor(-x + 0.5);
}

// Largest magnitude that still converts to int64_t without overflow (2^63 is not representable).
inline constexpr double kMaxInt64Double = 9223372036854774784.0;

// Nearest integer, halves away from zero. Callers pass finite values inside the int64 range; a
// value outside it (or NaN) saturates instead of invoking undefined behaviour.
inline int64_t roundHalfAway(double x) {
  double r = roundHalfAwayDouble(x);
  if (std::isnan(r)) return 0;
  if (r >= kMaxInt64Double) return INT64_MAX;
  if (r <= -kMaxInt64Double) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// The same rounding, but none for a value that is not finite or does not fit an int64_t.
inline std::optional<int64_t> tryRoundHalfAway(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  double r = roundHalfAwayDouble(x);
  if (r >= kMaxInt64Double || r <= -kMaxInt64Double) return std::nullopt;
  return static_cast<int64_t>(r);
}

// A quantity to three decimals: 2.0005 -> 2.001.
inline double roundQty3(double x) { return roundHalfAwayDouble(x * 1000.0) / 1000.0; }

}  // namespace varnel
