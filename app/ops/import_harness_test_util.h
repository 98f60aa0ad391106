// Test-only: a temporary data folder and the services of an app state over it, for tests of the
// product import through the app state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/local_time.h"
#include "ops/app_state.h"
#include "testsupport/temp_dir.h"

namespace varnel::testing {

struct ImportHarness {
  TempDir dir;
  LocalTime now = makeLocalTime(2026, 3, 5, 8, 0);

  AppServices services() {
    AppServices s;
    s.appSupportFolder = [this] { return std::optional<std::string>(dir.path()); };
    s.clock = [this] { return now; };
    s.preferredLocales = [] { return std::vector<std::string>{"en-US"}; };
    s.readAsset = [](std::string_view) { return std::optional<std::string>(); };
    return s;
  }
  std::string productsFile() const { return dir.path() + "/varnel/products.json.json"; }
};

}  // namespace varnel::testing
