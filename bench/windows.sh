# The Windows rows of the benchmark, sourced by run-bench: each payload as
# an NSIS setup (Debian's makensis; SetCompressor zlib, and /SOLID lzma for
# size) and as our stub.exe setup signed with a throwaway certificate, built,
# then installed silently and uninstalled silently under Wine, every
# install in a fresh 32-bit prefix:
#   NSIS:  setup.exe /S /D=C:\bench\nsis-zlib
#          its QuietUninstallString: "...\uninst.exe" /S _?=C:\bench\nsis-zlib
#   ours:  setup.exe /S /D=C:\bench\ours
#          its QuietUninstallString: unkv2.exe /S LOG
# Both uninstall commands are read from the Uninstall key the setup wrote
# and run through `wine cmd /c` of a batch file, so both pay the same
# cmd.exe start. Where our setup's silent install or uninstall fails (a
# setup without a silent mode ignores /S and installs nothing), its rows
# say why instead of holding a figure; a failing NSIS peer stops the run.
# Uses run-bench's top, bin, win32, work, out, rounds and its measure,
# record and median. KV_BENCH_WINDOWS=0 leaves these rows out;
# KV_BENCH_WINE_TIMEOUT (1800) bounds every Wine run in seconds.

windows_enabled() { [ "${KV_BENCH_WINDOWS:-1}" != 0 ]; }

windows_check_tools() {
  windows_enabled || return 0
  local tool
  for tool in makensis osslsigncode openssl wine wineserver i686-w64-mingw32-strip timeout; do
    command -v "$tool" >/dev/null || { echo "run-bench: $tool is missing (scripts/install-deps)" >&2; exit 1; }
  done
  for tool in stub unkv2; do
    [ -f "$win32/$tool.exe" ] || { echo "run-bench: $win32/$tool.exe is not built" >&2; exit 1; }
  done
}

# Every Wine run: the 32-bit prefix of the round, no debug chatter, no
# Mono or Gecko prompt, a crash ends the program, and no display at all:
# a silent setup shows no window and needs none.
# windows_run is that command line, for /usr/bin/time.
windows_use_prefix() {
  windows_prefix=$1
  windows_run=(timeout --kill-after=10 "${KV_BENCH_WINE_TIMEOUT:-1800}" env -u DISPLAY WINEPREFIX="$windows_prefix"
    WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" LC_ALL=C.UTF-8 wine)
}
windows_wine() { "${windows_run[@]}" "$@"; }

# How this host runs the 32-bit Linux programs of 32-bit Wine: an enabled
# binfmt_misc entry for i386 ELF programs comes before the kernel's own
# loader, so it decides.
windows_describe_wine() {
  local misc=/proc/sys/fs/binfmt_misc entry how=
  if [ -f "$misc/status" ]; then
    for entry in "$misc"/*; do
      case ${entry##*/} in register | status) continue ;; esac
      grep -qx enabled "$entry" 2>/dev/null || continue
      # e_ident 32-bit (01) and e_machine i386 (03 00): magic hex chars 9-10 and 37-40
      awk '/^magic / { m = $2 } END { exit !(substr(m, 9, 2) == "01" && substr(m, 37, 4) == "0300") }' "$entry" ||
        continue
      how="through $(sed -n 's/^interpreter //p' "$entry") (binfmt_misc entry ${entry##*/}: user-mode emulation of every 32-bit instruction)"
      break
    done
  fi
  if [ -z "$how" ]; then
    if /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
      how="natively: the kernel runs i386 programs itself (no enabled binfmt_misc entry for them$([ -f "$misc/status" ] || echo '; binfmt_misc is not mounted'))"
    else
      how="not at all: this host cannot run 32-bit programs"
    fi
  fi
  echo "$(wine --version 2>/dev/null) on Linux $(uname -r) $(uname -m), 32-bit programs run $how"
}

windows_init() {
  windows_enabled || return 0
  windows_dir=$work/windows
  windows_notes=$out/windows.txt
  mkdir -p "$windows_dir/bin"
  # The programs as a packager ships them: stripped, the uninstaller beside
  # the setup program, where kvpack takes it from.
  i686-w64-mingw32-strip -o "$windows_dir/bin/stub.exe" "$win32/stub.exe"
  i686-w64-mingw32-strip -o "$windows_dir/bin/unkv2.exe" "$win32/unkv2.exe"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$windows_dir/key.pem" -out "$windows_dir/cert.pem" \
    -days 2 -subj "/CN=Kelvane bench" >/dev/null 2>&1
  "$top/scripts/enable-i386" || exit 1
  windows_describe_wine >"$windows_notes"
  echo "== Windows rows: $(cat "$windows_notes")"
  # One prefix made once; every install gets a copy of it.
  windows_template=$windows_dir/template
  echo "== Windows rows: making a 32-bit Wine prefix"
  (unset DISPLAY; KV_WINEPREFIX=$windows_template "$top/scripts/wine-run" --prepare &&
    KV_WINEPREFIX=$windows_template "$top/scripts/wine-run" --stop) || exit 1
  WINEPREFIX=$windows_template wineserver -w
}

