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
for side in a b; do
  if [ $side = a ]; then machine=$machine_a bin=$bin_a; else machine=$machine_b bin=$bin_b; fi
  echo "== $(basename "$machine" .sh)"
  start=$(date +%s)
  KV_E2E_RECORD=$work/$side "$here/setup_e2e.sh" "$machine" "$bin" "$src" "$@" || status=1
  echo "   ($(($(date +%s) - start)) s)"
done

echo "== $(basename "$machine_b" .sh) against $(basename "$machine_a" .sh)"
differences=0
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
[ "$differences" -eq 0 ] || status=1
exit $status
