#!/usr/bin/env bash
# Builds the core's libraries for Windows with Debian's MinGW-w64, from Debian's own sources, into
#   build/mingw-deps/prefix   (headers, static libraries, CMake and pkg-config files)
# simdjson, pugixml and utf8proc come from their Debian source packages (apt-get source), zlib from
# libz-mingw-w64-dev, nlohmann-json is header-only (the installed package), and GoogleTest is built
# from its installed source in /usr/src/googletest. Each library is built once and kept: a run
# only builds what is missing. Needs scripts/setup-deps.sh first (dpkg-dev, the MinGW compilers).
set -euo pipefail
cd "$(dirname "$0")/.."

root="$PWD"
deps="$root/build/mingw-deps"
prefix="$deps/prefix"
toolchain="$root/runner/windows/mingw-w64-x86_64.cmake"
jobs=${JOBS:-$(nproc)}
mkdir -p "$deps/src" "$prefix"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# apt-get source needs source lines beside the binary ones. Debian's own list of sources (deb822)
# gets a twin of deb-src lines once; a machine that already has them is left alone.
ensure_source_lines() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local list=/etc/apt/sources.list.d/debian.sources
  local twin=/etc/apt/sources.list.d/varnel-deb-src.sources
  if [ -f "$list" ]; then
    sed -e 's/^Types:.*/Types: deb-src/' "$list" | $SUDO tee "$twin" >/dev/null
  else
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' | $SUDO tee "$twin.list" >/dev/null
  fi
  $SUDO apt-get update -q >&2
}

# The unpacked source folder of a Debian source package (fetched when missing).
source_dir() {
  local package=$1
  local dir
  dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  if [ -z "$dir" ]; then
    ensure_source_lines
    (cd "$deps/src" && apt-get source -q "$package" >"$deps/src/$package.log" 2>&1) \
      || { tail -n 20 "$deps/src/$package.log"; exit 1; }
    dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  fi
  echo "$dir"
}

# Configures, builds and installs one CMake project into the prefix, once.
build_cmake() {
  local name=$1 src=$2
  shift 2
  [ -f "$deps/$name.done" ] && return
  echo "-- building $name for Windows"
  cmake -S "$src" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" \
    >"$deps/$name.log" 2>&1 || { tail -n 30 "$deps/$name.log"; exit 1; }
  cmake --build "$deps/build/$name" -j"$jobs" >>"$deps/$name.log" 2>&1 \
    && cmake --install "$deps/build/$name" >>"$deps/$name.log" 2>&1 \
    || { tail -n 30 "$deps/$name.log"; exit 1; }
  rm -rf "$deps/build/$name"
  touch "$deps/$name.done"
}

build_cmake simdjson "$(source_dir simdjson)" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=OFF
build_cmake pugixml "$(source_dir pugixml)"
build_cmake utf8proc "$(source_dir utf8proc)"
build_cmake googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF

# nlohmann-json: the installed headers, with a package file of the prefix's own (the system's
# points into /usr/include, which a Windows build must not see).
if [ ! -f "$deps/nlohmann_json.done" ]; then
  rm -rf "$prefix/include/nlohmann"
  cp -r /usr/include/nlohmann "$prefix/include/"
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | sed -e 's/-.*//')
  mkdir -p "$prefix/lib/cmake/nlohmann_json"
  cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" <<'EOF'
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
EOF
  cat >"$prefix/lib/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
EOF
  touch "$deps/nlohmann_json.done"
fi
echo "MinGW-w64 libraries ready in $prefix"
