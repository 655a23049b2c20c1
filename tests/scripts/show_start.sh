#!/usr/bin/env bash
# Starts the real show part way (--start) headless, on a short song of our
# own that passes every scene and reaches the show's end after 2.96 s: it
# runs ahead to the start, says where it started, plays on and ends by itself
# with status 0. A start the song never reaches, and a start that is not an
# order entry, are usage errors (status 2) that say what is wrong, with no
# window opened.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
show="$build/molvaren"
need_built "$show"
start_work
make_data_set "$work"
make_short_module "$work/data/tehas2.mod"

run_show() {
    status=0
    (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$show" "$@" >"$work/out" 2>"$work/err") ||
        status=$?
}

# Orders 0-24 last 4 ticks each; order 20 begins at tick 80 (position 2000).
for start in 20 "20:1" --start=20; do
    if [ "$start" = --start=20 ]; then run_show "$start"; else run_show --start "$start"; fi
    [ "$status" -eq 0 ] || fail "--start $start: status $status, expected 0; stderr: $(cat "$work/err")"
    grep -q "^molvaren: started at position 20[0-9]* (order 20, row [0-9]*) after [0-9]* scene updates run ahead" \
        "$work/err" || fail "--start $start: stderr was: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "--start $start: unexpected standard output: $(cat "$work/out")"
done

# Past the song's end, and not an order entry at all.
run_show --start 26
[ "$status" -eq 2 ] || fail "--start 26: status $status, expected 2"
grep -q "^molvaren: --start 26:0: the show never gets there; .* no further than position 2548 (order 25, row 48)$" \
    "$work/err" || fail "--start 26: stderr was: $(cat "$work/err")"
for bad in x 128 "3:64" "3:" ""; do
    run_show --start "$bad"
    [ "$status" -eq 2 ] || fail "--start '$bad': status $status, expected 2"
    grep -q "^molvaren: --start \"$bad\": the \(order entry\|row\) must be a whole number" "$work/err" ||
        fail "--start '$bad': stderr was: $(cat "$work/err")"
done
run_show --start
[ "$status" -eq 2 ] || fail "--start without a value: status $status, expected 2"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the show starts part way, plays on to its end, and refuses a start it never reaches"
