#!/usr/bin/env bash
# A full disk in the middle of a run, end to end: the machine's drive C: is
# a small tmpfs of its own (in a mount namespace of this test), holding an
# earlier product's installation (and its uninstaller UNKV2.EXE) and files
# that a setup in backup mode is to replace. The setup is stopped at a step
# after its first files are in place (KV_STOP_AT_STEP: the check of free
# space before the first write has passed), another process fills the disk,
# and the setup goes on. Then: every file that was there is whole under its
# own name or its backup name, every file in place is whole, UNKV2.EXE is
# the earlier product's, whole, no temporary file or journal is left, the
# failures are listed to the user, and the setup ends with exit code 5.
# Needs a mount namespace (root, or unprivileged user namespaces); without
# one the test is skipped (exit code 77).
#   diskfull_e2e.sh BIN_DIR SOURCE_DIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
here=$src/tests/e2e

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! unshare -m --map-root-user true 2>/dev/null && ! unshare -m true 2>/dev/null; then
  echo "skipped: no mount namespace for a small drive"
  exit 77
fi

# The product: FILES files of 512 KB over files already in place, in backup
# mode; its uninstaller is the real one (3 MB and more), the earlier
# product's a small image: the two are told apart by their bytes.
FILES=8
mkdir -p "$work/product/data" "$work/old"
for ((i = 0; i < FILES; i++)); do
  name=$(printf 'file%02d' "$i")
  yes "$name" | head -c 524288 >"$work/product/data/$name.dat"
  head -c 65536 /dev/urandom >"$work/old/$name.dat"
done
echo 'installed before' >"$work/product/earlier.txt"
project() {  # NAME ENTRIES
  printf '[product]\nname = "%s"\nversion = "1.0"\n\n[install]\n' "$1"
  printf 'maindir = "%%PROGRAM%%\\\\%s"\nuninstaller = true\n\n%s\n' "$1" "$2"
}
project "Full Disk" '[[entry]]
kind = "tree"
source = "data"
target = "%MAINDIR%\\data"
mode = "backup"' >"$work/product/full.toml"
project "Earlier Product" '[[entry]]
kind = "file"
source = "earlier.txt"
target = "%MAINDIR%\\earlier.txt"' >"$work/product/earlier.toml"
earlier_image=$here/product/uninstaller.img
if ! "$bin/kvpack" build "$work/product/full.toml" --setup "$bin/stub" -o "$work/full.exe" \
  --uninstaller "$bin/unkv2" >/dev/null ||
  ! "$bin/kvpack" build "$work/product/earlier.toml" --setup "$bin/stub" -o "$work/earlier.exe" \
    --uninstaller "$earlier_image" >/dev/null; then
  echo "FAILED: packing the products"
  exit 1
fi
script() {  # PRODUCT [LINE...]
  printf 'click 102\n%.0s' 1 2 3 4 5 6 7 8
  shift
  printf '%s\n' "$@"
  printf 'click 102\n'
}
script "Earlier Product" 'expect 204 "Earlier Product 1.0 has been successfully installed."' >"$work/earlier.script"
# The failures are listed: the warning names the first file that could not
# be written.
first_failed=$(printf 'C:\\\\Program Files\\\\Full Disk\\\\data\\\\file%02d.dat' 2)
script "Full Disk" "answer OK \"Setup could not do everything the installation asks for:\\n\\n- $first_failed could not be written completely\" ..." \
  >"$work/full.script"

