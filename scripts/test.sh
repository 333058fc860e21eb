#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test under Wine through ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${KESTRIX_BUILD:-$root/build}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
