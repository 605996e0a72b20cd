#!/usr/bin/env bash
# kvpack on the demo project: the package it builds is the same for any
# number of jobs, lists as sound, installs through the engine, and a byte
# flipped in the record or in an entry makes the listing fail naming it.
# Text in the code page: stored converted, refused where it cannot be.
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

# Stand-ins for the uninstaller program: the smallest programs of their kind.
program() { python3 "$src/tests/kvpack/make_program.py" "$@"; }
program pe 1023 "$work/unkv2.img"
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
program elf 216 "$work/tool/unkv2"
program pe 1027 "$work/stubs/unkv2.exe"
cp "$work/stub.img" "$work/stubs/stub.exe"
cp "$work/stub.img" "$work/bare/stub.exe"
stored() {  # stored SIZE ARGS...: the uninstaller item that build ARGS stores has SIZE bytes
  local size=$1
  shift
  "$work/tool/kvpack" build "$src/examples/zorva/project.toml" -o "$work/chosen.exe" --jobs 1 "$@" &&
    "$work/tool/kvpack" list "$work/chosen.exe" | grep -qx "uninstaller item: $size bytes"
}
check "default: unkv2.exe beside the setup program" stored 1027 --setup "$work/stubs/stub.exe"
check "default: unkv2 beside kvpack without --setup" stored 216
check "default: beside kvpack when the setup program has none" stored 216 --setup "$work/bare/stub.exe"
check "--uninstaller chooses another" stored 1023 --setup "$work/stubs/stub.exe" --uninstaller "$work/unkv2.img"

# The Windows uninstaller stored with its checksum filled in as the
# documented sum gives it (make_program.py sums independently), and the
# checked package refuses it with one byte changed, naming the item.
program pe 1031 "$work/nosum.img" --no-checksum
program pe 1031 "$work/withsum.img"
kv build "$src/examples/zorva/project.toml" -o "$work/sum.pkg" --uninstaller "$work/nosum.img" --jobs 1
check "the stored Windows uninstaller carries its checksum" cmp -s <(tail -c 1031 "$work/sum.pkg") "$work/withsum.img"
check "the sealed package lists as sound" kv list "$work/sum.pkg"
changed_image() {  # changed_image OFFSET_FROM_END: the listing fails naming the uninstaller
  cp "$work/sum.pkg" "$work/changed.pkg"
  local size
  size=$(stat -c %s "$work/changed.pkg")
  printf '\x5A' | dd of="$work/changed.pkg" bs=1 seek=$((size - $1)) conv=notrunc 2>/dev/null
  local out
  out=$(kv list "$work/changed.pkg" 2>&1 >/dev/null)
  [ $? -eq 1 ] && grep -q "uninstaller item.*the program it holds is damaged" <<<"$out"
}
check "a changed byte of the stored uninstaller's data is refused" changed_image 10
check "a changed byte of the stored uninstaller's headers is refused" changed_image $((1031 - 70))
check "a text as the uninstaller is refused when it is installed" \
  bash -c "printf 'MZ stand-in' > '$work/text.img'; ! '$bin/kvpack' build '$src/examples/zorva/project.toml' -o '$work/x' --uninstaller '$work/text.img' 2>/dev/null"
# The native build's own programs: an ELF setup program and uninstaller.
kv build "$src/examples/zorva/project.toml" -o "$work/native-setup" --setup "$bin/stub" --uninstaller "$bin/unkv2" --jobs 2
check "a native setup with the native uninstaller lists as sound" kv list "$work/native-setup"

# A setup signed after kvpack made it (a throwaway certificate) lists as the
# unsigned one does; bytes after its certificate table are refused.
program pe 4096 "$work/winstub.exe"
kv build "$src/examples/zorva/project.toml" -o "$work/win-setup.exe" --setup "$work/winstub.exe" \
  --uninstaller "$work/unkv2.img" --jobs 1
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Kelvane Test Signing" 2>/dev/null
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$work/win-setup.exe" \
  -out "$work/signed-setup.exe" >/dev/null
