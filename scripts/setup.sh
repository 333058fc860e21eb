#!/usr/bin/env bash
# Installs what building and testing Kestrix needs on Debian 12, only what is
# missing: the i386 architecture, the mingw-w64 i686 cross compilers, Wine
# (32-bit), CMake and the GoogleTest sources.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 && SUDO="sudo" || { echo "setup: run as root" >&2; exit 1; }
fi

packages=(g++-mingw-w64-i686 wine wine32:i386 cmake make googletest)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  missing=("${packages[@]}")
else
  for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
command -v i686-w64-mingw32-g++-posix >/dev/null || { echo "setup: mingw posix compiler missing" >&2; exit 1; }
