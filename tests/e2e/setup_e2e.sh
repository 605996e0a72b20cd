#!/usr/bin/env bash
# The setup program end to end: packs the test product (product/) into
# self-extracting setups, runs them with a scripted user on a Windows
# machine and checks what each run left behind. The runs are data
# (runs/*.run); what differs from one machine to another is in the sourced
# MACHINE_FILE (machine-native.sh).
#   setup_e2e.sh MACHINE_FILE BIN_DIR SOURCE_DIR [RUN_FILE...]
#
# A run file holds one line per item, VERB then fields separated by "|":
#   project FILE.toml            the project of product/ to install (one of
#                                examples/, the demo product's, when its name
#                                begins with examples/), or:
#   uninstall NAME               start the command line registered as the
#                                UninstallString of the product NAME, or:
#   quiet-uninstall NAME         the same with its QuietUninstallString, or:
#   command LINE                 start a Windows command line
#   arguments ARGS               the setup's command-line arguments (after
#                                its name, placeholders expanded); a run with
#                                no user lines has no scripted user at all
#   machine same                 the machine of the run before (else a new one)
#   split                        the setup program without a package runs,
#                                the project's package beside it as install.1
#   planted FILE.toml            the package of another project lies beside
#                                the setup as install.1 in its current folder
#   signed                       the setup is signed (Authenticode, with a
#                                certificate made here) after kvpack made it,
#                                when it is a Windows program
#   destination WINPATH          what the user types as the destination: {MAIN};
#                                {MAINPATH} is it without a trailing backslash
#   let NAME | VALUE             another placeholder, {NAME}
#   include FILE                 the lines of another file (beside this one)
#   prepare WINPATH | TEXT | LOCALTIME   a file put in place before the run
#   user SCRIPTLINE              a line of the scripted user (placeholders in
#                                it are written with C escapes)
#   exit CODE                    the program's exit code
#   says TEXT                    a line the program wrote on its error stream
#   pause MS                     the milliseconds the program paused
#   file WINPATH | CONTENT | LOCALTIME   a file: CONTENT a product file, a
#                                host file (/...) or =TEXT; LOCALTIME its
#                                modification time to the second, or -
#   folder WINPATH / absent WINPATH      a folder that exists / nothing there
#   reg KEY | VALUE | DATA       a registry value
#   key KEY / nokey KEY          a registry key that exists / no such key
#   listed NAME                  the system lists NAME as an installed program
#   lnk WINPATH | NAME=VALUE...  a shell link: all its fields, in order
#   ini WINPATH | CHOICE=VALUE... a settings file as zorva_ini.py builds it
#   log LINE                     the next line of {MAIN}\install.log (CR LF)
#   only WINPATH                 nothing in the folder but what the file,
#                                folder, ini and log lines of the run name
# Run files are UTF-8; the script and the log lines are compared in code
# page 1252, the programs' own.
# {SRC} stands for the source folder (for host files of examples/),
# {WINDIR} and {PROGRAMS} stand for the machine's Windows directory and
# Start-menu Programs folder, {UNINSTALLER} for the host file of the
# uninstaller that the setups carry. Checks run in order; log and only last.
#
# With KV_E2E_RECORD=DIR set, what each run left behind is also written to
# DIR/RUN.state in words that do not depend on the machine (its Windows
# and Programs folders stand as {WINDIR} and {PROGRAMS}), for comparing the
# same runs on two machines.
set -u
machine_file=$1
bin=$2
src=$(cd "$3" && pwd)
shift 3
here=$src/tests/e2e
# Local time 5:30 east of UTC, without summer time: a time taken as UTC, or
# an offset counted in whole hours, shows.
export TZ=KVT-5:30

work=$(mktemp -d)
# shellcheck source=tests/e2e/machine-native.sh
source "$machine_file"
trap 'machine_done; rm -rf "$work"' EXIT
if ! machine_init "$bin" "$work"; then
  echo "FAILED: the machine cannot be set up"
  exit 1
fi

# The oracle's interpreter itself: a version manager's wrapper costs more
# than the script.
python=$(python3 -c 'import sys; print(sys.executable)')

# Where products register their uninstallers.
UNINSTALL_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'

failures=0
run=""
pass() { echo "ok: $run: $1"; }
fail() { echo "FAILED: $run: $1"; failures=$((failures + 1)); }

