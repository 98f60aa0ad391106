#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the app need. Safe to run again:
# apt-get skips what is already there. Works as root or through sudo.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-dev
  nlohmann-json3-dev libsimdjson-dev zlib1g-dev libpugixml-dev libutf8proc-dev libjemalloc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxlsxwriter-dev
  qt6-base-dev qt6-svg-dev qt6-pdf-dev qt6-tools-dev-tools libqt6svg6 qt6-qpa-plugins
  qt6-translations-l10n
  libcairo2-dev libgl-dev
  poppler-utils cups printer-driver-cups-pdf
  python3
  fonts-noto-core fonts-noto-cjk
  xvfb xauth
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64
  libz-mingw-w64-dev dpkg-dev locales
  libreoffice-calc-nogui
)
# npm fetches the UI font; a machine that already has Node.js from elsewhere keeps its own npm.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine takes its code page from the locale: the Windows tests run under a Western (1252) and a
# Japanese (932) one, each with UTF-8 file names on the Linux side.
for loc in en_US ja_JP; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
  fi
done

# The UI font from npm (into assets/fonts/, never committed). The app falls back to the Noto
# fonts without it, so a failure here is reported but does not stop the set-up.
bash "$(dirname "$0")/fetch-fonts.sh" || echo "warning: the UI font could not be fetched; the app will use the Noto fonts" >&2
