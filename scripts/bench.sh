#!/usr/bin/env bash
# Sets the machine up, builds, and runs every benchmark program of the build
# (bin/*_bench.exe) under Wine. Each prints its figures beside a baseline
# measured in the same run and the ratio.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="$(cd "${KESTRIX_BUILD:-$root/build}" && pwd)"
export KESTRIX_WINEPREFIX="${KESTRIX_WINEPREFIX:-$build/wineprefix}"
status=0
found=0
for program in "$build"/bin/*_bench.exe; do
  [ -e "$program" ] || continue
  found=1
  echo "=== $(basename "$program" .exe)"
  "$root/scripts/wine-run.sh" "$program" || { echo "$(basename "$program") failed" >&2; status=1; }
  echo
done
[ "$found" = 1 ] || { echo "no benchmark programs in $build/bin" >&2; exit 1; }
exit "$status"
