#!/usr/bin/env bash
# Where the win32 programs take their libraries from. A setup is run from a
# download folder, among whatever else was downloaded there; a library
# planted there under the name of one the program uses must never be
# loaded. Two checks:
#  1. Every library the programs import is one of Windows' known libraries,
#     which Windows always takes from the System folder (Wine does not keep
#     that list: it would load them from the program's folder, so this is
#     checked in the import table).
#  2. Under Wine, with native-first overrides, a marker library that records
#     being loaded is copied beside the setup and beside the uninstaller
#     under the name of every library they load at run time; a whole
#     installation and its uninstallation run, and no marker may be loaded.
#     A probe program that does not restrict its search loads the same
#     copies from its own folder: the markers are seen when they are loaded.
#   dll_search_test.sh BIN_DIR SOURCE_DIR MARKER_DLL PROBE_EXE
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
marker=$3
probe=$4
here=$src/tests/dllsearch
product=$src/tests/e2e/product
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# Windows' known libraries (HKLM\System\CurrentControlSet\Control\Session
# Manager\KnownDLLs): the names that Windows 7 to 11 all list.
known="advapi32 comdlg32 gdi32 imagehlp kernel32 msvcrt ole32 oleaut32 psapi rpcrt4 setupapi shell32
       shlwapi user32 wldap32 ws2_32"
# What the programs load at run time, themselves (the common controls) or
# through the system on their behalf (the shell's link object and what it
# needs). Wine's user32 imports version.dll and imm32.dll before any code
# of the program runs: those are Wine's and left out.
loaded="comctl32 shell32 shlwapi uxtheme"

imports() {
  i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p' | tr 'A-Z' 'a-z' | sed 's/\.dll$//'
}
for program in stub.exe unkv2.exe; do
  list=$(imports "$bin/$program")
  [ -n "$list" ] || fail "$program: no import table read"
  for name in $list; do
    if [[ " $(echo $known) " == *" $name "* ]]; then
      pass "$program imports $name.dll, a known library"
    else
      fail "$program imports $name.dll, which Windows looks for beside the program first"
    fi
  done
done
names=($loaded)

# The folders: the setup, the uninstaller and the probe, each with a marker
# under every name; the batch runs in a folder of its own.
mkdir -p "$work/setup" "$work/un" "$work/probe" "$work/cwd"
cp "$bin/unkv2.exe" "$work/un/"
cp "$probe" "$work/probe/probe.exe"
for dir in setup un probe; do
  for name in "${names[@]}"; do cp "$marker" "$work/$dir/$name.dll"; done
done

log='C:\Program Files\Zorva Test\install.log'
{
  echo '@echo off'
  echo "\"$(winpath "$bin/kvpack.exe")\" build \"$(winpath "$product/zorva-test.toml")\"" \
    "--setup \"$(winpath "$bin/stub.exe")\" -o \"$(winpath "$work/setup/setup.exe")\" --jobs 1 >nul"
  echo '>codes.txt echo pack %errorlevel%'
  echo "\"$(winpath "$bin/kvdrive.exe")\" \"$(winpath "$here/install.script")\" --" \
    "\"$(winpath "$work/setup/setup.exe")\" 2>setup.err"
  echo '>>codes.txt echo setup %errorlevel%'
  echo "if exist \"$log\" (>>codes.txt echo log 1)"
  echo "\"$(winpath "$bin/kvdrive.exe")\" \"$(winpath "$here/uninstall.script")\" --" \
    "\"$(winpath "$work/un/unkv2.exe")\" $log 2>unkv2.err"
  echo '>>codes.txt echo unkv2 %errorlevel%'
  echo "if exist \"$log\" (>>codes.txt echo left 1)"
  printf '"%s"' "$(winpath "$work/probe/probe.exe")"
  for name in "${names[@]}"; do printf ' %s.dll' "$name"; done
  echo
  echo '>>codes.txt echo probe %errorlevel%'
} >"$work/cwd/run.bat"

# A Wine prefix of the test's own, and the overrides for this one start
# (wine-run sets its own).
export KV_WINEPREFIX=$work/prefix
"$src/scripts/wine-run" --prepare >/dev/null 2>&1 || { fail "making a Wine prefix"; exit 1; }
export WINEPREFIX=$KV_WINEPREFIX WINEARCH=win32 WINEDEBUG=-all
overrides=$(IFS=,; echo "${names[*]}")
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;$overrides=n,b"
if [ -z "${DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { fail "Xvfb did not start"; exit 1; }
  export DISPLAY=:$(head -1 "$work/display")
fi
(cd "$work/cwd" && wine cmd /c run.bat >/dev/null 2>&1)
# The server was started to persist (wine-run --prepare): end it now.
wineserver -k >/dev/null 2>&1

declare -A code
while read -r name value; do code[$name]=$value; done < <(tr -d '\r' <"$work/cwd/codes.txt" 2>/dev/null)
for step in pack setup unkv2 probe; do
  if [ "${code[$step]:-none}" = 0 ]; then pass "$step exit code 0"
  else fail "$step exit code ${code[$step]:-none}"; cat "$work/cwd/$step.err" 2>/dev/null; fi
done
[ "${code[log]:-}" = 1 ] && pass "the setup wrote its log" || fail "the setup wrote no log"
[ -z "${code[left]:-}" ] && pass "the uninstaller removed the log" || fail "the uninstaller left the log"

for name in "${names[@]}"; do
  if [ -e "$work/probe/$name.dll.loaded" ]; then pass "the probe loaded the $name.dll beside it"
  else fail "the probe did not load the $name.dll beside it: the test cannot see a load"; fi
  for dir in setup un; do
    if [ -e "$work/$dir/$name.dll.loaded" ]; then fail "the $name.dll beside the ${dir/un/uninstaller} was loaded"
    else pass "the $name.dll beside the ${dir/un/uninstaller} was not loaded"; fi
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