check "the signed setup verifies" bash -c "osslsigncode verify -CAfile '$work/cert.pem' '$work/signed-setup.exe' >/dev/null 2>&1"
check "the signed setup lists as the unsigned one" \
  cmp -s <(kv list "$work/win-setup.exe" 2>&1) <(kv list "$work/signed-setup.exe" 2>&1)
cp "$work/signed-setup.exe" "$work/appended.exe"
printf 'after the signature' >>"$work/appended.exe"
check "bytes after the certificate table are refused" \
  bash -c "kvout=\$('$bin/kvpack' list '$work/appended.exe' 2>&1 >/dev/null); [ \$? -eq 1 ] && grep -q 'carries no package' <<<\"\$kvout\""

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
# The default level by file size: a file of 64 KiB gets libdeflate's level
# 10, one a byte longer level 9 (the entries' lengths match those of
# packages built at one level, and a level given is every file's), the
# same for any number of jobs; with --zlib, small files get 9.
mkdir -p "$work/levels/payload"
python3 - "$work/levels/payload" <<'PY'
import random, sys
r = random.Random(3)
words = ["".join(r.choice("abcdefghijklmnop") for _ in range(r.randint(2, 8))) for _ in range(800)]
text = " ".join(r.choice(words) for _ in range(60000)).encode()
open(sys.argv[1] + "/a.txt", "wb").write(text[:64 << 10])
open(sys.argv[1] + "/b.txt", "wb").write(text[:(64 << 10) + 1])
noise = r.randbytes(200000)
open(sys.argv[1] + "/c.bin", "wb").write(noise)
open(sys.argv[1] + "/d.bin", "wb").write(noise[:70000] + bytes(60000) + noise[130000:])
PY
sed 's/"Big"/"Levels"/' "$work/big/project.toml" > "$work/levels/project.toml"
entry_length() {  # entry_length PACKAGE NAME: the stored length kvpack list shows
  "$bin/kvpack" list "$1" | awk -v n="%MAINDIR%\\\\$2" '$1 == "entry" && $NF == n { print $3 }'
}
for args in "--jobs 1" "--jobs 3" "--level 9" "--level 10" "--zlib" "--zlib --level 9"; do
  kv build "$work/levels/project.toml" -o "$work/levels/${args// /}.pkg" --uninstaller "$work/unkv2.img" $args
done
check "default levels: same bytes for 1 and 3 jobs" cmp -s "$work/levels/--jobs1.pkg" "$work/levels/--jobs3.pkg"
check "default levels: 64 KiB at level 10, a byte more at 9" bash -c "
  [ -n '$(entry_length "$work/levels/--jobs1.pkg" a.txt)' ] &&
  [ '$(entry_length "$work/levels/--jobs1.pkg" a.txt)' = '$(entry_length "$work/levels/--level10.pkg" a.txt)' ] &&
  [ '$(entry_length "$work/levels/--jobs1.pkg" a.txt)' != '$(entry_length "$work/levels/--level9.pkg" a.txt)' ] &&
  [ '$(entry_length "$work/levels/--jobs1.pkg" b.txt)' = '$(entry_length "$work/levels/--level9.pkg" b.txt)' ] &&
  [ '$(entry_length "$work/levels/--jobs1.pkg" b.txt)' != '$(entry_length "$work/levels/--level10.pkg" b.txt)' ]"
# Noise is stored (stored blocks of at most 65,535 bytes, 5 bytes of
# header each, in a zlib stream); noise with zeros in it is compressed.
for args in "--jobs1" "--zlib"; do
  label=${args/--jobs1/libdeflate}
  check "$label: noise stored" test "$(entry_length "$work/levels/$args.pkg" c.bin)" = $((200000 + 6 + 5 * 4))
  check "$label: noise with zeros compressed" test "$(entry_length "$work/levels/$args.pkg" d.bin)" -lt 150000
  check "$label: every entry inflates as the setup's check reads it" kv list "$work/levels/$args.pkg"