# A fresh prefix with its server running and its services started (an
# untimed cmd run), so that the timed run is the setup's, not Wine's boot.
windows_fresh() {
  windows_count=$((${windows_count:-0} + 1))
  windows_use_prefix "$windows_dir/prefix-$windows_count"
  mkdir -p "$windows_prefix"
  cp -al "$windows_template/." "$windows_prefix/" 2>/dev/null || cp -a "$windows_template/." "$windows_prefix/"
  # Wine rewrites these: copies, not links.
  local f
  for f in "$windows_prefix"/*.reg "$windows_prefix"/.update-timestamp "$windows_prefix"/drive_c/windows/*.ini; do
    [ -f "$f" ] && cp --remove-destination "$windows_template/${f#"$windows_prefix"/}" "$f"
  done
  WINEPREFIX=$windows_prefix wineserver -p >/dev/null 2>&1
  windows_wine cmd /c rem >/dev/null 2>&1
}

windows_drop() {
  WINEPREFIX=$windows_prefix wineserver -k >/dev/null 2>&1
  WINEPREFIX=$windows_prefix wineserver -w >/dev/null 2>&1
  rm -rf "$windows_prefix"
}

# The NSIS script of a payload: its files, an uninstaller that deletes each
# of them and then each folder, deepest first, and the Uninstall key.
#   windows_nsis_script PAYLOAD DIR COMPRESSOR OUTFILE
windows_nsis_script() {
  local p=$1 dir=$2 compressor=$3 outfile=$4
  local key="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bench $p NSIS"
  cat <<NSI
; The benchmark's NSIS setup of the $p payload (bench/windows.sh).
Name "Bench $p"
OutFile "$outfile"
SetCompressor $compressor
RequestExecutionLevel admin
InstallDir "\$PROGRAMFILES\\Bench $p"
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Bench $p"
  SetOutPath "\$INSTDIR"
  File /r "$dir/payload/*"
  WriteUninstaller "\$INSTDIR\\uninst.exe"
  WriteRegStr HKLM "$key" "DisplayName" "Bench $p"
  WriteRegStr HKLM "$key" "UninstallString" '"\$INSTDIR\\uninst.exe"'
  WriteRegStr HKLM "$key" "QuietUninstallString" '"\$INSTDIR\\uninst.exe" /S _?=\$INSTDIR'
SectionEnd

Section "Uninstall"
NSI
  (cd "$dir/payload" && find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|')
  (cd "$dir/payload" && find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|')
  cat <<NSI
  Delete "\$INSTDIR\\uninst.exe"
  RMDir "\$INSTDIR"
  DeleteRegKey HKLM "$key"
SectionEnd
NSI
}

# The Uninstall key's QuietUninstallString, as the setup wrote it; empty
# when there is none.
windows_quiet_uninstall() {
  windows_wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" \
    /v QuietUninstallString 2>/dev/null | tr -d '\r' | sed -n 's/^ *QuietUninstallString *REG_SZ *//p'
}

# One round of one setup in a fresh prefix: install, check (first round),
# uninstall, check. Records PAYLOAD win-NAME-install and win-NAME-uninstall.
# Returns 0, or 1 with the reason in windows_failure.
#   windows_round PAYLOAD NAME SETUP KEY ROUND
windows_round() {
  local p=$1 name=$2 setup=$3 key=$4 round=$5
  local target="C:\\bench\\$name" status result quiet left
  windows_fresh
  local host=$windows_prefix/drive_c/bench/$name
  status=0
  result=$(measure_status "${windows_run[@]}" "$setup" /S "/D=$target") || status=$?
  if [ "$status" -ne 0 ] || [ ! -d "$host" ]; then
    windows_failure="$(basename "$setup") /S /D=$target exited $status$([ -d "$host" ] || echo ' and installed nothing')"
    # Exit 0 with nothing where /D= pointed: the switches were not read.
    [ "$status" -eq 0 ] && windows_failure="the setup has no silent mode ($windows_failure)"
    windows_failure="not measured: $windows_failure$(windows_said)"
    windows_drop
    return 1
  fi
  if [ "$round" -eq 1 ] &&
    ! diff -rq --exclude=install.log --exclude=zorva.ini --exclude=uninst.exe "$dir/payload" "$host" >/dev/null; then
    windows_failure="not measured: what $(basename "$setup") /S installed differs from the payload"
    windows_drop
    return 1
  fi
  record "$p" "win-$name-install" $result
  quiet=$(windows_quiet_uninstall "$key")
  if [ -z "$quiet" ]; then
    windows_failure="uninstall not measured: the setup wrote no QuietUninstallString under Uninstall\\$key"
    windows_drop
    return 1
  fi
  printf '@echo off\r\n%s\r\nexit /b %%errorlevel%%\r\n' "$quiet" >"$windows_prefix/drive_c/bench/uninstall.bat"
  status=0
  result=$(measure_status "${windows_run[@]}" cmd /c 'C:\bench\uninstall.bat') || status=$?
  # What may stay: the carried-over settings (ours), and the NSIS
  # uninstaller that _?= ran in place and that cannot delete itself.
  left=$(find "$host" -type f ! -name zorva.ini ! -name uninst.exe 2>/dev/null | wc -l)
  if [ "$status" -ne 0 ] || [ "$left" -ne 0 ]; then
    windows_failure="uninstall not measured: its QuietUninstallString ($quiet) exited $status and left $left files$(windows_said)"
    windows_drop
    return 1
  fi
  record "$p" "win-$name-uninstall" $result
  windows_drop
  return 0
}

