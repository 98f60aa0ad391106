#!/usr/bin/env bash
# Puts the UI font, Public Sans (SIL Open Font License), into assets/fonts/ from the npm package
# @expo-google-fonts/public-sans: its regular, medium, semi-bold and bold faces and their italics.
# The package is installed into a cache folder of the build tree (no global install, no sudo), and
# the fonts are never committed. Safe to run again: an installed package is reused.
# Without these files the app still runs, drawing its text with the Noto fonts.
set -euo pipefail
cd "$(dirname "$0")/.."

package="@expo-google-fonts/public-sans"
cache="build/npm-fonts"
target="assets/fonts"

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch-fonts: npm is not installed; the app will use the Noto fonts" >&2
  exit 1
fi

if [ ! -d "$cache/node_modules/$package" ]; then
  mkdir -p "$cache"
  npm install --prefix "$cache" --no-save --no-audit --no-fund --loglevel=error "$package"
fi

mkdir -p "$target"
copied=0
while IFS= read -r -d '' file; do
  name=$(basename "$file")
  case "$name" in
    *_400Regular.ttf | *_400Regular_Italic.ttf | \
    *_500Medium.ttf | *_500Medium_Italic.ttf | \
    *_600SemiBold.ttf | *_600SemiBold_Italic.ttf | \
    *_700Bold.ttf | *_700Bold_Italic.ttf)
      cp -f "$file" "$target/$name"
      copied=$((copied + 1))
      ;;
  esac
done < <(find "$cache/node_modules/$package" -name '*.ttf' -print0)

if [ "$copied" -eq 0 ]; then
  echo "fetch-fonts: no Public Sans faces found in $package" >&2
  exit 1
fi
echo "fetch-fonts: $copied Public Sans faces in $target/"
