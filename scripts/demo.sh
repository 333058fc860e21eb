#!/usr/bin/env bash
# The main job: set up, build everything, then let the simulated Far 3 host
# load a sample Far 2 plugin through the loader and Kestrix in a fresh
# folder, and a second time from the same folder (the plugin's GUID and its
# menu GUIDs are read back from the INI file the first run created).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${KESTRIX_BUILD:-$root/build}"
export KESTRIX_WINEPREFIX="$build/wineprefix"
run() { "$root/scripts/wine-run.sh" "$build/bin/kxhost.exe" "$@"; }

first="$(mktemp)"
trap 'rm -f "$first"' EXIT
echo "=== First start: a fresh folder ==="
run demo "$build/bin/far2basic.dll" | tee "$first"
folder="$(sed -n 's/^Run again with: kxhost demo --folder //p' "$first" | tr -d '\r' | tail -n 1)"
if [ -n "$folder" ]; then
  echo
  echo "=== Second start: the same folder ==="
  run demo --folder "$folder"
fi

# A plugin that names its menu items with GetMsg and asks with Message: the
# host's language table supplies the texts, its script answers "No".
echo
echo "=== Language strings and a message box ==="
run demo --answer 1 --msg "Greet the user" --msg "Ask a question" --msg "far2ui asks" \
  --msg "Do you like menus?" --msg "&Yes" --msg "&No" "$build/bin/far2ui.dll"
