#!/usr/bin/env bash
# scripts/wine-run.sh with a prefix and a program given relative to the
# current folder, as the README's benchmark command gives them: Wine must
# get absolute paths and run the program. Argument: the build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
cd "$(dirname "$build")"
name="$(basename "$build")"
out="$(KESTRIX_WINEPREFIX="$name/wineprefix" "$root/scripts/wine-run.sh" "$name/bin/kxhost.exe" --help 2>&1)" \
  || { echo "FAIL: exit $?: $out" >&2; exit 1; }
grep -q "kxhost" <<<"$out" || { echo "FAIL: no help text: $out" >&2; exit 1; }
echo "wine-run.sh: ok"
