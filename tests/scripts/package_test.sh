#!/usr/bin/env bash
# The release package: cpack builds the ZIP, which holds exactly the two
# DLLs, the kestrix tool, the kxhost host, README.txt and the licence; in a
# release build the modules carry no debug sections; a user who unpacks it
# can check and install a Far 2 plugin with the tool from the package
# alone; and a plugin author can run a plugin in kxhost from the package.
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
expected="Kestrix.dll KestrixLoader.dll LICENSE.txt README.txt kestrix.exe kxhost.exe "
[ "$list" = "$expected" ] || fail "package holds [$list], expected [$expected]"

# The texts are read on Windows: every line ends with CR LF, and they say
# what the sources say.
for text in README.txt LICENSE.txt; do
  lines="$(wc -l <"${top[0]}/$text")"
  crlf="$(grep -c $'\r$' "${top[0]}/$text" || true)"
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$text has $crlf CR LF line ends in $lines lines"
done
cmp -s <(tr -d '\r' <"${top[0]}/README.txt") "$root/package/README.txt" || fail "README.txt differs from package/README.txt"

type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [ "$type" = "Release" ] || [ "$type" = "MinSizeRel" ]; then
  objdump="$(command -v i686-w64-mingw32-objdump || true)"
  if [ -n "$objdump" ]; then
    for module in Kestrix.dll KestrixLoader.dll kestrix.exe kxhost.exe; do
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

# A plugin author runs a Far 2 plugin in the package's kxhost, by its path:
# the loader and Kestrix come from beside kxhost.exe.
mkdir "$work/author"
cp "$build/bin/far2basic.dll" "$work/author/MyPlugin.dll"
out="$("$root/scripts/wine-run.sh" "${top[0]}/kxhost.exe" demo --answer 1 "$(windows "$work/author/MyPlugin.dll")" 2>&1)" \
  || fail "kxhost from the package: $out"
grep -q "KestrixLoader.dll copied as MyPluginLoader.dll" <<<"$out" || fail "kxhost laid out no folder: $out"
grep -q "OpenW(OPEN_PLUGINSMENU, item 0 " <<<"$out" || fail "kxhost opened nothing: $out"
grep -q "the user chose \[No\]" <<<"$out" || fail "kxhost did not answer the message box: $out"
grep -q "MyPluginLoader.dll: InitPlugin returned 0" <<<"$out" || fail "Kestrix did not start in kxhost: $out"
echo "package: ok ($(basename "${zip[0]}"))"
