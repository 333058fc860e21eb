#!/usr/bin/env bash
# The main job: set up, build everything, then play the demo scenes: the
# simulated Far 3 host loads sample Far 2 plugins through the loader and
# Kestrix and tells, scene by scene, what the user did, what Far 3 shows,
# and Kestrix's trace.
#
# A scene is a kxhost script file in scripts/demo/ (NN-name.kxs, played in
# the order of their names); adding a file adds a scene. Its lines are
# kxhost options without the dashes ("title ...", "about ...", "plugin
# far2ui.dll", "answer 1", "command NAME" to use another kxhost command).
# Run one scene:   scripts/demo.sh 20-message-box
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
# The build's own output only when it fails: the demo is what is read.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "Building (scripts/build.sh) ..."
bash "$root/scripts/build.sh" >"$log" 2>&1 || { cat "$log"; exit 1; }
build="${KESTRIX_BUILD:-$root/build}"
export KESTRIX_WINEPREFIX="$build/wineprefix"

scenes=()
if [ $# -gt 0 ]; then
  for name in "$@"; do scenes+=("$root/scripts/demo/${name%.kxs}.kxs"); done
else
  for scene in "$root"/scripts/demo/*.kxs; do scenes+=("$scene"); done
fi
status=0
for scene in "${scenes[@]}"; do
  echo
  "$root/scripts/wine-run.sh" "$build/bin/kxhost.exe" run "$scene" || status=$?
done
exit "$status"
