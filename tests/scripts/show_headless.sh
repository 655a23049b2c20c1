#!/usr/bin/env bash
# Runs the real show headless (SDL's dummy video and audio drivers) on a small
# data set of our own, and ends it with SIGTERM and, in a second run, with
# SIGINT (Ctrl+C): both end the show cleanly with status 0. Without a usable
# video driver it says why and exits with status 1.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
show="$build/molvaren"
need_built "$show"
start_work
make_data_set "$work"

for signal in TERM INT; do
    (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$show" >"$work/out" 2>"$work/err") &
    pid=$!
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "FAIL: the show ended by itself within 2 s (status $status): $(cat "$work/err")" >&2
        failures=$((failures + 1))
        pid=
        continue
    fi
    kill -"$signal" "$pid"
    wait_for_exit "$pid" 10
    pid=
    if [ "$exit_status" != 0 ]; then
        echo "FAIL: SIG$signal: status $exit_status, expected 0; stderr: $(cat "$work/err")" >&2
        failures=$((failures + 1))
    fi
    if [ -s "$work/out" ]; then
        echo "FAIL: SIG$signal: unexpected standard output: $(cat "$work/out")" >&2
        failures=$((failures + 1))
    fi
done

# A video driver that does not exist: the media library cannot start, which
# is said with the library's own reason, and the status is 1.
status=0
(cd "$work" && SDL_VIDEODRIVER=no_such_driver SDL_AUDIODRIVER=dummy timeout 10 "$show" >"$work/out" 2>"$work/err") ||
    status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: with no usable video driver: status $status, expected 1" >&2
    failures=$((failures + 1))
fi
if ! grep -q "^molvaren: cannot start the media library: .*no_such_driver" "$work/err"; then
    echo "FAIL: with no usable video driver: stderr was: $(cat "$work/err")" >&2
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: the show runs headless, ends cleanly on SIGTERM and SIGINT, and fails clearly without video"
