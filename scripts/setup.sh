#!/usr/bin/env bash
# Makes sure that what building and testing Kestrix needs on Debian 12 is
# there: the i386 architecture, the mingw-w64 i686 cross compilers, Wine
# (32-bit), CMake, make and the GoogleTest sources. Nothing is installed,
# and no root rights are asked for, when everything is there already;
# otherwise it says what is missing and installs it as root or with sudo.
set -euo pipefail

packages=(g++-mingw-w64-i686 wine wine32:i386 cmake make googletest)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

if ! command -v dpkg-query >/dev/null 2>&1; then
  # Not a Debian system: nothing can be installed here, only checked.
  for tool in i686-w64-mingw32-g++-posix wine cmake make; do
    command -v "$tool" >/dev/null 2>&1 || { echo "setup: $tool is missing; install it with your package manager" >&2; exit 1; }
  done
  exit 0
fi

need_arch=0
dpkg --print-foreign-architectures | grep -qx i386 || need_arch=1
missing=()
for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done

if [ "$need_arch" -eq 0 ] && [ "${#missing[@]}" -eq 0 ]; then
  command -v i686-w64-mingw32-g++-posix >/dev/null || { echo "setup: i686-w64-mingw32-g++-posix missing although g++-mingw-w64-i686 is installed" >&2; exit 1; }
  exit 0
fi

what=""
[ "$need_arch" -eq 1 ] && what="the i386 architecture (dpkg --add-architecture i386)"
[ "${#missing[@]}" -gt 0 ] && what="${what:+$what and }the packages ${missing[*]}"
echo "setup: missing: $what"

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: installing needs root; run this script as root, or install the above yourself" >&2
    exit 1
  fi
  echo "setup: installing them needs root, asking sudo"
  SUDO=(sudo)
fi

if [ "$need_arch" -eq 1 ]; then
  "${SUDO[@]}" dpkg --add-architecture i386
  missing=($(for p in "${packages[@]}"; do installed "$p" || echo "$p"; done))
fi
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
command -v i686-w64-mingw32-g++-posix >/dev/null || { echo "setup: mingw posix compiler missing" >&2; exit 1; }
