#!/usr/bin/env bash
# Damaged packages end to end: one sound setup of the test product
# (product/zorva-test.toml: readme and licence, files in every replace mode,
# folder entries, program objects, the uninstaller), and copies of it cut
# short at every field of the project record and inside every section, or
# with one byte changed in every field and section (damaged_copies.py makes
# them). Each copy runs as a self-extracting setup and as install.1 beside
# a program without a package, with a scripted user who answers the
# message box; each self-extracting copy also with /S and no scripted user.
# Every damaged copy is refused with its message and exit code 1 (damage
# in the record or text blocks as the setup starts, damage behind them when
# the installation is started after the pages), and leaves no destination folder, no uninstaller, no Start-menu folder
# and no Uninstall key; a changed readme or licence text (which carries no
# checksum) is shown as it is.
#   damaged_e2e.sh MACHINE_FILE BIN_DIR SOURCE_DIR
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

machine_init "$bin" "$work/build"
sound=$work/sound.exe
if ! machine_kvpack build "$here/product/zorva-test.toml" --setup "$(machine_setup_program)" -o "$sound" \
  --uninstaller "$here/product/uninstaller.img" >/dev/null; then
  echo "FAILED: packing the test product"
  exit 1
fi
copies=$work/copies
if ! "$python" "$here/damaged_copies.py" "$sound" "$copies"; then
  echo "FAILED: making the damaged copies"
  exit 1
fi

plain=$(machine_setup_program)  # a program without a package
program_size=$(stat -c %s "$copies/program.img")
product='Zorva Test'
uninstall_key="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
printf '%s\n' 'answer OK "This setup cannot install the product: its installation data is damaged or incomplete" ...' \
  >"$work/damaged.script"
printf '%s\n' 'answer OK "The installation data of this setup cannot be found" ...' >"$work/missing.script"
# Damage behind the record and text blocks is told when the person starts
# the installation, after every page: nothing has been written by then.
printf '%s\n' 'click 102' 'click 102' 'check 239' 'click 102' 'click 102' 'click 102' 'click 102' 'click 102' \
  'click 102' 'click 102' 'expect 204 "You are now ready to install Zorva Test."' 'click 102' \
  'answer OK "This setup cannot install the product: its installation data is damaged or incomplete" ...' \
  >"$work/damaged-run.script"
: >"$work/none.script"

# One worker's share of the copies: every WORKERS-th line from FIRST, on a
# machine of its own. Prints one line per copy.
run_share() {
  local first=$1 workers=$2 dir=$work/worker-$1 n=0
  machine_init "$bin" "$dir"
  local cwd=$dir/cwd
  local main programs unkv2 name form file expect
  # The machine's paths, once: a refused setup leaves them as they were.
  places() {
    main=$(machine_host_path "C:\\Program Files\\$product")
    unkv2=$(machine_host_path "$(machine_windows_dir)\\UNKV2.EXE")
    programs=$(machine_host_path "$(machine_programs_dir)\\$product")
  }
  places
  # The setups differ in what follows the program: it is written once.
  cp "$copies/program.img" "$dir/setup.exe" && chmod +x "$dir/setup.exe"
  while IFS=$'\t' read -r name form file expect; do
    n=$((n + 1))
    [ $(((n - 1) % workers)) -eq "$first" ] || continue
    local setup=$plain script
    [ -e "$cwd/install.1" ] && rm "$cwd/install.1"
    case $form in
      setup) setup=$dir/setup.exe; truncate -s "$program_size" "$setup" && cat "$copies/$file" >>"$setup" ;;
      beside) cp "$copies/$file" "$cwd/install.1" ;;
      beside-setup) cat "$copies/program.img" "$copies/$file" >"$cwd/install.1" ;;
      beside-sound) cp "$copies/$file" "$cwd/install.1"; setup=$sound ;;
    esac
    case $expect in
      shown) script=$copies/$file.script; want=2 ;;
      *) script=$work/$expect.script; want=1 ;;
    esac
    local started=${EPOCHREALTIME/./}
    machine_run_setup "$setup" "$script"
    local code=$? wrong="" took=$(((${EPOCHREALTIME/./} - started) / 1000))
    [ "$code" = "$want" ] || wrong="exit code $code, not $want: $(machine_run_output | tr '\n' ' ')"
    # The same setup with /S: refused the same, with no message box (with
    # no scripted user, one would end the program with 4).
    if [ "$form" = setup ] && [ "$want" = 1 ]; then
      machine_run_setup "$setup" "$work/none.script" "/S"
      code=$?
      [ "$code" = 1 ] || wrong="$wrong; with /S exit code $code, not 1: $(machine_run_output | tr '\n' ' ')"
      machine_run_output | grep -q '^Stopped: ' || wrong="$wrong; with /S no reason on the error stream"
    fi
    # A refusal is quick whatever the package holds.
    [ "$took" -lt 10000 ] || wrong="$wrong; it took $took ms"
    [ -e "$main" ] && wrong="$wrong; the destination folder exists"
    [ -e "$unkv2" ] && wrong="$wrong; UNKV2.EXE exists"
    [ -e "$programs" ] && wrong="$wrong; the Start-menu folder exists"
    machine_reg_key "$uninstall_key" && wrong="$wrong; the Uninstall key exists"
    if [ -z "$wrong" ]; then
      echo "ok: $name ($form): $expect"
    else
      echo "FAILED: $name ($form): ${wrong#; }"
      # The next copies are judged on a machine of their own.
      machine_fresh
      places
    fi
  done <"$copies/cases"
}

workers=$(nproc)
[ "$workers" -gt 4 ] && workers=4
for ((w = 0; w < workers; w++)); do
  run_share "$w" "$workers" >"$work/result-$w" &
done
wait
cat "$work"/result-*
total=$(cat "$work"/result-* | wc -l)
failures=$(cat "$work"/result-* | grep -c '^FAILED')
cases=$(wc -l <"$copies/cases")
if [ "$total" != "$cases" ]; then
  echo "FAILED: $total of $cases copies ran"
  failures=$((failures + 1))
fi
echo "$cases copies, $failures failed"
[ "$failures" -eq 0 ]
