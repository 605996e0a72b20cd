# The emulated Windows machine of the native build, for setup_e2e.sh
# (sourced). Everything the end-to-end test does differently on another
# machine is one of these functions; the scenario itself is data.
#   machine_init BIN_DIR WORK       before anything else; starts a new machine
#   machine_fresh                   a new, empty machine for the next runs
#   machine_setup_program           the setup program that packages are appended to
#   machine_uninstaller_program     the uninstaller beside it, which packages carry
#   machine_kvpack ARGS...          the package builder
#   machine_run_setup SETUP SCRIPT [ARGS]  runs a setup with a scripted user
#                                   (none when SCRIPT is empty) and the
#                                   command-line arguments ARGS; its exit code
#   machine_run_command LINE SCRIPT starts a Windows command line as Windows
#                                   does, with a scripted user; its exit code
#   machine_start_setup SETUP SCRIPT  starts a setup with a scripted user and
#                                   its real pauses, in the background:
#                                   machine_setup_pid is its process
#   machine_wait_setup              waits for it; its exit code
#   machine_registry_writes         globs of the files a registry write goes
#                                   through before it is in place
#   machine_run_output              what the last run printed on its error stream
#   machine_pause_total             milliseconds the last run paused (Sleep)
#   machine_host_path WINPATH       the host file a Windows path stands for
#   machine_reg_value KEY VALUE     a registry value's data; fails when missing
#   machine_reg_values KEY          all values of a key, name=data a line, sorted;
#                                   fails when the key is missing
#   machine_reg_key KEY             succeeds when the registry key exists
#   machine_listed_programs         the names the system lists as installed
#                                   programs, one a line
#   machine_lnk WINPATH             a shell link's fields, one name=value a line
#   machine_windows_dir             the Windows directory
#   machine_windows_name HOSTPATH   the name a program on the machine gives a
#                                   host file
#   machine_programs_dir            the user's Start-menu Programs folder
#   machine_done                    after the last run

machine_init() {
  machine_bin=$(cd "$1" && pwd)
  machine_work=$2
  machine_count=0
  # The setup looks for install.1 in its current folder first: it runs in
  # a folder of its own that never holds one.
  mkdir -p "$machine_work/cwd"
  machine_fresh
}

machine_fresh() {
  machine_count=$((machine_count + 1))
  export KV_PREFIX=$machine_work/machine-$machine_count
}

machine_setup_program() { echo "$machine_bin/stub"; }

machine_uninstaller_program() { echo "$machine_bin/unkv2"; }

machine_kvpack() { "$machine_bin/kvpack" "$@"; }

# The program's main joins its arguments with blanks into the command line:
# ARGS split at blanks give that line back.
machine_run_setup() {
  local args=()
  [ -n "${3:-}" ] && read -ra args <<<"$3"
  if [ -s "$2" ]; then
    (cd "$machine_work/cwd" && KV_SCRIPT=$2 KV_FAST_SLEEP=1 "$1" "${args[@]}" 2>"$machine_work/run.err" </dev/null)
  else
    (cd "$machine_work/cwd" && unset KV_SCRIPT && KV_FAST_SLEEP=1 "$1" "${args[@]}" 2>"$machine_work/run.err" \
      </dev/null)
  fi
}

machine_run_command() {
  (cd "$machine_work/cwd" && KV_SCRIPT=$2 KV_FAST_SLEEP=1 "$machine_bin/kvwin" run "$1" 2>"$machine_work/run.err" </dev/null)
}

machine_start_setup() {
  (cd "$machine_work/cwd" && unset KV_FAST_SLEEP && KV_SCRIPT=$2 exec "$1" 2>"$machine_work/run.err" </dev/null) &
  machine_setup_pid=$!
}

# (The shell's own note of a killed job is not the setup's output.)
machine_wait_setup() { wait "$machine_setup_pid" 2>/dev/null; }

machine_registry_writes() { echo "$KV_PREFIX/system.reg.*" "$KV_PREFIX/user.reg.*"; }

machine_run_output() { cat "$machine_work/run.err"; }

# Sleep adds to a total that the program prints at its end; a program that
# never slept prints none.
machine_pause_total() {
  local total
  total=$(sed -n 's/^KV_FAST_SLEEP total \([0-9]*\) ms$/\1/p' "$machine_work/run.err")
  echo "${total:-0}"
}

machine_host_path() { "$machine_bin/kvwin" path "$1"; }

machine_reg_value() { "$machine_bin/kvwin" reg query "$1" "$2" 2>/dev/null; }

machine_reg_values() {
  local values
  values=$("$machine_bin/kvwin" reg query "$1" 2>/dev/null) || return 1
  LC_ALL=C sort <<<"$values" | sed '/^$/d'
}

machine_reg_key() { "$machine_bin/kvwin" reg query "$1" >/dev/null 2>&1; }

machine_lnk() { "$machine_bin/kvwin" lnk "$1"; }

machine_windows_dir() { echo 'C:\WINDOWS'; }

# A host path is a path from the root of the current drive, Z:.
machine_windows_name() { echo "$1"; }

machine_programs_dir() {
  machine_reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs
}

machine_listed_programs() { "$machine_bin/kvwin" uninstallers | cut -d'|' -f2; }

machine_done() { :; }
