#!/usr/bin/env bash
# kvpack on the demo project: the package it builds is the same for any
# number of jobs, lists as sound, installs through the engine, and a byte
# flipped in the record or in an entry makes the listing fail naming it.
#   kvpack_test.sh BIN_DIR SOURCE_DIR
set -u
bin=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

printf 'MZ stand-in uninstaller' > "$work/unkv2.img"
printf 'MZ stand-in setup program\r\n' > "$work/stub.img"
chmod 755 "$work/stub.img"
kv() { "$bin/kvpack" "$@"; }
kv build "$src/examples/zorva/project.toml" -o "$work/one.pkg" --uninstaller "$work/unkv2.img" --jobs 1
kv build "$src/examples/zorva/project.toml" -o "$work/two.pkg" --uninstaller "$work/unkv2.img" --jobs 2
kv build "$src/examples/zorva/project.toml" -o "$work/setup.exe" --uninstaller "$work/unkv2.img" \
  --setup "$work/stub.img" --jobs 2
check "setup runs as its setup program does" test -x "$work/setup.exe"
check "same bytes for 1 and 2 jobs" cmp -s "$work/one.pkg" "$work/two.pkg"
check "package lists as sound" kv list "$work/one.pkg"
check "setup lists as sound" kv list "$work/setup.exe"
check "setup is stub, package, start offset" \
  bash -c "size=\$(stat -c %s '$work/stub.img'); cmp -s <(head -c \$size '$work/setup.exe') '$work/stub.img' &&
           cmp -s <(tail -c +\$((size + 1)) '$work/setup.exe' | head -c \$(stat -c %s '$work/one.pkg')) '$work/one.pkg'"

# The uninstaller stored by default: the one beside the --setup program,
# else the one beside kvpack; --uninstaller chooses another. Each stand-in
# has a size of its own, which the listing shows.
mkdir -p "$work/tool" "$work/stubs" "$work/bare"
cp "$bin/kvpack" "$work/tool/kvpack"
printf 'MZ beside kvpack' > "$work/tool/unkv2"
printf 'MZ beside the setup program' > "$work/stubs/unkv2.exe"
cp "$work/stub.img" "$work/stubs/stub.exe"
cp "$work/stub.img" "$work/bare/stub.exe"
stored() {  # stored SIZE ARGS...: the uninstaller item that build ARGS stores has SIZE bytes
  local size=$1
  shift
  "$work/tool/kvpack" build "$src/examples/zorva/project.toml" -o "$work/chosen.exe" --jobs 1 "$@" &&
    "$work/tool/kvpack" list "$work/chosen.exe" | grep -qx "uninstaller item: $size bytes"
}
check "default: unkv2.exe beside the setup program" stored 27 --setup "$work/stubs/stub.exe"
check "default: unkv2 beside kvpack without --setup" stored 16
check "default: beside kvpack when the setup program has none" stored 16 --setup "$work/bare/stub.exe"
check "--uninstaller chooses another" stored 23 --setup "$work/stubs/stub.exe" --uninstaller "$work/unkv2.img"

