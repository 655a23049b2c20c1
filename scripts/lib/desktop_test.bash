# The desktop test (the whole show played in real time, mostly waiting) run
# in the background while other work goes on; sourced by run-tests.sh and
# ci-sanitizers.sh. The caller's EXIT trap calls stop_desktop_test.
desktop_test=script_show_desktop
desktop_pid=

# start_desktop_test BUILD_DIR LOG: starts the test with its output in LOG.
start_desktop_test() {
    set -m  # the test in a process group of its own, ended whole by stop_desktop_test
    (cd "$1" && exec ctest --output-on-failure -R "^$desktop_test\$") >"$2" 2>&1 &
    desktop_pid=$!
    set +m
}

# stop_desktop_test: ends the test if it is still running.
stop_desktop_test() {
    [ -z "$desktop_pid" ] || kill -TERM -- "-$desktop_pid" 2>/dev/null || true
    desktop_pid=
}

# wait_desktop_test LOG: waits for the test, prints its output on standard
# error and returns its status.
wait_desktop_test() {
    local status=0
    wait "$desktop_pid" || status=$?
    desktop_pid=
    cat "$1" >&2
    return "$status"
}
