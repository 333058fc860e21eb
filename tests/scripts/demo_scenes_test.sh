#!/usr/bin/env bash
# Every demo scene in scripts/demo/ plays: kxhost runs it to the end with
# exit code 0 and prints its heading; a scene of the demo command leaves no
# folder behind unless it keeps it; no two scenes share a number, so the
# order they play in is the one their numbers say. Argument: the build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
export KESTRIX_WINEPREFIX="$build/wineprefix"
numbers="$(for scene in "$root"/scripts/demo/*.kxs; do basename "$scene" | sed -n 's/^\([0-9]*\)-.*/\1/p'; done)"
shared="$(sort <<<"$numbers" | uniq -d | tr '\n' ' ')"
[ -z "$shared" ] || { echo "FAIL: several demo scenes share the number(s) $shared" >&2; exit 1; }
unnumbered="$(cd "$root/scripts/demo" && ls *.kxs | grep -v '^[0-9][0-9]*-' | tr '\n' ' ' || true)"
[ -z "$unnumbered" ] || { echo "FAIL: demo scenes without an NN- number: $unnumbered" >&2; exit 1; }
count=0
for scene in "$root"/scripts/demo/*.kxs; do
  [ -f "$scene" ] || continue
  count=$((count + 1))
  out="$("$root/scripts/wine-run.sh" "$build/bin/kxhost.exe" run "$(printf 'Z:%s' "${scene//\//\\}")" 2>&1)" \
    || { echo "FAIL: $(basename "$scene") ended with $?: $out" >&2; exit 1; }
  title="$(sed -n 's/^title //p' "$scene" | head -n 1 | tr -d '\r')"
  [ -z "$title" ] || grep -qF "=== $title ===" <<<"$out" || { echo "FAIL: $(basename "$scene") printed no heading" >&2; exit 1; }
  command="$(sed -n 's/^command[ \t]*//p' "$scene" | head -n 1 | tr -d '\r')"
  if [ "${command:-demo}" = "demo" ] && ! grep -q '^keep' "$scene"; then
    grep -q "The folder is removed again" <<<"$out" || grep -q -- "--folder" "$scene" \
      || { echo "FAIL: $(basename "$scene") left its folder: $out" >&2; exit 1; }
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no scenes in scripts/demo" >&2; exit 1; }
echo "demo scenes: $count played"
