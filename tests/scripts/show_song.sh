#!/usr/bin/env bash
# The show with a data folder of its own (--data DIR) and a song of its own
# (SONG.mod, in place of the data set's module), headless: a short song that
# reaches the show's end plays and the show ends by itself with status 0; a
# song the player cannot use is refused with the loader's reason, status 1,
# and no window; a data folder that is missing is named.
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
