// Test-only: the message of the ImportError that a call raises, or "(no error)".
#pragma once

#include <string>

#include "io/import_error.h"

namespace varnel::testing {

template <class F> std::string importMessage(F&& f) {
  try {
    f();
  } catch (const ImportError& e) {
    return e.message();
  }
  return "(no error)";
}

}  // namespace varnel::testing
