// Generated shops for the benchmarks: a data folder written through the real storage code, from a
// fixed seed, so every run measures the same bytes. Generated folders are kept under the system's
// temporary folder and reused while their marker file says they are complete.
#pragma once

#include <cstdint>
#include <string>

#include "model/local_time.h"
#include "model/records.h"

namespace varnel::bench {

struct ShopSpec {
  std::string name;       // folder name, also part of the cache key
  int products = 3000;
  int customers = 500;
  int suppliers = 30;
  int salesPerDay = 400;
  int days = 3 * 365;
  uint64_t seed = 20261217;
};

// A busy small shop: 3,000 products, 500 customers, 30 suppliers, 400 sales a day, three years.
ShopSpec busyShop();
// The busy shop with a catalogue of 30,000 products.
ShopSpec stressShop();
// The busy shop after ten years of trading.
ShopSpec decadeShop();
// A small shop for the quick pass in CI.
ShopSpec smokeShop();

// The moment every generated shop ends at: the last day of a month, in the evening.
LocalTime generatedNow();

// Makes sure the shop exists on disk; gives the application-support folder that holds "varnel".
std::string ensureGeneratedShop(const ShopSpec& spec);

// True when the program was started with --smoke: benchmarks then use smokeShop() only.
bool smokeRun();
void setSmokeRun(bool on);

// Total size of the documents the start-up load reads, for bytes-per-second figures.
int64_t startupBytes(const std::string& supportDir, LocalTime now);

}  // namespace varnel::bench