done
check "--zlib: small files at level 9" cmp -s "$work/levels/--zlib.pkg" "$work/levels/--zlib--level9.pkg"
check "--zlib refuses the levels above 9" bash -c "! '$bin/kvpack' build '$work/big/project.toml' -o '$work/x' --zlib --level 10 2>/dev/null"

# A source that does not read as it measured (a file of /proc: 0 bytes
# by its size, more when read) fails the build; no package is left.
printf '[product]\nname = "P"\nversion = "1"\n[install]\nmaindir = "C:\\\\P"\nuninstaller = false\n[[entry]]\nkind = "file"\nsource = "/proc/self/status"\ntarget = "%%MAINDIR%%\\\\s"\n' \
  >"$work/proc.toml"
for jobs in 1 2; do
  check "a source that changed while packed fails the build ($jobs jobs)" bash -c \
    "out=\$('$bin/kvpack' build '$work/proc.toml' -o '$work/proc.pkg' --jobs $jobs 2>&1); rc=\$?
     [ \$rc -eq 1 ] && grep -q 'cannot read /proc/self/status' <<<\"\$out\" && [ ! -e '$work/proc.pkg' ]"
done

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
  bash -c "grep -qE '^15 uninstaller flag +1\$' '$work/small.list' && grep -qx 'uninstaller item: 1023 bytes' '$work/small.list'"
small_project 503
check "a parent id of 503 characters is refused by the build" \
  bash -c "! '$bin/kvpack' build '$work/small/project.toml' -o '$work/small503.pkg' --uninstaller '$work/unkv2.img' 2>/dev/null"

# Errors name the project file and line.
printf '[product]\nname = "A"\nversion = 2\n' > "$work/bad.toml"
check "error names file and line" bash -c "'$bin/kvpack' build '$work/bad.toml' -o '$work/x' 2>&1 | grep -q 'bad.toml:3'"

# Text in the code page: the project is UTF-8, the package holds its
# strings, tree names and texts in the code page the project names (1252
# when it names none), and what the code page cannot hold is refused with
# the file and line. Python's codecs are the independent oracle.
cp=$work/cp
mkdir -p "$cp/tree/Données" "$cp/bad-name/日本" "$cp/latin1-name"
printf 'café\r\n' >"$cp/tree/Données/café.txt"
printf '\xef\xbb\xbfZörva: lisez-moi.\nÀ bientôt.\n' >"$cp/LISEZMOI.TXT"
touch "$cp/bad-name/日本/x.txt" "$cp/latin1-name/$(printf 'caf\xe9.txt')"
accented() {  # accented FILE [CODEPAGE LINE]: the accented project
  {
    printf '[product]\nname = "Zörva"\nversion = "1.0"\ncompany = "Société Kelvane"\n'
    [ -n "${2:-}" ] && printf '%s\n' "$2"
    printf '\n[texts]\nreadme = "LISEZMOI.TXT"\n\n[install]\nmaindir = "%%PROGRAM%%\\\\Zörva"\n'
    printf 'uninstaller = false\npassword = "mot de passe é"\n\n'
    printf '[[entry]]\nkind = "tree"\nsource = "tree"\ntarget = "%%MAINDIR%%"\n\n'
    printf '[[object]]\nkind = "folder"\nid = "Z"\ntitle = "Zörva Café"\n'
  } >"$1"
}
accented "$cp/default.toml"
accented "$cp/explicit.toml" "codepage = 1252"
kv build "$cp/default.toml" -o "$cp/default-1.pkg" --uninstaller "$work/unkv2.img" --jobs 1
kv build "$cp/default.toml" -o "$cp/default-2.pkg" --uninstaller "$work/unkv2.img" --jobs 2
kv build "$cp/explicit.toml" -o "$cp/explicit.pkg" --uninstaller "$work/unkv2.img" --jobs 2
check "code page: same bytes for 1 and 2 jobs" cmp -s "$cp/default-1.pkg" "$cp/default-2.pkg"
check "code page: 1252 is the default" cmp -s "$cp/default-1.pkg" "$cp/explicit.pkg"
check "code page: every text stored in 1252, no UTF-8 left" python3 - "$cp/default-1.pkg" "$cp/LISEZMOI.TXT" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
want = ["Zörva", "Société Kelvane", "%PROGRAM%\\Zörva", "%MAINDIR%\\Données", "%MAINDIR%\\Données\\café.txt",
        "Zörva Café"]
