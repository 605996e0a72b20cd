#!/usr/bin/env bash
# Killed installations: a setup whose files all replace files already in
# place in backup mode is killed (SIGKILL) at 30 moments of its run, each on
# a machine of its own that already holds another product's installation.
# After every kill each file that was there before is whole under its own
# name or its backup name, the uninstaller file is whole, and the registry
# reads as before. Then the same setup runs to its end (it first undoes the
# killed run), and its uninstaller runs: every file that was there before is
# back under its own name with its own contents, and no backup is left.
#
# The moments are steps of the run: a first, whole run lists every step it
# makes to the machine's files (KV_STOP_AT_STEP=0); a killed run is told to
# stop itself before one of them, and is killed once it has stopped. No
# moment depends on the machine's speed. They reach up to the log's move
# into place: a run killed after that has installed the product, and the
# run after it is an installation over an installation.
#   killed_e2e.sh MACHINE_FILE BIN_DIR SOURCE_DIR
set -u
machine_file=$1
bin=$(cd "$2" && pwd)
src=$(cd "$3" && pwd)
here=$src/tests/e2e

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/e2e/machine-native.sh
source "$machine_file"
python=$(python3 -c 'import sys; print(sys.executable)')

# The product: FILES files of known contents into a folder where files of
# other known contents already are.
FILES=24
product=$work/product
mkdir -p "$product/data" "$work/old"
for ((i = 0; i < FILES; i++)); do
  name=$(printf 'file%02d' "$i")
  # A megabyte that packs small: many writes, so that a kill can fall
  # inside a file.
  yes "$name" | head -c 1048576 >"$product/data/$name.dat"
  head -c 32768 /dev/urandom >"$work/old/$name.dat"
done
echo 'installed before' >"$product/earlier.txt"
project() {  # NAME MAINDIR ENTRIES
  printf '[product]\nname = "%s"\nversion = "1.0"\ncompany = "Kelvane Test Software"\n' "$1"
  printf 'copyright = "Copyright (C) 2026 Kelvane Test Software"\n\n'
  printf '[install]\nmaindir = "%%PROGRAM%%\\\\%s"\nuninstaller = true\n\n%s\n' "$2" "$3"
}
project "Backup Test" "Backup Test" '[[entry]]
kind = "tree"
source = "data"
target = "%MAINDIR%\\data"
mode = "backup"' >"$product/backup.toml"
project "Earlier Product" "Earlier Product" '[[entry]]
kind = "file"
source = "earlier.txt"
target = "%MAINDIR%\\earlier.txt"' >"$product/earlier.toml"

machine_init "$bin" "$work/build"
# The real uninstaller: the sequence ends with an uninstallation.
uninstaller=$(machine_uninstaller_program)
for name in backup earlier; do
  if ! machine_kvpack build "$product/$name.toml" --setup "$(machine_setup_program)" -o "$work/$name.exe" \
    --uninstaller "$uninstaller" >/dev/null; then
    echo "FAILED: packing $name.toml"
    exit 1
  fi
done
# The user takes every default: welcome, destination, five settings pages,
# ready (installs), completed, Finish.
script() {  # PRODUCT
  printf 'click 102\n%.0s' 1 2 3 4 5 6 7 8
  printf 'expect 204 "%s 1.0 has been successfully installed."\nclick 102\n' "$1"
}
script "Backup Test" >"$work/backup.script"
script "Earlier Product" >"$work/earlier.script"
printf '%s\n' 'answer YES "Are you sure you want to remove this application and all its components?"' \
  'answer OK "Uninstall successfull!"' >"$work/uninstall.script"

uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
main='C:\Program Files\Backup Test'