trim() {  # TEXT: REPLY is TEXT without white space around it
  REPLY=$1
  REPLY=${REPLY#"${REPLY%%[![:space:]]*}"}
  REPLY=${REPLY%"${REPLY##*[![:space:]]}"}
}

# Splits a line's fields at "|" into F (trimmed).
split_fields() {
  local s=$1
  F=()
  while [[ $s == *"|"* ]]; do
    trim "${s%%|*}"
    F+=("$REPLY")
    s=${s#*|}
  done
  trim "$s"
  F+=("$REPLY")
}

# The product, with the file times the package is to store.
cp -r "$here/product" "$work/product"
while IFS= read -r line; do
  case $line in '#'* | '') continue ;; esac
  split_fields "$line"
  touch -d "${F[1]}" "$work/product/${F[0]}"
done <"$here/product/file-times"

# Bare packages (install.1) carry the uninstaller of the machine's setups.
declare -A packages
package_for() {  # the bare package of a project, built once
  local project=$1
  if [ -z "${packages[$project]:-}" ]; then
    local out=$work/packages/${project%.toml}.1
    mkdir -p "$(dirname "$out")"
    machine_kvpack build "$work/product/$project" --uninstaller "$(machine_uninstaller_program)" -o "$out" \
      >/dev/null || return 1
    packages[$project]=$out
  fi
  echo "${packages[$project]}"
}

# A signed copy of a setup that is a Windows program, signed with a
# throwaway certificate and verified; any other program is left as it is.
signed_copy() {  # SETUP: prints the signed copy's path
  local setup=$1 out=${1%.exe}-signed.exe
  if [ "$(head -c 2 "$setup")" != MZ ]; then
    echo "$setup"
    return 0
  fi
  if [ ! -f "$work/cert.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
      -subj "/CN=Kelvane Test Signing" >/dev/null 2>&1 || return 1
  fi
  if [ ! -f "$out" ]; then
    osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -in "$setup" -out "$out" >/dev/null &&
      osslsigncode verify -CAfile "$work/cert.pem" "$out" >/dev/null 2>&1 || return 1
  fi
  echo "$out"
}

# The setups carry the uninstaller that kvpack finds beside the setup program.
declare -A setups
setup_for() {  # the self-extracting setup of a project, built once
  local project=$1
  if [ -z "${setups[$project]:-}" ]; then
    local out=$work/setups/${project%.toml}/setup.exe toml=$work/product/$project
    [[ $project == examples/* ]] && toml=$src/$project
    mkdir -p "$(dirname "$out")"
    machine_kvpack build "$toml" --setup "$(machine_setup_program)" -o "$out" \
      >/dev/null || return 1
    # A machine that runs setups as they are shipped signs them.
    if declare -F machine_sign_setup >/dev/null; then
      machine_sign_setup "$out" || return 1
    fi
    setups[$project]=$out
  fi
  echo "${setups[$project]}"
}

# Placeholders: V maps names to values.
declare -A V
expand() {
  local s=$1 name
  for name in "${!V[@]}"; do s=${s//"{$name}"/"${V[$name]}"}; done
  printf '%s' "$s"
}
expand_quoted() {  # for a script line: values with C escapes
  local s=$1 name value
  for name in "${!V[@]}"; do
    value=${V[$name]//\\/\\\\}
    value=${value//\"/\\\"}
    s=${s//"{$name}"/"$value"}
  done
  printf '%s' "$s"
}

# The lines of a run file, includes followed.
LINES=()
load() {
  local file=$1 line
  while IFS= read -r line || [ -n "$line" ]; do
    trim "$line"
    line=$REPLY
    case $line in '#'* | '') continue ;; esac
    if [ "${line%% *}" = include ]; then
      trim "${line#include}"
      load "$(dirname "$file")/$REPLY"
    else
      LINES+=("$line")
    fi
  done <"$file"
}

local_time() { date -r "$1" '+%Y-%m-%d %H:%M:%S'; }

declare -A named  # host paths the run's checks name

check_file() {  # WINPATH CONTENT LOCALTIME
  local host what=$1
  host=$(machine_host_path "$1")
  named[$host]=1
  if [ ! -f "$host" ]; then
    fail "file $what: missing"
    return
  fi
  local expected=$work/expected
  case $2 in
    =*) printf '%s' "${2:1}" >"$expected" ;;
    /*) cp "$2" "$expected" ;;
    *) cp "$work/product/$2" "$expected" ;;
  esac
  if cmp -s "$host" "$expected"; then pass "file $what: content"; else fail "file $what: content differs from $2"; fi
  if [ "$3" != "-" ]; then
    local seen
    seen=$(local_time "$host")
    if [ "$seen" = "$3" ]; then pass "file $what: time $3"; else fail "file $what: time $seen, not $3"; fi
  fi
}

check_lnk() {  # WINPATH FIELD...
  local host what=$1 seen
  host=$(machine_host_path "$1")
  named[$host]=1
  shift
  local expected
  expected=$(printf '%s\n' "$@")
  if ! seen=$(machine_lnk "$what"); then
    fail "link $what: not readable"
  elif [ "$seen" = "$expected" ]; then
    pass "link $what"
  else
    fail "link $what: $(tr '\n' ';' <<<"$seen") instead of $(tr '\n' ';' <<<"$expected")"
  fi
}

check_ini() {  # WINPATH CHOICE...
  local host what=$1
  host=$(machine_host_path "$1")
  named[$host]=1
  shift
  if ! "$python" "$here/zorva_ini.py" "$@" >"$work/expected.ini"; then
    fail "settings $what: bad choices $*"
  elif [ ! -f "$host" ]; then
    fail "settings $what: missing"
  elif cmp -s "$host" "$work/expected.ini"; then
    pass "settings $what ($*)"
  else
    fail "settings $what ($*): $(cmp "$host" "$work/expected.ini" 2>&1 | head -1)"
  fi
}

check_only() {  # WINPATH: nothing there that no check named
  local root what=$1 p q stray=""
  root=$(machine_host_path "$1")
  if [ ! -d "$root" ]; then
    fail "folder $what: missing"
    return
  fi
  declare -A allowed=()
  for p in "${!named[@]}"; do
    q=$p
    while [ "${#q}" -gt "${#root}" ]; do
      allowed[$q]=1
      q=${q%/*}
    done
  done
  while IFS= read -r p; do
    [ -n "${allowed[$p]:-}" ] || stray="$stray ${p#"$root"/}"
  done < <(find "$root" -mindepth 1)
  if [ -z "$stray" ]; then pass "only the named items in $what"; else fail "more in $what:$stray"; fi
}

# A text with the machine's own folders put back as placeholders.
machine_free() {
  local line
  while IFS= read -r line; do
    line=${line//"${V[WINDIR]}"/"{WINDIR}"}
    printf '%s\n' "${line//"${V[PROGRAMS]}"/"{PROGRAMS}"}"
  done
}

record_tree() {  # WINPATH: every folder and file below it
  local root=$1 host p file time
  host=$(machine_host_path "$root")
  echo "== $root" | machine_free
  if [ ! -d "$host" ]; then
    echo "no folder"
    return
  fi
  while IFS= read -r p; do
    file=$host/$p
    if [ -d "$file" ]; then
      echo "folder $p"
    elif [[ ${p,,} == *.lnk ]]; then
      # Each system writes its own link files: their fields are compared.
      echo "link $p"
      machine_lnk "$root\\${p//\//\\}" | machine_free | sed 's/^/  /'
    else
      # A file written with the time of writing: written on this machine.
      time=$(local_time "$file")
      [ "$(stat -c %Y "$file")" -ge "$machine_since" ] && time="written on this machine"
      echo "file $p $(stat -c %s "$file") bytes, $time, md5 $(md5sum <"$file" | cut -c1-32)"
      case ${p,,} in
        install.log) sed 's/\r$/\\r/; s/^/  /' "$file" ;;
        *.ini | *.bak) od -Ad -tx1 "$file" | sed 's/^/  /' ;;
      esac
    fi
  done < <(cd "$host" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
}

# The exit code; the main folder; the Start-menu folders the checks name
# (the machine's own Start menu differs); the uninstaller file; the
# registry keys the checks name.
record_state() {  # CODE
  local code=$1 key values folder
  {
    echo "exit code $code"
    record_tree "${V[MAIN]}"
    while IFS= read -r folder; do
      [ -n "$folder" ] && record_tree "$folder"
    done < <(printf '%s\n' "${!start_menu[@]}" | LC_ALL=C sort)
    # The uninstaller's file is the machine's own program: its presence.
    echo "== {WINDIR}\\UNKV2.EXE: $([ -f "$(machine_host_path "${V[WINDIR]}\\UNKV2.EXE")" ] && echo present || echo absent)"
    while IFS= read -r key; do
      [ -n "$key" ] || continue
      echo "== $key"
      if values=$(machine_reg_values "$key"); then
        [ -n "$values" ] && machine_free <<<"$values" | sed 's/^/  /'
      else
        echo "  (no key)"
      fi
    done < <(printf '%s\n' "${!keys[@]}" | LC_ALL=C sort)
  } >"$KV_E2E_RECORD/$run.state"
}

do_run() {  # RUN_FILE
  run=$(basename "$1" .run)
  LINES=()
  load "$1"
  named=()
  V=()
  local line verb rest project="" product="" command="" arguments="" fresh=1 split=0 planted="" signed=0
  local uninstall_value=UninstallString
  local log=() only=() prepares=() checks=() script=$work/$run.script
  declare -A keys=() start_menu=()
  : >"$script"
  for line in "${LINES[@]}"; do
    verb=${line%% *}
    trim "${line#"$verb"}"
    rest=$REPLY
    case $verb in
      project) project=$rest ;;
      arguments) arguments=$rest ;;
      uninstall) product=$rest ;;
      quiet-uninstall) product=$rest uninstall_value=QuietUninstallString ;;
      command) command=$rest ;;
      machine) [ "$rest" = same ] && fresh=0 ;;
      split) split=1 ;;
      signed) signed=1 ;;
      planted) planted=$rest ;;
      destination) V[MAIN]=$rest V[MAINPATH]=${rest%\\} ;;
      let) split_fields "$rest"; V[${F[0]}]=${F[1]} ;;
      prepare) prepares+=("$rest") ;;
      user) ;;
      log) log+=("$rest") ;;
      only) only+=("$rest") ;;
      *) checks+=("$line") ;;
    esac
  done
  if [ $fresh = 1 ]; then
    machine_fresh
    machine_since=$(date +%s)
  fi
  V[SRC]=$src
  V[WINDIR]=$(machine_windows_dir)
  V[PROGRAMS]=$(machine_programs_dir)
  V[UNINSTALLER]=$(machine_uninstaller_program)
  for line in "${LINES[@]}"; do
    [ "${line%% *}" = user ] && printf '%s\n' "$(expand_quoted "${line#user }")" >>"$script"
  done
  # The scripted user reads and types the program's own text: code page
  # 1252, as the package holds it; the run files are UTF-8.
  if ! iconv -f UTF-8 -t CP1252 "$script" >"$script.ansi"; then
    fail "the script has text that code page 1252 cannot hold"
    return
  fi
  mv "$script.ansi" "$script"

  # The program of the run: a setup, or a command line as Windows starts it.
  local setup="" beside="" cwd=$machine_work/cwd
  if [ -n "$project" ] && [ $split = 1 ]; then
    setup=$(machine_setup_program)
    if ! beside=$(package_for "$project"); then
      fail "packing $project"
      return
    fi
  elif [ -n "$project" ]; then
    if ! setup=$(setup_for "$project"); then
      fail "packing $project"
      return
    fi
    if [ $signed = 1 ] && ! setup=$(signed_copy "$setup"); then
      fail "signing the setup of $project"
      return
    fi
  elif [ -n "$product" ]; then
    product=$(expand "$product")
    if ! command=$(machine_reg_value "$UNINSTALL_KEY\\$product" "$uninstall_value"); then
      fail "no $uninstall_value registered for $product"
      return
    fi
  elif [ -n "$command" ]; then
    command=$(expand "$command")
  else
    fail "no project, uninstall or command line"
    return
  fi
  local host
  for line in "${prepares[@]}"; do
    split_fields "$(expand "$line")"
    host=$(machine_host_path "${F[0]}")
    mkdir -p "$(dirname "$host")"
    printf '%s' "${F[1]}" >"$host"
    touch -d "${F[2]}" "$host"
  done

  if [ -n "$planted" ] && ! beside=$(package_for "$planted"); then
    fail "packing $planted"
    return
  fi
  [ -n "$beside" ] && cp "$beside" "$cwd/install.1"
  if [ -n "$setup" ]; then
    machine_run_setup "$setup" "$script" "$(expand "$arguments")"
  else
    machine_run_command "$command" "$script"
  fi
  local code=$?
  rm -f "$cwd/install.1"

  for line in "${checks[@]}"; do
    verb=${line%% *}
    split_fields "$(expand "${line#"$verb" }")"
    case $verb in
      reg | key | nokey) keys[${F[0]}]=1 ;;
      folder | absent) [[ ${F[0]} == "${V[PROGRAMS]}\\"* ]] && start_menu[${F[0]}]=1 ;;
    esac
    case $verb in
      exit)
        if [ "$code" = "${F[0]}" ]; then
          pass "exit code $code"
        else
          fail "exit code $code, not ${F[0]}: $(machine_run_output | tr '\n' ' ')"
        fi ;;
      says)
        if machine_run_output | grep -qxF -- "${F[0]}"; then
          pass "says: ${F[0]}"
        else
          fail "does not say: ${F[0]} (it says: $(machine_run_output | tr '\n' ' '))"
        fi ;;
      pause)
        local total
        total=$(machine_pause_total)
        if [ -z "$total" ]; then
          echo "note: $run: pauses are not measured on this machine"
        elif [ "$total" = "${F[0]}" ]; then
          pass "paused $total ms"
        else
          fail "paused $total ms, not ${F[0]}"
        fi ;;
      file) check_file "${F[0]}" "${F[1]}" "${F[2]}" ;;
      folder)
        host=$(machine_host_path "${F[0]}")
        named[$host]=1
        if [ -d "$host" ]; then pass "folder ${F[0]}"; else fail "folder ${F[0]}: missing"; fi ;;
      absent)
        host=$(machine_host_path "${F[0]}")
        if [ ! -e "$host" ]; then pass "nothing at ${F[0]}"; else fail "${F[0]} exists"; fi ;;
      reg)
        local data
        if ! data=$(machine_reg_value "${F[0]}" "${F[1]}"); then
          fail "registry ${F[1]}: missing"
        elif [ "$data" = "${F[2]}" ]; then
          pass "registry ${F[1]} = ${F[2]}"
        else
          fail "registry ${F[1]} = $data, not ${F[2]}"
        fi ;;
      listed)
        if machine_listed_programs | grep -qxF "${F[0]}"; then
          pass "listed as installed: ${F[0]}"
        else
          fail "not listed as installed: ${F[0]} (listed: $(machine_listed_programs | tr '\n' ';'))"
        fi ;;
      key)
        if machine_reg_key "${F[0]}"; then pass "registry key ${F[0]}"; else fail "no registry key ${F[0]}"; fi ;;
      nokey)
        if machine_reg_key "${F[0]}"; then fail "registry key ${F[0]} exists"; else pass "no registry key ${F[0]}"; fi ;;
      lnk) check_lnk "${F[@]}" ;;
      ini) check_ini "${F[@]}" ;;
      *) fail "unknown line: $line" ;;
    esac
  done

  if [ ${#log[@]} -gt 0 ]; then
    local file=${V[MAIN]}\\install.log expected=""
    host=$(machine_host_path "$file")
    named[$host]=1
    for line in "${log[@]}"; do expected+="$(expand "$line")"$'\r\n'; done
    # The log is the programs' 1252 text.
    printf '%s' "$expected" | iconv -f UTF-8 -t CP1252 >"$work/expected.log"
    if [ ! -f "$host" ]; then
      fail "log $file: missing"
    elif cmp -s "$host" "$work/expected.log"; then
      pass "log $file: ${#log[@]} lines"
    else
      fail "log $file differs:"
      diff <(tr -d '\r' <"$work/expected.log" | iconv -f CP1252 -t UTF-8) \
        <(tr -d '\r' <"$host" | iconv -f CP1252 -t UTF-8) | sed 's/^/    /'
      cmp -s <(tr -d '\r' <"$work/expected.log") <(tr -d '\r' <"$host") && echo "    (line ends)"
    fi
  fi
  for line in "${only[@]}"; do check_only "$(expand "$line")"; done
  [ -n "${KV_E2E_RECORD:-}" ] && record_state "$code"
}

if [ $# -eq 0 ]; then
  set -- "$here"/runs/*.run
fi
for file in "$@"; do do_run "$file"; done
echo "$failures failed"
[ $failures -eq 0 ]
