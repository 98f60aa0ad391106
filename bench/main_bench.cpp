// The benchmark program's entry: Google Benchmark's own flags, plus --smoke for the quick pass
// that CI runs on a small generated shop.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "shop_generator.h"

namespace varnel::bench {
// The storage benchmarks' own processes (storage_bench.cpp).
bool runFreshChild(int argc, char** argv);
}  // namespace varnel::bench

int main(int argc, char** argv) {
  if (varnel::bench::runFreshChild(argc, argv)) return 0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      varnel::bench::setSmokeRun(true);
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