# A flipped byte: in the product name (record checksum), in the first entry's
# zlib stream, and in a string length.
flip() {  # flip FILE OFFSET
  cp "$work/one.pkg" "$work/flipped.pkg"
  printf '\xA5' | dd of="$work/flipped.pkg" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
listing_names() {  # listing_names TEXT: exit 1 and TEXT in the message
  local out
  out=$(kv list "$work/flipped.pkg" 2>&1 >/dev/null)
  local rc=$?
  [ $rc -eq 1 ] && grep -q -- "$1" <<<"$out"
}
flip one.pkg 10
check "flipped product name: record checksum named" listing_names "record field 29"
record=$(kv list "$work/one.pkg" | sed -n 's/^record: \([0-9]*\) bytes.*/\1/p')
texts=$(kv list "$work/one.pkg" | sed -n 's/^\(readme\|licence\) text block: \([0-9]*\) bytes/\2/p' | awk '{ s += $1 + 4 } END { print s }')
flip one.pkg $((record + texts + 8 + 4))
check "flipped entry byte: entry 0 named" listing_names "entry 0"
last=$(kv list "$work/one.pkg" | awk '/^ *entry [0-9]/ { n = $2; at += 8 + $3; len = $3 } END { print n, at - len - 8 }')
flip one.pkg $((record + texts + ${last#* } + 8 + 4))
check "flipped byte in the last entry: it is named with its target" \
  listing_names "entry ${last% *} (%MAINDIR%.doc.manual.txt)"
flip one.pkg 4
check "flipped string length: field named" listing_names "record field 2"
check "cut package fails" bash -c "head -c -3 '$work/one.pkg' > '$work/flipped.pkg'; ! '$bin/kvpack' list '$work/flipped.pkg' >/dev/null 2>&1"

# Files larger than one compression piece (4 MiB): text and noise of three
# pieces and a bit, one of exactly one piece, one a byte longer, and an empty
# file. Each compressor makes the same package for any number of jobs, and
# every entry inflates, as one zlib stream, to its file's bytes.
mkdir -p "$work/big/payload"
python3 - "$work/big/payload" <<'PY'
import os, random, sys
r = random.Random(5)
words = [bytes(r.choice(b"abcdefghij") for _ in range(r.randint(2, 9))) for _ in range(500)]
text = b" ".join(r.choice(words) for _ in range(1500000))[:6 << 20]
noise = r.randbytes(6 << 20)
out = sys.argv[1]
open(os.path.join(out, "a.bin"), "wb").write(text + noise + text[:1234])
open(os.path.join(out, "b.bin"), "wb").write(text[:4 << 20])
open(os.path.join(out, "c.bin"), "wb").write(text[:(4 << 20) + 1])
open(os.path.join(out, "d.bin"), "wb").write(b"")
PY
printf '[product]\nname = "Big"\nversion = "1"\n\n[install]\nmaindir = "C:\\\\Big"\nuninstaller = false\n\n[[entry]]\nkind = "tree"\nsource = "payload"\ntarget = "%%MAINDIR%%"\n' \
  > "$work/big/project.toml"
inflates_to_sources() {  # inflates_to_sources PACKAGE: entries a..d inflate to the files
  python3 - "$1" "$work/big/payload" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
at = data.index(b"%MAINDIR%\\d.bin") + len("%MAINDIR%\\d.bin") + 1 + 4  # behind the last file record
at += 4  # object count
at += 4 * 3 + 4 * 5 + 4 + 4 * 5 + 4  # flags, spare texts, spare count, texts, reserved
at += 4  # record checksum
for name in "abcd":
    length, = struct.unpack_from("<I", data, at)
    stream = data[at + 8:at + 8 + length]
    at += 8 + length
    z = zlib.decompressobj()
    got = z.decompress(stream) + z.flush()
    if not z.eof or z.unused_data or got != open(sys.argv[2] + "/" + name + ".bin", "rb").read():
        sys.exit("entry " + name + " differs")
PY
}
for compressor in "" --zlib; do
  for jobs in 1 3; do
    kv build "$work/big/project.toml" -o "$work/big$compressor-$jobs.pkg" --uninstaller "$work/unkv2.img" \
      --jobs $jobs --level 6 $compressor
  done
  check "pieces${compressor:+ with $compressor}: same bytes for 1 and 3 jobs" \
    cmp -s "$work/big$compressor-1.pkg" "$work/big$compressor-3.pkg"
  check "pieces${compressor:+ with $compressor}: lists as sound" kv list "$work/big$compressor-1.pkg"
  check "pieces${compressor:+ with $compressor}: entries inflate to the files" \
    inflates_to_sources "$work/big$compressor-1.pkg"
done
check "--zlib refuses the levels above 9" bash -c "! '$bin/kvpack' build '$work/big/project.toml' -o '$work/x' --zlib --level 10 2>/dev/null"

# A small project: a file of a known time is listed with that date and
# time; without the "uninstaller" key the setup installs the uninstaller; a parent id
# of 502 characters builds a package its own check finds sound, one of 503
# (more than the setup's reader takes) is refused by the build.
mkdir -p "$work/small"
printf 'small' > "$work/small/a.txt"
TZ=UTC touch -d '2021-03-04 10:20:30' "$work/small/a.txt"
small_project() {  # small_project PARENT-ID-LENGTH
  local id
  id=$(head -c "$1" /dev/zero | tr '\0' i)
  printf '[product]\nname = "Small"\nversion = "1"\n\n[install]\nmaindir = "C:\\\\Small"\n\n' > "$work/small/project.toml"
  printf '[[entry]]\nkind = "file"\nsource = "a.txt"\ntarget = "%%MAINDIR%%\\\\a.txt"\n\n' >> "$work/small/project.toml"
  printf '[[object]]\nkind = "folder"\nid = "%s"\ntitle = "Small"\n\n' "${id:0:502}" >> "$work/small/project.toml"
  printf '[[object]]\nkind = "program"\nparent = "%s"\ntitle = "A"\ntarget = "%%MAINDIR%%\\\\a.txt"\n' "$id" >> "$work/small/project.toml"
}
small_project 502
TZ=UTC kv build "$work/small/project.toml" -o "$work/small.pkg" --uninstaller "$work/unkv2.img" --jobs 1
TZ=UTC kv list "$work/small.pkg" > "$work/small.list"
check "a parent id of 502 characters: the package lists as sound" grep -qx "package sound" "$work/small.list"
check "an entry is listed with its file's date and time" \
  grep -q "2021-03-04 10:20:30  %MAINDIR%.a.txt\$" "$work/small.list"
check "without the uninstaller key the setup installs the uninstaller" \
  bash -c "grep -qE '^15 uninstaller flag +1\$' '$work/small.list' && grep -qx 'uninstaller item: 23 bytes' '$work/small.list'"
small_project 503
check "a parent id of 503 characters is refused by the build" \
  bash -c "! '$bin/kvpack' build '$work/small/project.toml' -o '$work/small503.pkg' --uninstaller '$work/unkv2.img' 2>/dev/null"

# Errors name the project file and line.
printf '[product]\nname = "A"\nversion = 2\n' > "$work/bad.toml"
check "error names file and line" bash -c "'$bin/kvpack' build '$work/bad.toml' -o '$work/x' 2>&1 | grep -q 'bad.toml:3'"

# The engine installs the package.
check "engine installs the package" env KV_EXAMPLE_PACKAGE="$work/one.pkg" \
  KV_EXAMPLE_DIR="$src/examples/zorva" "$bin/setup_test" --gtest_also_run_disabled_tests --gtest_filter='ExamplePackage.*'

[ $failures -eq 0 ]
