#!/usr/bin/env bash
# The show with a data folder of its own (--data DIR) and a song of its own
# (SONG.mod, in place of the data set's module), headless: a short song that
# reaches the show's end plays and the show ends by itself with status 0; a
# song that never reaches the show's end plays with a warning and the show
# ends with it; a song the player cannot use is refused with the loader's
# reason, status 1, and no window; a data folder that is missing is named.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
show="$build/molvaren"
need_built "$show"
start_work
# The data set holds the module that never ends the show; the short song,
# kept elsewhere, reaches the end after 2.96 s.
make_data_set "$work/set"
make_short_module "$work/short.mod"
mkdir "$work/run"

run_show() {
    status=0
    (cd "$work/run" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$show" "$@" >"$work/out" 2>"$work/err") ||
        status=$?
}

for args in "--data ../set/data ../short.mod" "--data=$work/set/data $work/short.mod"; do
    # shellcheck disable=SC2086
    run_show $args
    [ "$status" -eq 0 ] || fail "$args: status $status, expected 0 (the song ends the show); stderr: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$args: unexpected standard output: $(cat "$work/out")"
done

# A song of one empty pattern never reaches the show's end: it plays with a
# warning, and the show ends with it after 64 rows of 0.12 s, 7.68 s.
{
    sample_headers
    printf '\001\000'          # song length 1, restart entry 0
    bytes 128 0
    printf 'M.K.'
    bytes 1024 0
    bytes 32 64
} >"$work/empty.mod"
began=$(date +%s%N)
run_show --data ../set/data ../empty.mod
took_ms=$((($(date +%s%N) - began) / 1000000))
[ "$status" -eq 0 ] || fail "empty song: status $status, expected 0; stderr: $(cat "$work/err")"
grep -q "^molvaren: warning: the song never reaches position 2548 (order 25, row 48), where the show ends: it ends after 7.68 s, having gone no further than position 63 (order 0, row 63); the show ends when the song ends, or by Escape$" \
    "$work/err" || fail "empty song: stderr was: $(cat "$work/err")"
[ "$took_ms" -ge 7600 ] || fail "empty song: the show ended after $took_ms ms, before the song's 7.68 s"
echo "the show with a song of 7.68 s ended by itself after $took_ms ms"

# A song cut short: the loader's reason, naming the song, and status 1.
head -c 1500 "$work/short.mod" >"$work/cut.mod"
run_show --data ../set/data ../cut.mod
[ "$status" -eq 1 ] || fail "cut song: status $status, expected 1"
grep -q "^\.\./cut\.mod: 1500 bytes where 3164 are needed" "$work/err" || fail "cut song: stderr was: $(cat "$work/err")"
grep -q "make-data" "$work/err" && fail "cut song: the data set is fine, yet stderr says to make it: $(cat "$work/err")"
[ "$(cat "$work/out")" = "Problem loading datas" ] || fail "cut song: standard output was: $(cat "$work/out")"

# No such data folder.
run_show --data ../nowhere ../short.mod
[ "$status" -eq 1 ] || fail "missing folder: status $status, expected 1"
grep -q "^\.\./nowhere/dd\.raw: missing" "$work/err" || fail "missing folder: stderr was: $(cat "$work/err")"
grep -q 'molvaren-tool make-data \.\./nowhere' "$work/err" || fail "missing folder: stderr was: $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the show takes a data folder and a song of its own, and refuses a song it cannot play"
