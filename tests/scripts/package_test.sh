#!/usr/bin/env bash
# The release package: cpack builds the ZIP, which holds exactly the two
# DLLs, the kestrix tool, README.txt and the licence; in a release build
# the modules carry no debug sections; and a user who unpacks it can check
# and install a Far 2 plugin with the tool from the package alone.
# Argument: the build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G ZIP -B "$work/out" --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack failed"
zip=("$work"/out/*.zip)
[ -f "${zip[0]}" ] || fail "no ZIP package in $work/out"

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "${zip[0]}")
top=("$work"/unpacked/*)
[ "${#top[@]}" -eq 1 ] && [ -d "${top[0]}" ] || fail "the package must hold one folder"
list="$(cd "${top[0]}" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')"
expected="Kestrix.dll KestrixLoader.dll LICENSE.txt README.txt kestrix.exe "
[ "$list" = "$expected" ] || fail "package holds [$list], expected [$expected]"

type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [ "$type" = "Release" ] || [ "$type" = "MinSizeRel" ]; then
  objdump="$(command -v i686-w64-mingw32-objdump || true)"
  if [ -n "$objdump" ]; then
    for module in Kestrix.dll KestrixLoader.dll kestrix.exe; do
      if "$objdump" -h "${top[0]}/$module" | grep -q '\.debug'; then fail "$module carries debug sections"; fi
    done
  fi
fi

# From the unpacked package only: check and install a Far 2 plugin.
mkdir -p "$work/Plugins/Basic"
cp "$build/bin/far2basic.dll" "$work/Plugins/Basic/"
windows() { printf 'Z:%s' "${1//\//\\}"; }
export KESTRIX_WINEPREFIX="$build/wineprefix"
out="$("$root/scripts/wine-run.sh" "${top[0]}/kestrix.exe" check "$(windows "$work/Plugins/Basic")" 2>&1)" \
  || fail "check from the package: $out"
grep -q "Kestrix can wrap it" <<<"$out" || fail "check did not say it can wrap: $out"
out="$("$root/scripts/wine-run.sh" "${top[0]}/kestrix.exe" install "$(windows "$work/Plugins/Basic")" 2>&1)" \
  || fail "install from the package: $out"
[ -f "$work/Plugins/Basic/far2basicLoader.dll" ] && [ -f "$work/Plugins/Basic/Kestrix.dll" ] \
  || fail "install copied nothing: $out"
cmp -s "$work/Plugins/Basic/far2basicLoader.dll" "${top[0]}/KestrixLoader.dll" || fail "the loader is not the package's"
echo "package: ok ($(basename "${zip[0]}"))"