# A new machine with the earlier product installed and the files in place.
# Sets folder (the host folder of the files) and programs.
prepare() {
  machine_fresh
  machine_run_setup "$work/earlier.exe" "$work/earlier.script"
  local code=$?
  if [ "$code" != 0 ]; then
    echo "the earlier installation ended with $code: $(machine_run_output | tr '\n' ' ')"
    return 1
  fi
  programs=$(machine_programs_dir)
  folder=$(machine_host_path "$main\\data")
  mkdir -p "$folder"
  local i
  for ((i = 0; i < FILES; i++)); do
    cp "$work/old/$(printf 'file%02d' "$i").dat" "$folder/"
  done
}

# The whole run, step by step.
if ! prepare >"$work/prepare.out"; then
  echo "FAILED: $(cat "$work/prepare.out")"
  exit 1
fi
export KV_STOP_AT_STEP=0
machine_run_setup "$work/backup.exe" "$work/backup.script"
code=$?
unset KV_STOP_AT_STEP
machine_run_output | sed -n 's/^KV_STEP \([0-9]*\) /\1 /p' >"$work/steps"
if [ "$code" != 0 ] || [ ! -s "$work/steps" ]; then
  echo "FAILED: the whole run ended with $code and listed $(wc -l <"$work/steps") steps"
  exit 1
fi
# The step of the first line (after step AFTER) that holds TEXT.
step_of() {  # TEXT [AFTER]
  awk -v text="$1" -v after="${2:-0}" '$1 > after && index($0, text) { print $1; exit }' "$work/steps"
}

# The moments: a label, then the step the run stops before.
labels=() stops=()
moment() { labels+=("$1"); stops+=("$2"); }
moment "the first step" 1
moment "the journal begun" "$(step_of "bytes written $(machine_host_path "$main")/install.jnl")"
for ((i = 0; i < FILES; i++)); do
  name=$(printf 'file%02d' "$i")
  moved=$(step_of "a name moved $folder/$name.dat $folder/$name.bak")
  if [ -z "$moved" ]; then
    echo "FAILED: the whole run did not back up $name.dat"
    exit 1
  fi
  if ((i % 2 == 0)); then
    moment "file $i backed up, its new file not yet in place" $((moved + 1))
  else
    moment "file $i half written" $((moved - 9))
  fi
