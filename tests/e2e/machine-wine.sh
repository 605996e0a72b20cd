# The Windows machine of the win32 build, for setup_e2e.sh (sourced): a
# fresh 32-bit Wine prefix for every new machine, the win32 programs played
# by kvdrive from outside, the package built by the native kvpack. The
# functions are those of machine-native.sh, which says what each one does.
#
# Every Wine start costs seconds on an emulated CPU, so a run is one start:
# a batch file that runs the program through kvdrive and then writes down
# the registry keys the checks read (reg query), which the checks then parse.
# New machines are copies of one prefix made once in the build dir
# (e2e-prefix beside BIN_DIR): files linked, the registry and the .ini files
# copied, since Wine rewrites those.
#   KV_NATIVE_BIN   the native build's bin folder (kvpack, kvwin); default
#                   build/native beside the win32 build

# Registry keys written down after every run: each with all its subkeys.
machine_dumped_keys=(
  'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
  'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
)

machine_init() {
  machine_bin=$(cd "$1" && pwd)
  machine_work=$2
  machine_native=$(cd "${KV_NATIVE_BIN:-$machine_bin/../../native/bin}" && pwd) || return 1
  machine_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  machine_template=$(dirname "$machine_bin")/e2e-prefix
  machine_count=0
  mkdir -p "$machine_work/cwd"
  # kvwin reads shell links by their host paths; it gets a machine of its
  # own that nothing else uses.
  export KV_PREFIX=$machine_work/kvwin-machine
  export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  # Wine takes its ANSI code page from the locale (1252 for this one, as
  # for C and en_US) and the host's file names from its character set:
  # under C or POSIX a name with an accent cannot be made at all.
  export LC_ALL=C.UTF-8
  # One X server for every run, unless there is a display.
  if [ -z "${DISPLAY:-}" ]; then
    local fd_file=$machine_work/display
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    machine_xvfb=$!
    local i
    for i in $(seq 100); do
      [ -s "$fd_file" ] && break
      sleep 0.1
    done
    if [ ! -s "$fd_file" ]; then
      echo "machine-wine: Xvfb did not start" >&2
      return 1
    fi
    export DISPLAY=:$(head -1 "$fd_file")
  fi
  # Made once, and brought up to what wine-run makes of a prefix.
  KV_WINEPREFIX=$machine_template "$machine_src/scripts/wine-run" --prepare || return 1
  KV_WINEPREFIX=$machine_template "$machine_src/scripts/wine-run" --stop
  machine_fresh
}

machine_stop_server() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1
  [ -n "${WINEPREFIX:-}" ] && wineserver -w >/dev/null 2>&1
  return 0
}

machine_done() {
  machine_stop_server
  [ -n "${machine_xvfb:-}" ] && kill "$machine_xvfb" 2>/dev/null
  return 0
}

