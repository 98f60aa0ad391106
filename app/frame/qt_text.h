// The core keeps text as UTF-8 in std::string; Qt shows QString. One conversion for every screen.
#pragma once

#include <QString>
#include <string_view>

namespace varnel {

// The UTF-8 text as a QString.
inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace varnel
