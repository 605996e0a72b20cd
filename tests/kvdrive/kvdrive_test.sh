#!/usr/bin/env bash
# The scripted user's language played against the setup program: natively
# by the program itself (KV_SCRIPT), under Wine by kvdrive from outside;
# the same scripts with the same expectations in both builds. Under Wine
# every run goes through one batch file, so that Wine starts once.
#   kvdrive_test.sh native|wine BIN_DIR SOURCE_DIR
set -u
mode=$1
bin=$(cd "$2" && pwd)
src=$(cd "$3" && pwd)
here=$src/tests/kvdrive
product=$src/tests/e2e/product
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# script | exit code | a line its error stream must hold
cases=(
  'cancel.script|2|'
  'wrong-expect.script|3|KV_SCRIPT line 3: text "Welcome" in control 204 / found "This installation program will install Zorva Test"'
  'used-up.script|4|KV_SCRIPT is used up and the program waits for input: there is no user to wait for'
)

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }

winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

cd "$work" || exit 1
declare -A code
if [ "$mode" = native ]; then
  "$bin/kvpack" build "$product/zorva-test.toml" --setup "$bin/stub" -o setup \
    --uninstaller "$product/uninstaller.img" >/dev/null || fail "packing the setup"
  for c in "${cases[@]}"; do
    script=${c%%|*}
    KV_PREFIX=$work/machine KV_FAST_SLEEP=1 KV_SCRIPT=$here/$script ./setup 2>"$script.err" </dev/null
    code[$script]=$?
  done
else
  {
    echo '@echo off'
    echo "\"$(winpath "$bin/kvpack.exe")\" build \"$(winpath "$product/zorva-test.toml")\"" \
      "--setup \"$(winpath "$bin/stub.exe")\" -o setup.exe" \
      "--uninstaller \"$(winpath "$product/uninstaller.img")\" --jobs 1 >nul"
    echo '>codes.txt echo pack %errorlevel%'
    for c in "${cases[@]}"; do
      script=${c%%|*}
      echo "\"$(winpath "$bin/kvdrive.exe")\" \"$(winpath "$here/$script")\" -- setup.exe 2>$script.err"
      echo ">>codes.txt echo $script %errorlevel%"
    done
  } >run.bat
  "$src/scripts/wine-run" cmd /c run.bat
  while read -r name value; do code[$name]=$value; done < <(tr -d '\r' <codes.txt 2>/dev/null)
  [ "${code[pack]:-}" = 0 ] || fail "packing the setup: exit code ${code[pack]:-none}"
fi

for c in "${cases[@]}"; do
  IFS='|' read -r script expected message <<<"$c"
  seen=${code[$script]:-none}
  if [ "$seen" = "$expected" ]; then
    pass "$script: exit code $seen"
  else
    fail "$script: exit code $seen, not $expected: $(tr -d '\r' <"$script.err" 2>/dev/null | tr '\n' ' ')"
  fi
  if [ -n "$message" ]; then
    if tr -d '\r' <"$script.err" | grep -qxF "$message"; then
      pass "$script: says $message"
    else
      fail "$script: says $(tr -d '\r' <"$script.err" | tr '\n' ' '), not $message"
    fi
  fi
done

# The snapshot is the wizard's window as the screen shows it: a PNG whose
# chunks and pixels are sound, of the window's size, not a blank.
if python3 - welcome.png <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'no PNG signature'
at, idat = 8, b''
while at < len(data):
    n, = struct.unpack('>I', data[at:at + 4])
    kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
    crc, = struct.unpack('>I', data[at + 8 + n:at + 12 + n])
    assert zlib.crc32(kind + body) == crc, 'bad CRC in %r' % kind
    if kind == b'IHDR':
        width, height, depth, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT':
        idat += body
    at += 12 + n
assert kind == b'IEND', 'no IEND last'
assert depth == 8 and colour in (2, 6), 'depth %d colour type %d' % (depth, colour)
size = 3 if colour == 2 else 4
raw = zlib.decompress(idat)
stride = width * size
assert len(raw) == height * (stride + 1), 'pixel data of another size'
rows, previous = [], bytearray(stride)
for y in range(height):
    kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = row[x - size] if x >= size else 0
        b = previous[x]
        c = previous[x - size] if x >= size else 0
        if kind == 1: row[x] = (row[x] + a) & 255
        elif kind == 2: row[x] = (row[x] + b) & 255
        elif kind == 3: row[x] = (row[x] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(row)
    previous = row
colours = {bytes(r[x:x + 3]) for r in rows for x in range(0, stride, size)}
black = sum(1 for r in rows for x in range(0, stride, size) if r[x:x + 3] == b'\0\0\0')
assert 400 <= width <= 520 and 300 <= height <= 400, 'a picture of %dx%d' % (width, height)
assert len(colours) >= 64, 'only %d colours' % len(colours)
assert black * 10 < width * height, 'black at %d of %d pixels' % (black, width * height)
PY
then
  pass "snapshot welcome.png: the window"
else
  fail "snapshot welcome.png"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
