#!/usr/bin/env bash
# Started by WebKitWebDriver in place of the program: runs the test build and
# records its exit status, which the driver itself does not report, and the
# address of its inspector server, where a later driver can attach to it.
printf '%s\n' "${WEBKIT_INSPECTOR_SERVER:-}" > "$ORVANE_TEST_INSPECTOR_FILE"
"$ORVANE_TEST_BINARY" "$@"
status=$?
echo "$status" > "$ORVANE_TEST_EXIT_FILE"
exit "$status"
