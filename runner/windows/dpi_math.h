// Logical pixels to physical ones for a monitor's DPI. Kept free of Windows headers so that the
// arithmetic is tested natively as well.
#pragma once

namespace varnel::runner {

inline constexpr unsigned kBaseDpi = 96;

// The scale factor is DPI / 96; a scaled value is cut toward zero (12.5 gives 12), as the window's
// origin and size are.
inline int scaleForDpi(int logical, unsigned dpi) {
  const double scale = static_cast<double>(dpi) / kBaseDpi;
  return static_cast<int>(logical * scale);
}

}  // namespace varnel::runner
