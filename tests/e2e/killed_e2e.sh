#!/usr/bin/env bash
# Killed installations: a setup whose files all replace files already in
# place in backup mode is killed (SIGKILL) at 30 moments of its run, each on
# a machine of its own that already holds another product's installation.
# After every kill each file that was there before is whole under its own
# name or its backup name, and the registry reads as before. The moments
# are chosen by what the run has done (a backup made, a registry write
# begun, the log written) and a delay after it; what the kill interrupted
# is read from what it left and counted by phase.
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
  # A megabyte that packs small: writing it takes long enough for a kill
  # to fall inside.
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
for name in backup earlier; do
  if ! machine_kvpack build "$product/$name.toml" --setup "$(machine_setup_program)" -o "$work/$name.exe" \
    --uninstaller "$here/product/uninstaller.img" >/dev/null; then
    echo "FAILED: packing $name.toml"
    exit 1
  fi
done
# The user takes every default: welcome, destination, five settings pages,
# ready (installs), completed; then Finish, or (for the run to be killed)
# a wait on the completed page that lasts past every moment.
script() {  # PRODUCT LAST-LINE
  printf 'click 102\n%.0s' 1 2 3 4 5 6 7 8
  printf 'expect 204 "%s 1.0 has been successfully installed."\n%s\n' "$1" "$2"
}
script "Backup Test" 'wait "a window that never comes"' >"$work/backup.script"
script "Earlier Product" 'click 102' >"$work/earlier.script"

uninstall='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
main='C:\Program Files\Backup Test'

# The moments: what has happened in the run, then a delay in ms.
#   start             the setup has started
#   backup N          file N has been moved to its backup name
#   registry          a registry write has begun
#   log               the installation log is there
moments=("start | 0" "start | 20")
for ((i = 0; i < FILES; i += 2)); do moments+=("backup $i | 0"); done
for ((i = 1; i < FILES; i += 2)); do moments+=("backup $i | 25"); done
moments+=("registry | 0" "registry | 3" "registry | 8" "log | 0")

# One moment on a new machine; prints its result line.
kill_at() {  # INDEX
  local moment=${moments[$1]} trigger delay
  trigger=${moment%% |*}
  delay=${moment##*| }
  machine_fresh
  machine_run_setup "$work/earlier.exe" "$work/earlier.script"
  local code=$?
  if [ "$code" != 0 ]; then
    echo "FAILED: $moment: the earlier installation ended with $code: $(machine_run_output | tr '\n' ' ')"
    return
  fi
  local programs folder
  programs=$(machine_programs_dir)
  folder=$(machine_host_path "$main\\data")
  mkdir -p "$folder"
  local i name
  for ((i = 0; i < FILES; i++)); do
    name=$(printf 'file%02d' "$i")
    cp "$work/old/$name.dat" "$folder/$name.dat"
  done

  local patterns=()
  case $trigger in
    backup*) patterns=("$folder/$(printf 'file%02d' "${trigger#backup }").bak") ;;
    registry) read -ra patterns <<<"$(machine_registry_writes)" ;;
    log) patterns=("$(machine_host_path "$main\\install.log")") ;;
  esac
  # The killer is running before the setup starts.
  local pid_file=$machine_work/setup.pid killed=$machine_work/killed
  rm -f "$pid_file" "$pid_file.ready"
  "$python" "$here/kill_when.py" "$pid_file" "$delay" "${patterns[@]}" >"$killed" &
  local killer=$!
  while [ ! -e "$pid_file.ready" ]; do sleep 0.005; done
  machine_start_setup "$work/backup.exe" "$work/backup.script"
  echo "$machine_setup_pid" >"$pid_file.new" && mv "$pid_file.new" "$pid_file"
  wait "$killer" 2>/dev/null
  killed=$(cat "$killed")
  machine_wait_setup
  code=$?
  local wrong=""
  [ "$code" = 137 ] || wrong="; the setup was not killed ($killed, exit code $code)"

  # Every file that was there: whole under its own name or its backup name.
  local done=0 inside="" backups=0
  for ((i = 0; i < FILES; i++)); do
    name=$(printf 'file%02d' "$i")
    if cmp -s "$work/old/$name.dat" "$folder/$name.dat"; then
      :
    elif cmp -s "$work/old/$name.dat" "$folder/$name.bak"; then
      backups=$((backups + 1))
      if cmp -s "$product/data/$name.dat" "$folder/$name.dat"; then done=$((done + 1)); else inside=$i; fi
    else
      wrong="$wrong; $name.dat is neither in place nor backed up whole"
    fi
  done
  # The registry: readable, with what was written before the run.
  local value
  value=$(machine_reg_value 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion' ProgramFilesDir) &&
    [ "$value" = 'C:\Program Files' ] || wrong="$wrong; ProgramFilesDir reads '$value'"
  value=$(machine_reg_value "$uninstall\\Earlier Product" DisplayName) &&
    [ "$value" = 'Earlier Product 1.0' ] || wrong="$wrong; the earlier product's DisplayName reads '$value'"
  value=$(machine_programs_dir) && [ "$value" = "$programs" ] ||
    wrong="$wrong; the Start-menu Programs folder reads '$value'"

  # What the kill interrupted.
  local phase writes
  read -ra writes <<<"$(machine_registry_writes)"
  if compgen -G "${writes[0]}" >/dev/null || compgen -G "${writes[1]}" >/dev/null; then
    phase="inside a registry write"
  elif [ -e "$(machine_host_path "$main\\install.log")" ]; then
    phase="after the log"
  elif machine_reg_key "$uninstall\\Backup Test"; then
    phase="registering the uninstaller"
  elif [ -n "$inside" ]; then
    phase="inside file $inside"
  elif [ "$backups" = 0 ]; then
    phase="before the first file"
  elif [ "$done" = "$FILES" ]; then
    phase="after the last file"
  else
    phase="between files $((done - 1)) and $done"
  fi
  if [ -z "$wrong" ]; then
    echo "ok: $moment: $killed, $phase"
  else
    echo "FAILED: $moment: $killed, $phase${wrong}"
  fi
}

# The runs mostly pause: two to a core.
workers=$(($(nproc) * 2))
[ "$workers" -gt 6 ] && workers=6
for ((w = 0; w < workers; w++)); do
  (
    machine_init "$bin" "$work/worker-$w"
    for ((m = w; m < ${#moments[@]}; m += workers)); do kill_at "$m"; done
  ) >"$work/result-$w" &
done
wait
cat "$work"/result-*
failures=$(cat "$work"/result-* | grep -c '^FAILED')
total=$(cat "$work"/result-* | wc -l)
if [ "$total" != "${#moments[@]}" ]; then
  echo "FAILED: $total of ${#moments[@]} moments ran"
  failures=$((failures + 1))
fi
echo "phases:"
sed -n 's/^[^:]*: [^:]*: [^,]*, //p' "$work"/result-* | sed 's/ [0-9][0-9]*\( and [0-9][0-9]*\)\{0,1\}$//' |
  sort | uniq -c
echo "${#moments[@]} moments, $failures failed"
[ "$failures" -eq 0 ]
