#!/usr/bin/env bash
# Sets up, builds (a release build), and makes the release package with
# cpack: build/package/Kestrix-<version>-win32.zip.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${KESTRIX_BUILD:-$root/build}"
(cd "$build" && cpack -G ZIP -B "$build/package" >/dev/null)
ls "$build"/package/*.zip