# What the last timed program said on its error stream (the first line),
# after a colon; nothing when it said nothing.
windows_said() {
  local said
  said=$(sed '/^\tCommand being timed:/,$d' "$work/time.err" | tr -d '\r' | grep -v '^ *$' | head -1)
  [ -n "$said" ] && echo ": it said \"$said\""
}

# measure, but a failure is the caller's to report: prints the figures and
# returns the command's exit status.
measure_status() {
  local err=$work/time.err status
  /usr/bin/time -v "$@" 2>"$err" >/dev/null
  status=$(sed -n 's/^\tExit status: //p' "$err")
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 }
              /Percent of CPU this job got/ { cpu = $2 + 0 }
              /User time \(seconds\)|System time \(seconds\)/ { used += $2 }
              END { printf "%.3f %d %d %.2f\n", s, kb, cpu, used }' "$err"
  return "${status:-1}"
}

#   windows_payload PAYLOAD DIR   (the payload and its project.toml in DIR)
windows_payload() {
  windows_enabled || return 0
  local p=$1 dir=$2 r
  local w=$dir/windows
  mkdir -p "$w"
  windows_nsis_script "$p" "$dir" zlib "$w/nsis-zlib.exe" >"$w/zlib.nsi"
  windows_nsis_script "$p" "$dir" "/SOLID lzma" "$w/nsis-lzma.exe" >"$w/lzma.nsi"
  echo "== $p: Windows setups, building, $rounds rounds (NSIS /SOLID lzma once)"
  for ((r = 1; r <= rounds; r++)); do
    rm -f "$w"/nsis-zlib.exe "$w"/ours*.exe
    run "$p" win-makensis-zlib makensis -V1 "$w/zlib.nsi"
    # The solid lzma setup is there for its size and its install: built
    # once (on the 200 MB payload one build takes minutes).
    [ "$r" -eq 1 ] && run "$p" win-makensis-lzma makensis -V1 "$w/lzma.nsi"
    run "$p" win-kvpack "$bin/kvpack" build "$dir/project.toml" --setup "$windows_dir/bin/stub.exe" \
      -o "$w/ours-unsigned.exe" --jobs 2
    run "$p" win-sign osslsigncode sign -certs "$windows_dir/cert.pem" -key "$windows_dir/key.pem" \
      -n "Bench $p" -in "$w/ours-unsigned.exe" -out "$w/ours.exe"
    echo "   round $r: makensis zlib $(median "$p" win-makensis-zlib) s, /SOLID lzma $(median "$p" win-makensis-lzma) s," \
      "kvpack $(median "$p" win-kvpack) s, osslsigncode $(median "$p" win-sign) s (medians so far)"
  done
  record "$p" win-sizes "$(stat -c %s "$w/nsis-zlib.exe")" "$(stat -c %s "$w/nsis-lzma.exe")" \
    "$(stat -c %s "$w/ours.exe")" "$(stat -c %s "$w/ours-unsigned.exe")"

  echo "== $p: Windows setups, installing and removing silently under Wine, $rounds rounds"
  local ours=1
  for ((r = 1; r <= rounds; r++)); do
    windows_round "$p" nsis-zlib "$w/nsis-zlib.exe" "Bench $p NSIS" "$r" ||
      { echo "run-bench: NSIS zlib setup of $p: $windows_failure" >&2; exit 1; }
    windows_round "$p" nsis-lzma "$w/nsis-lzma.exe" "Bench $p NSIS" "$r" ||
      { echo "run-bench: NSIS lzma setup of $p: $windows_failure" >&2; exit 1; }
    if [ "$ours" = 1 ] && ! windows_round "$p" ours "$w/ours.exe" "Bench $p" "$r"; then
      # Not a figure: the reason, in the table.
      ours=0
      echo "note $p $windows_failure" >>"$windows_notes"
      echo "   our setup of $p: $windows_failure" >&2
    fi
    echo "   round $r: install NSIS zlib $(median "$p" win-nsis-zlib-install) s, lzma $(median "$p" win-nsis-lzma-install) s," \
      "ours $(median "$p" win-ours-install) s; uninstall $(median "$p" win-nsis-zlib-uninstall) s," \
      "$(median "$p" win-nsis-lzma-uninstall) s, $(median "$p" win-ours-uninstall) s (medians so far)"
  done
  rm -rf "$w"
}

windows_done() {
  windows_enabled || return 0
  rm -rf "$windows_dir"
}
