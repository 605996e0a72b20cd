#!/usr/bin/env bash
# Not enough room, end to end: the machine's drive C: on a small tmpfs of
# its own (in a mount namespace of this test), and a product that inflates
# to more than it holds. The setup says what is needed and what is free,
# ends with exit code 6, and writes nothing: no destination folder, no
# uninstaller, no Uninstall key, no Start-menu folder. Needs a mount
# namespace (root, or unprivileged user namespaces); without one the test
# is skipped (exit code 77).
#   space_e2e.sh BIN_DIR SOURCE_DIR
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

# 8 MiB of zeros: a package of a few KB that inflates beyond the 4 MiB drive.
mkdir -p "$work/product"
head -c 8388608 /dev/zero >"$work/product/big.bin"
cat >"$work/product/space.toml" <<'TOML'
[product]
name = "Zorva Space"
version = "1.0"

[install]
maindir = "%PROGRAM%\\Zorva Space"
uninstaller = true

[[entry]]
kind = "file"
source = "big.bin"
target = "%MAINDIR%\\big.bin"

[[object]]
kind = "folder"
id = "ZS"
title = "Zorva Space"
TOML
image=$here/product/uninstaller.img
if ! "$bin/kvpack" build "$work/product/space.toml" --setup "$bin/stub" -o "$work/setup" \
  --uninstaller "$image" >/dev/null; then
  echo "FAILED: packing the product"
  exit 1
fi
# The files and the uninstaller go to one drive: needed together, in KB
# rounded up.
needed=$(( (8388608 + $(stat -c %s "$image") + 1023) / 1024 ))
cat >"$work/script" <<SCRIPT
user wait "Zorva Space Installation"
click 102
expect 221 "C:\\\\Program Files\\\\Zorva Space"
click 102
click 102
click 102
click 102
click 102
click 102
expect 204 "You are now ready to install Zorva Space."
click 102
answer OK "There is not enough free space on the disk of C:\\\\Program Files\\\\Zorva Space: the installation needs $needed KB, and " ...
SCRIPT
sed -i 's/^user //' "$work/script"

cat >"$work/inside.sh" <<'INSIDE'
set -u
work=$1 bin=$2
mkdir -p "$work/machine"
mount -t tmpfs -o size=4m tmpfs "$work/machine" || { echo "skipped: no tmpfs"; exit 77; }
export KV_PREFIX=$work/machine
mkdir -p "$work/cwd"
(cd "$work/cwd" && KV_SCRIPT=$work/script KV_FAST_SLEEP=1 "$work/setup" 2>"$work/run.err" </dev/null)
code=$?
failures=0
check() {  # WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
check "exit code 6 (was $code: $(tr '\n' ' ' <"$work/run.err"))" test "$code" = 6
main=$("$bin/kvwin" path 'C:\Program Files\Zorva Space')
check "no destination folder" test ! -e "$main"
check "no uninstaller" test ! -e "$("$bin/kvwin" path 'C:\WINDOWS\UNKV2.EXE')"
check "no Uninstall key" eval '! "$bin/kvwin" reg query "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Zorva Space" >/dev/null 2>&1'
programs=$("$bin/kvwin" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs)
check "no Start-menu folder" test ! -e "$("$bin/kvwin" path "$programs\\Zorva Space")"
umount "$work/machine"
exit $((failures > 0))
INSIDE
if unshare -m true 2>/dev/null; then
  unshare -m bash "$work/inside.sh" "$work" "$bin"
else
  unshare -m --map-root-user bash "$work/inside.sh" "$work" "$bin"
fi
status=$?
[ $status = 0 ] && echo "0 failed"
exit $status
