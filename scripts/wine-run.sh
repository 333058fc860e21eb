#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (no Mono/Gecko
# prompts, Wine's own chatter silenced). Used by ctest and the demo.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
: "${KESTRIX_WINEPREFIX:=${here}/../build/wineprefix}"
export WINEPREFIX="$KESTRIX_WINEPREFIX"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win32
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
exec "$wine" "$@"
