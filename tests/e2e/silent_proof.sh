#!/usr/bin/env bash
# The silent installation as a deployment tool runs it on Windows: under
# Wine, in fresh 32-bit prefixes, with no display at all, the setup made by
# kvpack started by cmd with the command line
#   setup.exe /S /D=C:\Zorva Test
# must end with 0 and leave what the interactive installation leaves (the
# same files with their times, install.log and zorva.ini byte for byte, the
# Uninstall entry with all its values); its QuietUninstallString, run by
# cmd, must end with 0 and leave what the interactive uninstall leaves.
# Started without /S, the setup cannot open its window there: it must end
# with 7, having done nothing.
# The interactive runs are played natively by the scripted user; the
# silent runs of runs/ are also compared with their native twins.
#   silent_proof.sh NATIVE_BIN WIN32_BIN SOURCE_DIR
# The setups under Wine are signed with Authenticode after kvpack made
# them, as shipped setups are (machine-wine-silent.sh).
set -u
native_bin=$1
win32_bin=$2
src=$3
here=$src/tests/e2e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/native" "$work/wine"
export KV_NATIVE_BIN=$native_bin

# Every silent run of runs/, and the uninstall through the registered
# quiet command right after the first of them.
silent_runs=("$here/runs/25-silent.run" "$here/proof/uninstall-quiet.run" "$here/runs/26-silent-password.run"
             "$here/runs/27-silent-stopped.run" "$here/runs/28-silent-relative.run" "$here/proof/no-window.run")
native_runs=("$here/proof/interactive.run" "$here/proof/uninstall.run" "$here/runs/25-silent.run"
             "$here/runs/26-silent-password.run" "$here/runs/27-silent-stopped.run"
             "$here/runs/28-silent-relative.run")

status=0
echo "== the interactive and silent runs natively"
KV_E2E_RECORD=$work/native "$here/setup_e2e.sh" "$here/machine-native.sh" "$native_bin" "$src" \
  "${native_runs[@]}" || status=1
echo "== the silent runs under Wine, no display"
start=$(date +%s)
(unset DISPLAY WAYLAND_DISPLAY
 KV_E2E_RECORD=$work/wine "$here/setup_e2e.sh" "$here/machine-wine-silent.sh" "$win32_bin" "$src" \
   "${silent_runs[@]}") || status=1
echo "   ($(($(date +%s) - start)) s)"

echo "== what the silent runs under Wine left, against the native runs"
differences=0
compare() {  # WINE_RUN NATIVE_RUN WHAT
  local a=$work/wine/$1.state b=$work/native/$2.state
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "FAILED: $3: not recorded"
    differences=$((differences + 1))
  elif cmp -s "$b" "$a"; then
    echo "ok: $3"
  else
    echo "FAILED: $3: what the runs left differs:"
    diff -u --label "native $2" --label "wine $1" "$b" "$a" | sed 's/^/    /'
    differences=$((differences + 1))
  fi
}
compare 25-silent interactive "the silent installation leaves what the interactive one leaves"
compare uninstall-quiet uninstall "the quiet uninstall leaves what the interactive uninstall leaves"
for run in 25-silent 26-silent-password 27-silent-stopped 28-silent-relative; do
  compare "$run" "$run" "$run: the same as natively"
done
echo "$differences differ"
[ "$differences" -eq 0 ] || status=1
exit $status
