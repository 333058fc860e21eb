#!/usr/bin/env bash
# The main job: set up, build everything, then let the simulated Far 3 host
# load a sample Far 2 plugin through the loader and Kestrix, twice (the
# second run reads the menu GUIDs back from the INI file).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${KESTRIX_BUILD:-$root/build}"
export KESTRIX_WINEPREFIX="$build/wineprefix"
"$root/scripts/wine-run.sh" "$build/bin/kxhost.exe" demo "$build/bin/far2basic.dll"
