#!/usr/bin/env bash
# Runs the end-to-end test programs once more with Wine's heap checking on
# (WINEDEBUG=warn+heap: every heap call checks the block it is given) and
# fails when Wine reports a damaged heap block or a free of a pointer that
# is not a live block. Wine's reports go to the error output of the
# process and of every process it starts.
#
#   heapcheck.sh [build]                      every build/bin/e2e_*.exe
#   heapcheck.sh build program.exe [args...]  one program
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
export KESTRIX_WINEPREFIX="${KESTRIX_WINEPREFIX:-$build/wineprefix}"
logs="$build/heapcheck"
mkdir -p "$logs"

if [ $# -gt 0 ]; then
  runs=("$*")
else
  runs=()
  for p in "$build"/bin/e2e_*.exe; do runs+=("$p"); done
  [ ${#runs[@]} -gt 0 ] || { echo "heapcheck: no e2e_*.exe in $build/bin" >&2; exit 2; }
fi

failed=0
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  set -- $run
  name="$(basename "$1" .exe)"
  log="$logs/$name.log"
  WINEDEBUG=warn+heap bash "$root/scripts/wine-run.sh" "$@" >"$log" 2>&1
  rc=$?
  reports="$(grep -E '^[0-9a-f]+:(err|warn):heap:' "$log" || true)"
  if [ -n "$reports" ]; then
    echo "heapcheck: $name: Wine reports heap faults:" >&2
    printf '%s\n' "$reports" | head -20 >&2
    failed=1
  elif [ $rc -ne 0 ] && crash="$(grep -m1 -E '^wine: Unhandled' "$log")"; then
    # Wine ends a program that faults with the low byte of the exception
    # code as its exit code (0xC000008F: 143); its line names the code.
    echo "heapcheck: $name: exit $rc: $crash (log: $log)" >&2
    tail -20 "$log" >&2
    failed=1
  elif [ $rc -gt 128 ] && [ $rc -lt 160 ]; then
    echo "heapcheck: $name: exit $rc: stopped by signal $((rc - 128)) from outside before it finished (log: $log)" >&2
    tail -20 "$log" >&2
    failed=1
  elif [ $rc -ne 0 ]; then
    echo "heapcheck: $name: exit $rc under heap checking (log: $log)" >&2
    tail -20 "$log" >&2
    failed=1
  else
    echo "heapcheck: $name: clean"
  fi
done
exit $failed