machine_fresh() {
  machine_stop_server
  machine_count=$((machine_count + 1))
  export WINEPREFIX=$machine_work/machine-$machine_count
  mkdir -p "$WINEPREFIX"
  # Linked, not copied: 600 MB of system files that no run changes.
  cp -al "$machine_template/." "$WINEPREFIX/" 2>/dev/null || cp -a "$machine_template/." "$WINEPREFIX/"
  local f
  for f in "$WINEPREFIX"/*.reg "$WINEPREFIX"/.update-timestamp "$WINEPREFIX"/drive_c/windows/*.ini; do
    [ -f "$f" ] && cp --remove-destination "$machine_template/${f#"$WINEPREFIX"/}" "$f"
  done
  # The server outlives each program, and ends on its own half a minute
  # after the last one.
  wineserver -p30 >/dev/null 2>&1
  # The registry as the runs find it, before the first run.
  machine_batch "" ""
}

machine_setup_program() { echo "$machine_bin/stub.exe"; }

machine_uninstaller_program() { echo "$machine_bin/unkv2.exe"; }

machine_kvpack() { "$machine_native/kvpack" "$@"; }

# The Windows path of a host file: through drive Z:.
machine_z() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

machine_windows_name() { machine_z "$1"; }

# A batch file argument in double quotes as a program's C runtime reads it
# back: backslashes before a double quote doubled, the double quote escaped.
machine_quote() {
  local s=$1 out="" backslashes=""
  while [ -n "$s" ]; do
    local c=${s:0:1}
    s=${s:1}
    case $c in
      \\) backslashes+='\' ;;
      \") out+="$backslashes$backslashes\\\"" ; backslashes="" ;;
      *) out+="$backslashes$c"; backslashes="" ;;
    esac
  done
  printf '"%s"' "$out$backslashes$backslashes"
}

# One Wine start: the program (kvdrive ARGS, none when empty) with the
# script, its exit code, then the registry keys. The batch's own output is
# dropped; the program's error stream is run.err. cmd reads the batch file
# and reg writes its listing in the OEM code page (437 here), not in UTF-8.
machine_batch() {
  local drive=$1 args=$2
  if [ -n "$drive" ]; then
    machine_batch_line "$(machine_quote "$(machine_z "$machine_bin/kvdrive.exe")") $(machine_quote "$(machine_z "$drive")") $args"
  else
    machine_batch_line ""
  fi
}

# One Wine start of a batch file that runs the command line LINE as it
# stands (none when empty), its error stream to run.err, then writes down
# its exit code and the registry keys.
machine_batch_line() {
  local line=$1 w=$machine_work key
  {
    echo '@echo off'
    echo "cd /d $(machine_quote "$(machine_z "$w/cwd")")"
    if [ -n "$line" ]; then
      echo "$line 2>$(machine_quote "$(machine_z "$w/run.err")")"
      echo ">$(machine_quote "$(machine_z "$w/code.txt")") echo %errorlevel%"
    fi
    echo "type nul >$(machine_quote "$(machine_z "$w/reg.txt")")"
    # reg query leaves out a key without values, unless it lists it as a
    # subkey: the key itself and its subkeys first, then all values below.
    for key in "${machine_dumped_keys[@]}"; do
      echo "reg query \"$key\" >>$(machine_quote "$(machine_z "$w/reg.txt")") 2>nul && echo $key>>$(machine_quote "$(machine_z "$w/reg.txt")")"
      echo "reg query \"$key\" /s >>$(machine_quote "$(machine_z "$w/reg.txt")") 2>nul"
    done
  } | iconv -f UTF-8 -t CP437 >"$w/run.bat" || return 125
  rm -f "$w/code.txt"
  [ -n "$line" ] && : >"$w/run.err"
  wine cmd /c "$(machine_z "$w/run.bat")" >/dev/null 2>&1 </dev/null
  machine_parse_registry < <(iconv -f CP437 -t UTF-8 "$w/reg.txt")
  [ -n "$line" ] || return 0
  local code
  code=$(tr -d '\r' <"$w/code.txt" 2>/dev/null)
  return "${code:-125}"
}

# reg query's listing into M_REG: "KEY" for each key, "KEY" ^A "NAME" for
# each value, holding NAME=DATA (keys and names in upper case: the registry
# ignores their case).
declare -A M_REG
machine_parse_registry() {
  M_REG=()
  local line key="" name type data re='^    (.*)    (REG_[A-Z_]+)    ?(.*)$'
  while IFS= read -r line; do
    line=${line%$'\r'}
    if [[ $line == HKEY_* ]]; then
      key=${line^^}
      M_REG[$key]=1
    elif [[ -n $key && $line =~ $re ]]; then
      name=${BASH_REMATCH[1]} type=${BASH_REMATCH[2]} data=${BASH_REMATCH[3]}
      [ "$name" = "(Default)" ] && name=""
      [ "$type" = REG_DWORD ] && data=$((data))
      M_REG[$key$'\x01'${name^^}]=$name=$data
    fi
  done
}

machine_long_key() {  # KEY: its name as reg query writes it, in upper case
  local k=${1^^}
  case $k in
    HKLM\\*) k=HKEY_LOCAL_MACHINE${k#HKLM} ;;
    HKCU\\*) k=HKEY_CURRENT_USER${k#HKCU} ;;
  esac
  printf '%s' "$k"
}

machine_dumped() {  # KEY: succeeds when KEY lies in a key written down
  local k d
  k=$(machine_long_key "$1")
  for d in "${machine_dumped_keys[@]}"; do
    d=${d^^}
    [[ $k == "$d" || $k == "$d"\\* ]] && return 0
  done
  echo "machine-wine: the registry key $1 is not written down after a run" >&2
  return 1
}

machine_run_setup() {
  if [ -n "${3:-}" ]; then
    # The command line as it stands, arguments and all.
    machine_batch "$2" "--line $(machine_quote "\"$(machine_z "$1")\" $3")"
  else
    machine_batch "$2" "-- $(machine_quote "$(machine_z "$1")")"
  fi
}

machine_run_command() {
  machine_batch "$2" "--line $(machine_quote "$1")"
}

machine_run_output() { tr -d '\r' <"$machine_work/run.err"; }

# No pause is free under Wine: the total is not measured.
machine_pause_total() { echo ""; }

# Windows paths name files without regard to case, and a doubled backslash
# is one.
machine_host_path() {
  local p=$1 host part entry name
  case $p in
    [cC]:\\*) host=$WINEPREFIX/drive_c; p=${p:3} ;;
    [zZ]:\\*) host=""; p=${p:3} ;;
    *) echo "machine-wine: no drive in $1" >&2; return 1 ;;
  esac
  local parts
  IFS='\' read -ra parts <<<"$p"
  for part in "${parts[@]}"; do
    [ -z "$part" ] && continue
    if [ ! -e "$host/$part" ]; then
      for entry in "$host"/*; do
        name=${entry##*/}
        if [ "${name,,}" = "${part,,}" ]; then
          part=$name
          break
        fi
      done
    fi
    host=$host/$part
  done
  printf '%s\n' "${host:-/}"
}

machine_reg_value() {
  machine_dumped "$1" || return 1
  local k
  k=$(machine_long_key "$1")$'\x01'${2^^}
  [ -n "${M_REG[$k]:-}" ] || return 1
  printf '%s\n' "${M_REG[$k]#*=}"
}

machine_reg_values() {
  machine_dumped "$1" || return 1
  local k i
  k=$(machine_long_key "$1")
  [ -n "${M_REG[$k]:-}" ] || return 1
  for i in "${!M_REG[@]}"; do
    if [[ $i == "$k"$'\x01'* ]]; then printf '%s\n' "${M_REG[$i]}"; fi
  done | LC_ALL=C sort
}

machine_reg_key() {
  machine_dumped "$1" || return 1
  [ -n "${M_REG[$(machine_long_key "$1")]:-}" ]
}

machine_lnk() {
  local host
  host=$(machine_host_path "$1") || return 1
  "$machine_native/kvwin" lnk "$host"
}

machine_windows_dir() { echo 'C:\windows'; }

machine_programs_dir() {
  machine_reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' Programs
}

# The programs the system lists as installed (Add/Remove Programs):
# wine uninstaller --list writes "KEY|||DISPLAYNAME" for each.
machine_listed_programs() {
  wine uninstaller --list 2>/dev/null </dev/null | tr -d '\r' | sed 's/^[^|]*|||//'
}