for text in want:
    stored = text.encode("cp1252")
    if struct.pack("<I", len(stored)) + stored + b"\0" not in data:
        sys.exit("missing " + text)
readme = open(sys.argv[2], encoding="utf-8-sig").read().replace("\n", "\r\n").encode("cp1252")
block = struct.pack("<I", len(readme)) + readme
if block not in data:
    sys.exit("readme block")
# The record and the readme block (file contents are stored as they are).
texts = data[:data.index(block) + len(block)]
if any(b in texts for b in ("ö".encode(), "é".encode(), "À".encode())):
    sys.exit("UTF-8 left in the package")
crc = (~zlib.crc32("mot de passe é".encode("cp1252"), ~0x5A3C9E71 & 0xFFFFFFFF)) & 0xFFFFFFFF
if struct.pack("<I", crc) not in data:
    sys.exit("password checksum")
PY
check "code page: list shows the names in UTF-8" bash -c "'$bin/kvpack' list '$cp/default-1.pkg' | grep -qF '\"%MAINDIR%\\Données\\café.txt\"'"

# Each code page's table against Python's: a name of every character the
# code page holds above ASCII is stored as Python encodes it.
for page in 874 1250 1251 1252 1253 1254 1255 1256 1257; do
  python3 - "$cp/table-$page.toml" "$page" <<'PY'
import json, sys
page = sys.argv[2]
chars = "".join(bytes([b]).decode("cp" + page, errors="ignore") for b in range(0x80, 0x100))
open(sys.argv[1], "w", encoding="utf-8").write(
    "[product]\nname = %s\nversion = \"1\"\ncodepage = %s\n[install]\nmaindir = \"C:\\\\X\"\nuninstaller = false\n"
    % (json.dumps(chars, ensure_ascii=False), page))
PY
  check "code page $page: the table is Windows'" bash -c "'$bin/kvpack' build '$cp/table-$page.toml' -o '$cp/table.pkg' &&
    python3 -c 'import sys
