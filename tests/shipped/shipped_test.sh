#!/usr/bin/env bash
# The win32 programs as the build leaves them for a packager: stripped, each
# naming its debug information file beside it (.gnu_debuglink: the name and
# the file's CRC-32, as gdb checks it), and that file holding the debug
# information.
#   shipped_test.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

for program in stub.exe unkv2.exe; do
  exe=$bin/$program
  sections=$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\./ { print $2 }')
  if echo "$sections" | grep -q '^\.debug_'; then fail "$program carries debug sections"
  else pass "$program carries no debug sections"; fi
  symbols=$(i686-w64-mingw32-nm "$exe" 2>&1 | grep -vc 'no symbols')
  [ "$symbols" -eq 0 ] && pass "$program has no symbol table" || fail "$program has $symbols symbols"
  if ! i686-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/link" "$exe" "$work/copy" 2>/dev/null ||
     [ ! -s "$work/link" ]; then
    fail "$program names no debug information file"
    continue
  fi
  read -r name crc < <(python3 - "$work/link" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
name = data.split(b"\0", 1)[0].decode()
at = (len(name) + 1 + 3) & ~3
print(name, struct.unpack_from("<I", data, at)[0])
PY
)
  [ "$name" = "$program.debug" ] && pass "$program names $name" || fail "$program names '$name'"
  debug=$bin/$name
  if [ ! -f "$debug" ]; then fail "$debug is missing"; continue; fi
  actual=$(python3 -c 'import sys, zlib; print(zlib.crc32(open(sys.argv[1], "rb").read()))' "$debug")
  [ "$actual" = "$crc" ] && pass "$name has the CRC-32 $program names" ||
    fail "$name has the CRC-32 $actual, $program names $crc"
  if i686-w64-mingw32-objdump -h "$debug" | grep -q ' \.debug_info '; then
    pass "$name holds the debug information"
  else
    fail "$name holds no debug information"
  fi
  if i686-w64-mingw32-nm "$debug" | grep -q ' T _WinMain@16$'; then pass "$name has the symbols"
  else fail "$name lacks the symbol WinMain"; fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
