#!/usr/bin/env bash
# With no display the shell cannot be built: the process prints the fatal
# text and exits with status 101.
set -u
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
output=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" "$binary" 2>&1)
status=$?
if [ "$status" -ne 101 ]; then
  echo "expected exit status 101, got $status; output: $output"
  exit 1
fi
case "$output" in
  "failed to run Orvane Markdown Browser: "*) ;;
  *) echo "unexpected fatal text: $output"; exit 1 ;;
esac
if [ -e "$home/data" ]; then
  echo "start-up wrote to the data folder before the window existed"
  exit 1
fi
echo ok