cat >"$work/inside.sh" <<'INSIDE'
set -u
work=$1 bin=$2 files=$3 earlier_image=$4 python=$5
failures=0
check() {  # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# A machine with the earlier product and the files in place. Sets folder.
prepare() {  # PREFIX
  export KV_PREFIX=$1
  mkdir -p "$work/cwd"
  (cd "$work/cwd" && KV_SCRIPT=$work/earlier.script KV_FAST_SLEEP=1 "$work/earlier.exe" 2>"$work/run.err" </dev/null) ||
    { echo "FAILED: the earlier installation: $(tr '\n' ' ' <"$work/run.err")"; exit 1; }
  folder=$("$bin/kvwin" path 'C:\Program Files\Full Disk\data')
  mkdir -p "$folder"
  cp "$work"/old/*.dat "$folder/"
}

# The whole run on a machine with room, step by step: the step to stop at
# is the making of the third file's temporary file.
prepare "$work/roomy"
(cd "$work/cwd" && KV_SCRIPT=$work/full.script KV_FAST_SLEEP=1 KV_STOP_AT_STEP=0 "$work/full.exe" 2>"$work/steps" </dev/null)
stop=$(grep "^KV_STEP [0-9]* a file created or opened for writing $folder/~kvsetup.tmp" "$work/steps" | sed -n '3s/^KV_STEP \([0-9]*\) .*/\1/p')
if [ -z "$stop" ]; then
  echo "FAILED: the run on a roomy machine wrote no third file: $(grep -v '^KV_STEP' "$work/steps" | tr '\n' ' ')"
  exit 1
fi

mkdir -p "$work/machine"
mount -t tmpfs -o size=16m tmpfs "$work/machine" || { echo "skipped: no tmpfs"; exit 77; }
prepare "$work/machine"
windows=$("$bin/kvwin" path 'C:\WINDOWS')
main=$("$bin/kvwin" path 'C:\Program Files\Full Disk')
(cd "$work/cwd" && KV_SCRIPT=$work/full.script KV_FAST_SLEEP=1 KV_STOP_AT_STEP=$stop exec "$work/full.exe" 2>"$work/run.err" </dev/null) &
pid=$!
# Wait for the stop (bounded: a broken build fails, it does not hang).
for ((n = 0; n < 12000; n++)); do
  state=$(sed -n 's/^.*) \([A-Z]\) .*/\1/p' "/proc/$pid/stat" 2>/dev/null)
  [ "$state" = T ] || [ -z "$state" ] || [ "$state" = Z ] && break
  sleep 0.01
done
check "the setup stopped at step $stop (state '$state')" test "$state" = T
# Another process fills the disk to the last byte.
dd if=/dev/zero of="$work/machine/filler" bs=4096 2>/dev/null
check "the disk is full" test "$(df --output=avail "$work/machine" | tail -1 | tr -d ' ')" = 0
kill -CONT "$pid"
wait "$pid"
code=$?
check "exit code 5 (was $code: $(grep -v '^KV_STEP' "$work/run.err" | tr '\n' ' '))" test "$code" = 5

# Every file that was there: whole under its own name or its backup name;
# every file in place: the old one or the new one, whole.
for ((i = 0; i < files; i++)); do
  name=$(printf 'file%02d' "$i")
  check "$name.dat that was there is whole under its own or its backup name" \
    eval 'cmp -s "$work/old/$name.dat" "$folder/$name.dat" || cmp -s "$work/old/$name.dat" "$folder/$name.bak"'
  check "$name.dat is the old file or the new one, whole" \
    eval 'cmp -s "$work/old/$name.dat" "$folder/$name.dat" || cmp -s "$work/product/data/$name.dat" "$folder/$name.dat"'
done
check "UNKV2.EXE is the earlier product's, whole" cmp -s "$earlier_image" "$windows/UNKV2.EXE"
leftovers=$(find "$work/machine" \( -name '~kvsetup.tmp' -o -name install.jnl \) | tr '\n' ' ')
check "no temporary file or journal left ($leftovers)" test -z "$leftovers"
check "the earlier product's Uninstall entry reads as before" \
  test "$("$bin/kvwin" reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Earlier Product' DisplayName 2>/dev/null)" = "Earlier Product 1.0"
if [ -f "$main/install.log" ]; then
  # What the log names was written whole: the files it says were backed up
  # are in their backups.
  while IFS= read -r line; do
    case $line in
      Rename*) backup=${line##*\\}; backup=${backup%\"*}
        check "the log's backup $backup holds the file that was there" cmp -s "$work/old/${backup%.bak}.dat" "$folder/$backup" ;;
    esac
  done < <(tr -d '\r' <"$main/install.log")
fi
umount "$work/machine"
exit $((failures > 0))
INSIDE
python=$(python3 -c 'import sys; print(sys.executable)')
if unshare -m true 2>/dev/null; then
  unshare -m bash "$work/inside.sh" "$work" "$bin" "$FILES" "$earlier_image" "$python"
else
  unshare -m --map-root-user bash "$work/inside.sh" "$work" "$bin" "$FILES" "$earlier_image" "$python"
fi
status=$?
[ $status = 0 ] && echo "0 failed"
exit $status
