#!/usr/bin/env bash
# The win32 kvpack.exe under Wine on a project with accented names: it
# reads the tree's files by their names whatever the ANSI code page of the
# packaging machine, and makes the same package as the native kvpack (both
# with zlib, for any number of jobs); what 1252 cannot hold is refused the
# same way.
#   kvpack_wine_test.sh WIN32_BIN_DIR NATIVE_BIN_DIR SOURCE_DIR
set -u
win32=$1
native=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
# Both read the files' times in the same zone.
export TZ=UTC
z() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
kvpack_exe() { "$src/scripts/wine-run" "$win32/kvpack.exe" "$@"; }

cp -r "$src/tests/e2e/product/accents.toml" "$src/tests/e2e/product/accents" "$src/tests/e2e/product/LISEZMOI.TXT" "$work/"
touch -d '2023-07-14 10:30:00' "$work/accents/Données/café.txt"
# The smallest Windows program a package can store as its uninstaller.
python3 "$src/tests/kvpack/make_program.py" pe 1024 "$work/unkv2.img"
"$native/kvpack" build "$work/accents.toml" -o "$work/native.pkg" --zlib --jobs 1 --uninstaller "$work/unkv2.img"
for jobs in 1 2; do
  kvpack_exe build "$(z "$work/accents.toml")" -o "$(z "$work/win32-$jobs.pkg")" --jobs $jobs \
    --uninstaller "$(z "$work/unkv2.img")"
  check "kvpack.exe with $jobs jobs makes the native kvpack's package" cmp -s "$work/native.pkg" "$work/win32-$jobs.pkg"
done
check "the accented file's entry has its time" \
  bash -c "'$native/kvpack' list '$work/win32-2.pkg' | grep -q '2023-07-14 10:30:00  %MAINDIR%.Données.café.txt'"

mkdir -p "$work/accents/Łódź"
out=$(kvpack_exe build "$(z "$work/accents.toml")" -o "$(z "$work/refused.pkg")" --uninstaller "$(z "$work/unkv2.img")" 2>&1)
rc=$?
check "kvpack.exe refuses a name 1252 cannot hold, with its path" \
  bash -c "[ $rc -eq 1 ] && grep -qF 'Łódź: the name cannot be stored: the character \"Ł\" (U+0141) is not in code page 1252' <<<'$out' && [ ! -e '$work/refused.pkg' ]"

[ $failures -eq 0 ]
