#!/usr/bin/env bash
# scripts/heapcheck.sh: each planted heap fault makes it fail, then every
# end-to-end program runs clean under Wine's heap checking. Argument: the
# build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
probe="$build/bin/e2e_heap_check_probe_test.exe"
for fault in DoubleFree FreeOfAStackAddress WriteBeyondTheBlock; do
  if out="$(bash "$root/scripts/heapcheck.sh" "$build" "$probe" --gtest_also_run_disabled_tests \
      "--gtest_filter=HeapCheckProbe.DISABLED_$fault" 2>&1)"; then
    echo "FAIL: heapcheck.sh passed a program with a planted fault ($fault): $out" >&2
    exit 1
  fi
  grep -q "heap faults" <<<"$out" || { echo "FAIL: $fault not reported as a heap fault: $out" >&2; exit 1; }
done
bash "$root/scripts/heapcheck.sh" "$build"
echo "heapcheck: ok"