done
windows=$(machine_host_path "$(machine_windows_dir)")
first=$(step_of "created or opened for writing $windows/~kvsetup.tmp")
last=$(step_of "a name moved $windows/~kvsetup.tmp")
moment "the uninstaller half written" $(((first + last) / 2))
moment "the uninstaller written, not yet in place" "$last"
moment "a registry write" "$(step_of "a file replaced whole" "$last")"
moment "the log written, not yet in place" "$(step_of "/install.log" "$last")"
for ((m = 0; m < ${#stops[@]}; m++)); do
  if [ -z "${stops[$m]}" ]; then
    echo "FAILED: no step for the moment '${labels[$m]}'"
    exit 1
  fi
done

# One moment on a new machine; prints its result line.
kill_at() {  # INDEX
  local label=${labels[$1]} stop=${stops[$1]}
  if ! prepare >"$machine_work/prepare.out"; then
    echo "FAILED: $label: $(cat "$machine_work/prepare.out")"
    return
  fi
  # The killer is running before the setup starts.
  local pid_file=$machine_work/setup.pid killed=$machine_work/killed
  rm -f "$pid_file" "$pid_file.ready"
  "$python" "$here/kill_when.py" "$pid_file" >"$killed" &
  local killer=$!
  while [ ! -e "$pid_file.ready" ]; do sleep 0.005; done
  export KV_STOP_AT_STEP=$stop
  machine_start_setup "$work/backup.exe" "$work/backup.script"
  unset KV_STOP_AT_STEP
  echo "$machine_setup_pid" >"$pid_file.new" && mv "$pid_file.new" "$pid_file"
  wait "$killer" 2>/dev/null
  killed=$(cat "$killed")
  machine_wait_setup
  local code=$?
  local wrong=""
  [ "$code" = 137 ] || wrong="; the setup was not killed ($killed, exit code $code)"

  # Every file that was there: whole under its own name or its backup name.
  local i name
  for ((i = 0; i < FILES; i++)); do
    name=$(printf 'file%02d' "$i")
    if ! cmp -s "$work/old/$name.dat" "$folder/$name.dat" && ! cmp -s "$work/old/$name.dat" "$folder/$name.bak"; then
      wrong="$wrong; $name.dat is neither in place nor backed up whole"
    fi
    if [ -e "$folder/$name.dat" ] && ! cmp -s "$work/old/$name.dat" "$folder/$name.dat" &&
      ! cmp -s "$product/data/$name.dat" "$folder/$name.dat"; then
      wrong="$wrong; $name.dat holds a part"
    fi
  done
  # The uninstaller every product's uninstallation runs: whole.
  cmp -s "$uninstaller" "$windows/UNKV2.EXE" || wrong="$wrong; UNKV2.EXE is not whole"
  # The registry: readable, with what was written before the run.
  local value
  value=$(machine_reg_value 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion' ProgramFilesDir) &&
    [ "$value" = 'C:\Program Files' ] || wrong="$wrong; ProgramFilesDir reads '$value'"
  value=$(machine_reg_value "$uninstall\\Earlier Product" DisplayName) &&
    [ "$value" = 'Earlier Product 1.0' ] || wrong="$wrong; the earlier product's DisplayName reads '$value'"
  value=$(machine_programs_dir) && [ "$value" = "$programs" ] ||
    wrong="$wrong; the Start-menu Programs folder reads '$value'"

  # The same setup to its end, then its uninstaller.
  machine_run_setup "$work/backup.exe" "$work/backup.script"
  code=$?
  [ "$code" = 0 ] || wrong="$wrong; the setup run again ended with $code: $(machine_run_output | tr '\n' ' ')"
  local host_main leftovers
  host_main=$(machine_host_path "$main")
  leftovers=$(find "$host_main" "$windows" -maxdepth 2 \( -name '~kvsetup.tmp' -o -name install.jnl \) | tr '\n' ' ')
  [ -z "$leftovers" ] || wrong="$wrong; left after the run again: $leftovers"
  local command
  if ! command=$(machine_reg_value "$uninstall\\Backup Test" UninstallString); then
    wrong="$wrong; no UninstallString after the run again"
  else
    machine_run_command "$command" "$work/uninstall.script"
    code=$?
    [ "$code" = 0 ] || wrong="$wrong; the uninstallation ended with $code: $(machine_run_output | tr '\n' ' ')"
  fi
  local lost=""
  for ((i = 0; i < FILES; i++)); do
    name=$(printf 'file%02d' "$i")
    cmp -s "$work/old/$name.dat" "$folder/$name.dat" || lost="$lost $name.dat"
  done
  [ -z "$lost" ] || wrong="$wrong; after the uninstallation not the files that were there:$lost"
  local stray
  stray=$(cd "$folder" && find . -mindepth 1 ! -name 'file[0-9][0-9].dat' | tr '\n' ' ')
  [ -z "$stray" ] || wrong="$wrong; left beside the files after the uninstallation: $stray"

  if [ -z "$wrong" ]; then
    echo "ok: $label (step $stop): $killed"
  else
    echo "FAILED: $label (step $stop): $killed${wrong}"
  fi
}

# Two runs to a core: much of a run is waiting for the disk.
workers=$(($(nproc) * 2))
[ "$workers" -gt 6 ] && workers=6
for ((w = 0; w < workers; w++)); do
  (
    machine_init "$bin" "$work/worker-$w"
    for ((m = w; m < ${#stops[@]}; m += workers)); do kill_at "$m"; done
  ) >"$work/result-$w" &
done
wait
cat "$work"/result-*
failures=$(cat "$work"/result-* | grep -c '^FAILED')
total=$(cat "$work"/result-* | wc -l)
if [ "$total" != "${#stops[@]}" ]; then
  echo "FAILED: $total of ${#stops[@]} moments ran"
  failures=$((failures + 1))
fi
echo "${#stops[@]} moments, $failures failed"
[ "$failures" -eq 0 ]
