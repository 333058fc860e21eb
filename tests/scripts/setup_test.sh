#!/usr/bin/env bash
# scripts/setup.sh as a normal user: with everything installed it neither
# installs nor asks for root; with a package missing it names it and asks
# sudo to install exactly that. `id`, `sudo` and `dpkg-query` are stand-ins
# on the PATH; the rest of the machine is real.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
real_query="$(command -v dpkg-query)"
cat > "$work/bin/id" <<'SH'
#!/bin/sh
[ "$1" = "-u" ] && { echo 1000; exit 0; }
exec /usr/bin/id "$@"
SH
cat > "$work/bin/sudo" <<SH
#!/bin/sh
echo "\$*" >> "$work/sudo.log"
SH
cat > "$work/bin/dpkg-query" <<SH
#!/bin/sh
for p in \$FAKE_MISSING; do
  for a in "\$@"; do [ "\$a" = "\$p" ] && { echo "unknown ok not-installed"; exit 0; }; done
done
exec "$real_query" "\$@"
SH
chmod +x "$work/bin/"*
fail() { echo "FAIL: $*" >&2; exit 1; }

# Everything there and no sudo on the PATH at all: silent, exit 0.
mkdir "$work/nosudo"
for tool in dpkg grep i686-w64-mingw32-g++-posix; do ln -s "$(command -v "$tool")" "$work/nosudo/$tool"; done
ln -s "$work/bin/id" "$work/nosudo/id"
ln -s "$work/bin/dpkg-query" "$work/nosudo/dpkg-query"
out="$(PATH="$work/nosudo" FAKE_MISSING="" "$BASH" "$root/scripts/setup.sh" 2>&1)" || fail "exit $? with everything installed: $out"
[ -z "$out" ] || fail "unexpected output with everything installed: $out"

# The same with sudo at hand: still not asked.
out="$(PATH="$work/bin:$PATH" FAKE_MISSING="" bash "$root/scripts/setup.sh" 2>&1)" || fail "exit $? with everything installed: $out"
[ ! -e "$work/sudo.log" ] || fail "sudo asked although nothing is missing: $(cat "$work/sudo.log")"

# cmake missing: named, then installed through sudo, and nothing else.
out="$(PATH="$work/bin:$PATH" FAKE_MISSING="cmake" bash "$root/scripts/setup.sh" 2>&1)" || fail "exit $? with cmake missing: $out"
grep -q "missing: the packages cmake" <<<"$out" || fail "missing package not named: $out"
grep -q "asking sudo" <<<"$out" || fail "no word about sudo: $out"
grep -qx "apt-get update -q" "$work/sudo.log" || fail "no apt-get update through sudo: $(cat "$work/sudo.log")"
grep -q "apt-get install -y -q cmake$" "$work/sudo.log" || fail "wrong install line: $(cat "$work/sudo.log")"
echo "setup.sh: ok"
