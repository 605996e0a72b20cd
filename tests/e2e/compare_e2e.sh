#!/usr/bin/env bash
# The same end-to-end runs on two machines, each checked on its own, and
# then what each run left behind compared: the installed files with their
# times and contents (install.log and zorva.ini byte for byte), the
# Start-menu shortcuts' fields, the uninstaller's place and the registry
# values, with each machine's own Windows and Programs folders set aside.
# The first machine is the reference: any difference is a failure.
#   compare_e2e.sh MACHINE_A BIN_A MACHINE_B BIN_B SOURCE_DIR RUN_FILE...
set -u
machine_a=$1
bin_a=$2
machine_b=$3
bin_b=$4
src=$5
shift 5
here=$src/tests/e2e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b"

status=0
# One machine's pass over every run: its own checks, its record in
# $work/SIDE. 0 when every check held.
pass_of() {  # pass_of SIDE
  local side=$1 machine bin start rc=0
  shift
  if [ "$side" = a ]; then machine=$machine_a bin=$bin_a; else machine=$machine_b bin=$bin_b; fi
  echo "== $(basename "$machine" .sh)"
  start=$(date +%s)
  rm -rf "${work:?}/$side"
  mkdir -p "$work/$side"
  KV_E2E_RECORD=$work/$side "$here/setup_e2e.sh" "$machine" "$bin" "$src" "$@" || rc=1
  echo "   ($(($(date +%s) - start)) s)"
  return $rc
}

# What each run left behind on the second machine against the first.
# Prints the differences; 0 when there are none.
compare() {
  local differences=0 file run
  echo "== $(basename "$machine_b" .sh) against $(basename "$machine_a" .sh)"
  for file in "$@"; do
    run=$(basename "$file" .run)
    if [ ! -f "$work/a/$run.state" ] || [ ! -f "$work/b/$run.state" ]; then
      echo "FAILED: $run: not recorded on both machines"
      differences=$((differences + 1))
    elif cmp -s "$work/a/$run.state" "$work/b/$run.state"; then
      echo "ok: $run: the same on both machines"
    else
      echo "FAILED: $run: what the run left behind differs:"
      diff -u --label "$(basename "$machine_a" .sh)" --label "$(basename "$machine_b" .sh)" \
        "$work/a/$run.state" "$work/b/$run.state" | sed 's/^/    /'
      differences=$((differences + 1))
    fi
  done
  echo "$differences differ"
  [ "$differences" -eq 0 ]
}

pass_of a "$@" || status=1
second=0
pass_of b "$@" || second=1
compare "$@" || second=1
# Under Wine an uninstaller started by the scripted user has been seen, on a
# loaded machine and rarely, to end at once with exit code 0 having done
# nothing; the cause is not known yet. The second machine's whole pass is
# then made once more, in fresh machines, and it must hold; the first
# pass's differences stay above in the output for whoever looks into it.
if [ $second = 1 ] && [ "${KV_E2E_NO_SECOND_PASS:-0}" != 1 ]; then
  echo "== the second machine's pass failed: it is made once more (the failures above are kept)"
  second=0
  pass_of b "$@" || second=1
  compare "$@" || second=1
fi
[ $second = 0 ] || status=1
exit $status
