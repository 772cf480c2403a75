#!/usr/bin/env bash
# A start-up failure on a display: the fatal text goes to the error stream,
# the same text is shown in a native error dialog (recorded and closed by
# the test build's hook), the process exits with status 101, and nothing in
# the data folder is repaired or removed.
set -u
binary=$1
if [ -z "${ORVANE_STARTUP_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env ORVANE_STARTUP_DISPLAY=1 "$0" "$@"
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# run_case NAME EXPECTED_PREFIX PREPARE [ENV...]: PREPARE fills the data folder.
run_case() {
  local name=$1 prefix=$2 prepare=$3
  shift 3
  local home="$scratch/$name"
  local app_data="$home/data/com.orvane.markdown-browser"
  mkdir -p "$app_data"
  "$prepare" "$app_data"
  local before
  before=$(cd "$app_data" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
  local log="$home/dialog.log"
  local output status
  output=$(env HOME="$home" XDG_DATA_HOME="$home/data" ORVANE_TEST_FATAL_DIALOG_LOG="$log" "$@" \
    timeout 60 "$binary" 2>"$home/stderr")
  status=$?
  local fatal
  fatal=$(grep -F -- "$prefix" "$home/stderr" | head -n 1)
  local problem=""
  if [ "$status" -ne 101 ]; then
    problem="expected exit status 101, got $status"
  elif [ -z "$fatal" ]; then
    problem="no fatal line starting with '$prefix' on stderr: $(cat "$home/stderr")"
  elif [ ! -f "$log" ]; then
    problem="no dialog was shown"
  elif [ "$(sed -n 2p "$log")" != "$fatal" ]; then
    problem="the dialog showed '$(sed -n 2p "$log")' instead of '$fatal'"
  elif [ "$(sed -n 1p "$log")" != "Orvane" ]; then
    problem="the dialog's title is '$(sed -n 1p "$log")'"
  elif [ -n "$before" ] && ! (cd "$app_data" && printf '%s\n' "$before" | sha256sum --check --quiet --strict >/dev/null 2>&1); then
    problem="a file that was in the data folder was changed or removed"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name: $problem"
    failures=$((failures + 1))
  else
    echo "ok $name: $fatal"
  fi
}

plugins_is_a_file() { printf 'not a folder' > "$1/plugins"; }
database_is_not_sqlite() { head -c 4096 /dev/urandom > "$1/orvane.sqlite3"; printf 'garbage' >> "$1/orvane.sqlite3"; }
nothing() { :; }

run_case plugins-file "Failed to setup app: error encountered during setup hook: " plugins_is_a_file
run_case corrupt-database "Failed to setup app: error encountered during setup hook: " database_is_not_sqlite
run_case context-throws "the generated application context failed during its creation: thrown on request of the test" \
  nothing ORVANE_TEST_CONTEXT_THROWS=1

[ "$failures" -eq 0 ] && echo "ok" || exit 1
