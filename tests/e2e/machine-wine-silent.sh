# The Windows machine of the win32 build with no display at all, for
# setup_e2e.sh (sourced): the machine of machine-wine.sh (a fresh 32-bit
# Wine prefix for every new machine), but DISPLAY unset and no X server, and
# the programs started by cmd as a deployment tool starts them: the
# command line as it stands, no scripted user. Only runs without user
# lines belong here.
# shellcheck source=tests/e2e/machine-wine.sh
source "$(dirname "${BASH_SOURCE[0]}")/machine-wine.sh"

machine_init() {
  unset DISPLAY WAYLAND_DISPLAY
  machine_bin=$(cd "$1" && pwd)
  machine_work=$2
  machine_native=$(cd "${KV_NATIVE_BIN:-$machine_bin/../../native/bin}" && pwd) || return 1
  machine_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  # A template of its own, made with no display either, and never touched
  # by the runs with a display that may run beside these.
  machine_template=$(dirname "$machine_bin")/e2e-prefix-silent
  machine_count=0
  mkdir -p "$machine_work/cwd"
  export KV_PREFIX=$machine_work/kvwin-machine
  export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  # Made once, as machine-wine.sh makes its own.
  KV_WINEPREFIX=$machine_template "$machine_src/scripts/wine-run" --prepare || return 1
  KV_WINEPREFIX=$machine_template "$machine_src/scripts/wine-run" --stop
  machine_fresh
}

# The setup as deployment tools get it: signed with Authenticode after
# kvpack made it, with a certificate made here (setup_e2e.sh calls this for
# every setup it builds). The signature is checked before the setup runs.
machine_sign_setup() {
  local setup=$1 w=$machine_work
  if [ ! -f "$w/cert.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$w/key.pem" -out "$w/cert.pem" -days 2 \
      -subj "/CN=Kelvane Test Signing" >/dev/null 2>&1 || return 1
  fi
  rm -f "$setup.signed"
  osslsigncode sign -certs "$w/cert.pem" -key "$w/key.pem" -n "Zorva" -in "$setup" -out "$setup.signed" \
    >/dev/null 2>&1 &&
    osslsigncode verify -CAfile "$w/cert.pem" "$setup.signed" >/dev/null 2>&1 &&
    mv "$setup.signed" "$setup"
}

# A scripted user would need a window to play against.
machine_no_script() {
  if [ -s "$1" ]; then
    echo "machine-wine-silent: a run with a scripted user needs a display" >"$machine_work/run.err"
    return 1
  fi
}

machine_run_setup() {
  machine_no_script "$2" || return 125
  machine_batch_line "$(machine_quote "$(machine_z "$1")") ${3:-}"
}

# The command line as Windows starts a registered command: through cmd.
machine_run_command() {
  machine_no_script "$2" || return 125
  machine_batch_line "$1"
}
