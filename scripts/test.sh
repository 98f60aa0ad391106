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

# CI reads no debugger symbols, and without them its release build compiles and links in about a
# fifth less time; a developer's run keeps CMake's usual RelWithDebInfo flags for the debugger.
if [ -n "${CI:-}" ]; then
  release_flags="-O2 -DNDEBUG"
else
  release_flags="-O2 -g -DNDEBUG"
fi

echo "== Release build and tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$release_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$release_flags" >/dev/null
cmake --build build/release -j"$jobs"
# The printing test prints through a local CUPS server with a PDF printer; without one it is
# skipped, or fails under CI=true (as every test that needs a program of the set-up does).
# A server this script starts is stopped again however the tests end.
bash scripts/cups-server.sh start
trap 'bash scripts/cups-server.sh stop' EXIT
ctest --test-dir build/release --output-on-failure -j"$jobs"
bash scripts/cups-server.sh stop
trap - EXIT

echo "== Windows: the program and the core, cross-built with MinGW-w64; their tests run under Wine"
# The core's libraries for Windows, built from Debian's sources into build/mingw-deps once.
bash scripts/mingw-deps.sh
# One Wine prefix for every Windows program of this stage; Wine's .NET and HTML engines are not
# needed. A new prefix is made while the programs build.
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
(wineboot -i && wineserver -w) </dev/null >build/wineboot.log 2>&1 &
wineboot_pid=$!
cmake -S runner/windows -B build/windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/runner/windows/mingw-w64-x86_64.cmake" \
  -DVARNEL_MAKE_ICON="$PWD/build/release/runner/varnel_make_icon" >/dev/null
cmake --build build/windows -j"$jobs"
# The core's tests spend their time in Wine's file calls, not in the core's code: optimising less
# (-O1) builds in a quarter less time and runs them as fast as -O3 does.
cmake -S . -B build/windows-core -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/runner/windows/mingw-w64-x86_64.cmake" \
  -DVARNEL_MINGW_PREFIX="$PWD/build/mingw-deps/prefix" -DZLIB_USE_STATIC_LIBS=ON -DVARNEL_BENCH=OFF >/dev/null
cmake --build build/windows-core -j"$jobs"
wait "$wineboot_pid" || { tail -n 20 build/wineboot.log; exit 1; }
# The tests share one Wine server, with Wine's own programs (services, the desktop) started on the
# display before them and ended after them. Had a test's first Wine program started them instead,
# they would hold that test's output open, and ctest would count the test as running, and hold its
# place, until every Wine program of every test had ended.
xvfb-run -a -s "-screen 0 2560x1600x24" bash -c '
  wineserver -p && wineboot </dev/null >/dev/null 2>&1 || exit 1
  trap "wineserver -k" EXIT
  ctest --test-dir build/windows --output-on-failure &&
    ctest --test-dir build/windows-core --output-on-failure -j"$1"' _ "$jobs"

echo "== Sanitizer build (clang, ASan + UBSan, with the fuzz targets) and tests"
# One clang build serves both: the core and its tests under the sanitizers, and the libFuzzer
# programs, which need the same instrumentation.
CC=clang CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_SANITIZE=ON -DVARNEL_FUZZ=ON -DVARNEL_BENCH=OFF >/dev/null
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

echo "== Fuzz targets (${fuzz_seconds}s each, ${jobs} at a time)"
# Each target is one process on one core for its whole time, so they run side by side, as many at
# once as there are cores: each still gets its full time of a core.
fuzz_one() {
  local target=$1
  local name
  name=$(basename "$target")
  local corpus="build/sanitize/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  # Seeds kept in the tree (fuzz/corpus/<target>: small files made to cost the readers the most)
  # are read along with the corpus the runs have grown; new inputs go to the latter only.
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$target" "$corpus" "${seeds[@]}" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    -close_fd_mask=3 2>"build/sanitize/$name.log" || { echo "-- $name failed"; tail -n 60 "build/sanitize/$name.log"; return 1; }
}
export -f fuzz_one
export fuzz_seconds
find build/sanitize/fuzz -maxdepth 1 -name '*_fuzz' -type f -perm -u+x | sort \
  | xargs -r -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {} || exit 1

echo "== Benchmark smoke pass"
if [ -x build/release/bench/varnel_bench ]; then
  build/release/bench/varnel_bench --smoke --benchmark_min_time=0.01 >build/release/bench-smoke.log 2>&1 \
    || { tail -n 40 build/release/bench-smoke.log; exit 1; }
fi
xvfb-run -a -s "-screen 0 2560x1600x24" wine build/windows/runner_bench.exe >build/windows/bench-smoke.log 2>&1 \
  || { tail -n 40 build/windows/bench-smoke.log; exit 1; }
echo "All tests passed in ${SECONDS}s."
