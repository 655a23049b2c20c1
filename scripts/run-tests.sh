#!/usr/bin/env bash
# make test's run of the tests, after the build:
#   scripts/run-tests.sh BUILD_DIR JOBS WEB_BUILD_COMMAND...
# The whole show played on the desktop in real time (script_show_desktop),
# mostly waiting, starts first, in the background; beside it the page is
# built (WEB_BUILD_COMMAND, at a lower priority) and every other test runs.
# The browser tests, which time the page's show against the clock and stall
# in Firefox when the machine is busy, run last, when the desktop test is
# over. Fails when any test fails; the desktop test's findings are printed at
# the end.
set -euo pipefail
build=$1
jobs=$2
shift 2
# shellcheck source=scripts/lib/desktop_test.bash
source "$(dirname "$0")/lib/desktop_test.bash"
browser_test=script_web_browser

work=$(mktemp -d)
cleanup() {
    stop_desktop_test
    rm -rf "$work"
}
trap cleanup EXIT
start_desktop_test "$build" "$work/desktop.log"

nice "$@"
failed=0
(cd "$build" && MOLVAREN_WEB_TESTS=required ctest --output-on-failure -j "$jobs" \
    -E "^($desktop_test|$browser_test)\$") || failed=1
echo "== waiting for $desktop_test" >&2
wait_desktop_test "$work/desktop.log" || failed=1
(cd "$build" && MOLVAREN_WEB_TESTS=required ctest --output-on-failure -R "^$browser_test\$") || failed=1
cat "$build/show_desktop.txt" 2>/dev/null || true
exit "$failed"
