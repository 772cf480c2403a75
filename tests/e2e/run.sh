#!/usr/bin/env bash
# Runs the end-to-end suite against build/orvane-test in a virtual display.
# Each test file launches the real application through WebKitWebDriver.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/orvane-test ]; then
  echo "build/orvane-test is missing: run make build first" >&2
  exit 1
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(ls tests/e2e/*.test.mjs)
fi
exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- \
  node --test --test-concurrency=1 --test-reporter=spec "${files[@]}" 2> >(grep -v -E 'dbus-daemon|SpiRegistry|RemoteInspector|^$' >&2)
