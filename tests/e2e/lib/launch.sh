#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program: runs the test build and
# records its exit status, which the driver itself does not report.
"$ORVANE_TEST_BINARY" "$@"
status=$?
echo "$status" > "$ORVANE_TEST_EXIT_FILE"
exit "$status"
