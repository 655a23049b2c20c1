#!/usr/bin/env bash
# A whole show in three seconds: a small data set whose song passes through
# every scene of the score and reaches position 2548 after 148 ticks. The
# capture must end there, and the real show, run headless with SDL's dummy
# drivers, must play it through every scene and end by itself with status 0,
# no sooner than the song allows.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
show="$build/molvaren"
tool="$build/molvaren-tool"
need_built "$show" "$tool"
start_work

make_data_set "$work"
make_short_module "$work/data/tehas2.mod"

# The capture: 74 updates, the last at position 2548 and frame time 148.
if ! "$tool" capture "$work/data" "$work/capture" 2>"$work/capture.err"; then
    fail "capture: $(cat "$work/capture.err")"
else
    last=$(tail -n 1 "$work/capture/updates.tsv" | cut -f 1-3)
    [ "$last" = "$(printf '73\t2548\t148')" ] || fail "capture's last update is '$last', expected 73, 2548, 148"
    # Where each scene begins, and the show's end, from the show's own score.
    starts=$("$tool" scenes | awk -F'|' 'NR > 2 { split($3, p, " "); printf "%s%d", sep, p[1]; sep = " " }')
    ranges=$(awk -F'\t' -v list="$starts" 'BEGIN { n = split(list, starts, " ") }
        NR > 1 {
            r = 0
            for (i = 1; i <= n; i++) if ($2 >= starts[i]) r = starts[i]
            if (NR == 2 || r != last) { printf "%s%d", sep, r; sep = " "; last = r }
        }' "$work/capture/updates.tsv")
    [ "$ranges" = "$starts" ] || fail "capture's scenes in order: $ranges, the score's: $starts"
fi

# The real show, headless, to its end.
start=$(date +%s%N)
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$show" >"$work/out" 2>"$work/err") &
pid=$!
wait_for_exit "$pid" 30
pid=
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$exit_status" = timeout ]; then
    fail "the show did not end by itself within 30 s; stderr: $(cat "$work/err")"
elif [ "$exit_status" != 0 ]; then
    fail "the show ended with status $exit_status; stderr: $(cat "$work/err")"
elif [ "$elapsed_ms" -lt 2900 ]; then
    fail "the show ended after $elapsed_ms ms, before its song reached the end (2.96 s)"
fi
[ -s "$work/out" ] && fail "unexpected standard output: $(cat "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "ok: capture and the real show both play the short show through every scene to its end"
