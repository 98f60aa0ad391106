#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test:
#   1. the Debian packages the build needs (scripts/setup-deps.sh; skips what is installed),
#   2. the release build and its unit and widget tests (printing through a local CUPS server),
#   3. for Windows, cross-built with MinGW-w64: the program and the Qt-free core (with its libraries
#      built from Debian's source packages, once), and all their tests under Wine,
#   4. the core once more with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and its tests,
#   5. each fuzz target for a short while,
#   6. one quick pass of the core benchmarks and of the Windows program's start-up (a smoke test:
#      timings are read by hand, never checked).
# Safe to run again; builds are incremental in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$jobs"
# The printing test prints through a local CUPS server with a PDF printer; it skips without one.
# A server this script starts is stopped again however the tests end.
bash scripts/cups-server.sh start
trap 'bash scripts/cups-server.sh stop' EXIT
ctest --test-dir build/release --output-on-failure -j"$jobs"
bash scripts/cups-server.sh stop
trap - EXIT

echo "== Windows: the program and the core, cross-built with MinGW-w64; their tests run under Wine"
# The core's libraries for Windows, built from Debian's sources into build/mingw-deps once.
bash scripts/mingw-deps.sh
cmake -S runner/windows -B build/windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/runner/windows/mingw-w64-x86_64.cmake" \
  -DVARNEL_MAKE_ICON="$PWD/build/release/runner/varnel_make_icon" >/dev/null
cmake --build build/windows -j"$jobs"
cmake -S . -B build/windows-core -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/runner/windows/mingw-w64-x86_64.cmake" \
  -DVARNEL_MINGW_PREFIX="$PWD/build/mingw-deps/prefix" -DZLIB_USE_STATIC_LIBS=ON -DVARNEL_BENCH=OFF >/dev/null
cmake --build build/windows-core -j"$jobs"
# One Wine prefix for every Windows test; Wine's .NET and HTML engines are not needed.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a -s "-screen 0 2560x1600x24" bash -c \
  "ctest --test-dir build/windows --output-on-failure && ctest --test-dir build/windows-core --output-on-failure -j$jobs"

echo "== Sanitizer build (clang, ASan + UBSan, with the fuzz targets) and tests"
# One clang build serves both: the core and its tests under the sanitizers, and the libFuzzer
# programs, which need the same instrumentation.
CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_SANITIZE=ON -DVARNEL_FUZZ=ON -DVARNEL_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

echo "== Fuzz targets (${fuzz_seconds}s each)"
for target in build/sanitize/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/sanitize/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  # Seeds kept in the tree (fuzz/corpus/<target>: small files made to cost the readers the most)
  # are read along with the corpus the runs have grown; new inputs go to the latter only.
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$target" "$corpus" "${seeds[@]}" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    -close_fd_mask=3 2>"build/sanitize/$name.log" || { tail -n 60 "build/sanitize/$name.log"; exit 1; }
done

echo "== Benchmark smoke pass"
if [ -x build/release/bench/varnel_bench ]; then
  build/release/bench/varnel_bench --smoke --benchmark_min_time=0.01 >build/release/bench-smoke.log 2>&1 \
    || { tail -n 40 build/release/bench-smoke.log; exit 1; }
fi
xvfb-run -a -s "-screen 0 2560x1600x24" wine build/windows/runner_bench.exe >build/windows/bench-smoke.log 2>&1 \
  || { tail -n 40 build/windows/bench-smoke.log; exit 1; }
echo "All tests passed in ${SECONDS}s."