page = sys.argv[2]
chars = \"\".join(bytes([b]).decode(\"cp\" + page, errors=\"ignore\") for b in range(0x80, 0x100))
want = chars.encode(\"cp\" + page)
data = open(sys.argv[1], \"rb\").read()
sys.exit(data[8:8 + len(want)] != want or data[4:8] != len(want).to_bytes(4, \"little\"))' '$cp/table.pkg' $page"
done
check "code page: list --codepage reads the package's own" bash -c \
  "'$bin/kvpack' list '$cp/table.pkg' --codepage 1257 | grep -q 'product name.*ąįāć'"

# Refusals: the file and line, or the file's path for a name of the tree.
refused() {  # refused TEXT PROJECT: build fails with exit 1 saying TEXT
  local out rc
  rm -f "$cp/refused.pkg"
  out=$("$bin/kvpack" build "$2" -o "$cp/refused.pkg" 2>&1)
  rc=$?
  [ $rc -eq 1 ] && grep -qF -- "$1" <<<"$out" && [ ! -e "$cp/refused.pkg" ] ||
    { echo "  exit $rc: $out"; return 1; }
}
printf '[product]\nversion = "1"\nname = "Őrség"\n[install]\nmaindir = "C:\\\\X"\n' >"$cp/o.toml"
check "refused: a character 1252 lacks, with file and line" \
  refused "o.toml:3: \"name\": the character \"Ő\" (U+0150) is not in code page 1252" "$cp/o.toml"
printf '[product]\nversion = "1"\nname = "Őrség"\ncodepage = 1250\n[install]\nmaindir = "C:\\\\X"\nuninstaller = false\n' \
  >"$cp/o1250.toml"
check "the same character in code page 1250" \
  bash -c "'$bin/kvpack' build '$cp/o1250.toml' -o '$cp/o1250.pkg' && grep -q \$'\\xd5rs\\xe9g' '$cp/o1250.pkg'"
printf '[product]\nname = "A"\nversion = "1"\ncodepage = 437\n[install]\nmaindir = "C:\\\\X"\n' >"$cp/cp437.toml"
check "refused: a code page kvpack has no table for" refused "cp437.toml:4: code page 437 is not one of" "$cp/cp437.toml"
accented "$cp/readme-bad.toml"
sed -i 's/LISEZMOI.TXT/BAD.TXT/' "$cp/readme-bad.toml"
printf 'line one\nline two\nthe euro € and the rouble ₽\n' >"$cp/BAD.TXT"
check "refused: a readme character, with its line" \
  refused "BAD.TXT:3: the character \"₽\" (U+20BD) is not in code page 1252" "$cp/readme-bad.toml"
# Not UTF-8: Latin-1, an overlong form, a surrogate, a code point beyond
# U+10FFFF, a sequence cut short by the end of the text.
for bytes in 'caf\xe9 in Latin-1' 'over\xc0\xaflong' 'over\xe0\x80\xaflong' 'sur\xed\xa0\x80rogate' 'far \xf4\x90\x80\x80' 'cut \xe2\x82'; do
  printf "line one\n$bytes" >"$cp/BAD.TXT"
  lead=$(printf "$bytes" | od -An -tx1 | tr ' ' '\n' | grep -m1 '^[89a-f]' | tr a-f A-F)
  check "refused: a readme that is not UTF-8 ($bytes), with its line" \
    refused "BAD.TXT:2: not valid UTF-8 (byte 0x$lead)" "$cp/readme-bad.toml"
done
for bad in bad-name latin1-name; do
  accented "$cp/$bad.toml"
  sed -i "s/source = \"tree\"/source = \"$bad\"/" "$cp/$bad.toml"
done
check "refused: a folder name of the tree, with its path" \
  refused "$cp/bad-name/日本: the name cannot be stored: the character \"日\" (U+65E5) is not in code page 1252" \
  "$cp/bad-name.toml"
check "refused: a file name of the tree that is not UTF-8, with its path" \
  refused "$cp/latin1-name/$(printf 'caf\xe9.txt'): the name cannot be stored: not valid UTF-8 (byte 0xE9)" \
  "$cp/latin1-name.toml"
printf '[product]\nname = "A"\nversion = "1"\ncompany = "caf\xe9"\n[install]\nmaindir = "C:\\\\X"\n' >"$cp/latin1.toml"
check "refused: a project file that is not UTF-8, with its line" refused "latin1.toml:4" "$cp/latin1.toml"
# The length limit is the stored one: 511 characters of 1252, not of UTF-8.
long=$(printf 'é%.0s' $(seq 511))
printf '[product]\nname = "%s"\nversion = "1"\n[install]\nmaindir = "C:\\\\X"\nuninstaller = false\n' "$long" >"$cp/long.toml"
check "511 accented characters fit" kv build "$cp/long.toml" -o "$cp/long.pkg"
printf '[product]\nname = "%sé"\nversion = "1"\n[install]\nmaindir = "C:\\\\X"\n' "$long" >"$cp/long.toml"
check "512 do not" refused "long.toml:2: \"name\" is longer than 511 characters" "$cp/long.toml"

# The engine installs the package.
check "engine installs the package" env KV_EXAMPLE_PACKAGE="$work/one.pkg" \
  KV_EXAMPLE_DIR="$src/examples/zorva" "$bin/setup_test" --gtest_also_run_disabled_tests --gtest_filter='ExamplePackage.*'

[ $failures -eq 0 ]
