#!/usr/bin/env bash
# Pictures of the window for a person to look at, on both renderers: the pages and the watch page at several
# widths, and the screenshots that the window tests check (main window, settings, subscriptions, navigation,
# player controls). They go to the folder given, else to a new temporary folder, never into the build tree.
# Not a test: run it after a build (the README's commands or scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-$(mktemp -d "${TMPDIR:-/tmp}/brisquelle-images.XXXXXX")}")
case "$out/" in
  "$PWD"/build/* | "$PWD"/build-*/*)
    echo "Choisissez un dossier hors de l’arbre de construction : $out" >&2
    exit 2
    ;;
esac
mkdir -p "$out"
cmake --build build --target ui_pictures
for renderer in opengl software; do
  BRISQUELLE_SCREENSHOT_DIR="$out" BRISQUELLE_TEST_RENDERER="$renderer" FONTCONFIG_FILE="$PWD/tests/ui/fonts.conf" \
    build/tests/ui/ui_pictures
done
# ctest passes the folder on to the window tests, which keep there the screenshots they checked.
(cd build && BRISQUELLE_SCREENSHOT_DIR="$out" ctest -j "$(nproc)" --timeout 600 --output-on-failure -L gui)
echo "Images : $out"
