#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (no Mono/Gecko
# prompts, Wine's own chatter silenced). Used by ctest, the demo and the
# benchmarks. Wine accepts only an absolute WINEPREFIX, so the prefix and
# the program are made absolute here; paths may be given relative to the
# current folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
absolute() { case "$1" in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
: "${KESTRIX_WINEPREFIX:=${here}/../build/wineprefix}"
export WINEPREFIX="$(absolute "$KESTRIX_WINEPREFIX")"
export WINEDEBUG="${WINEDEBUG:--all}"
# No debugger on a crash: the program ends at once with its error, instead
# of a debugger that keeps its pipes open and a waiting test with them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export WINEARCH=win32
[ $# -gt 0 ] || { echo "usage: wine-run.sh <program.exe> [arguments]" >&2; exit 2; }
program="$1"
shift
[ -e "$program" ] && program="$(absolute "$program")"
wine=""
for c in wine wine-stable /usr/lib/wine/wine; do
  if command -v "$c" >/dev/null 2>&1; then wine="$c"; break; fi
done
[ -n "$wine" ] || { echo "wine not found; run scripts/setup.sh" >&2; exit 127; }
mkdir -p "$(dirname "$WINEPREFIX")"
# Create the prefix once; parallel ctest runs wait for the first one.
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$(dirname "$(command -v "$wine")")/wineserver" -w 2>/dev/null || true
  fi
) 9>"$WINEPREFIX.lock"
exec "$wine" "$program" "$@"
