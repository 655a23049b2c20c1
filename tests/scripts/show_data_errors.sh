#!/usr/bin/env bash
# The show refuses to start without its data: with no data directory, and
# with each of the eleven files one byte shorter than its readers need in an
# otherwise complete set.
# Each time: exactly "Problem loading datas" on standard output, one line per
# failed file on standard error naming it, then one line saying how to make
# the data set, no window, status 1.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
show="$build/molvaren"
need_built "$show"
start_work

# run_refused DIR CASE FILE...: runs the show in DIR and checks the refusal
# names exactly the FILEs.
run_refused() {
    local dir=$1 case=$2
    shift 2
    local status=0
    # No display and no sound: a show that went on would fail differently.
    (cd "$dir" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 10 "$show" >"$work/out" 2>"$work/err") ||
        status=$?
    [ "$status" -eq 1 ] || fail "$case: status $status, expected 1"
    [ "$(cat "$work/out")" = "Problem loading datas" ] || fail "$case: stdout was: $(cat "$work/out")"
    [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$case: stdout is not one line"
    local lines
    lines=$(wc -l <"$work/err")
    [ "$lines" -eq $(($# + 1)) ] || fail "$case: $lines lines on stderr, expected $(($# + 1)): $(cat "$work/err")"
    local name
    for name in "$@"; do
        head -n $# "$work/err" | grep -q "data/$name: " ||
            fail "$case: no line names data/$name: $(cat "$work/err")"
    done
    [ "$(tail -n 1 "$work/err")" = "$make_data_hint" ] ||
        fail "$case: the last line on stderr does not say how to make the data set: $(tail -n 1 "$work/err")"
}
make_data_hint='molvaren: make the data set with "molvaren-tool make-data data" (the tool is built beside the show;'\
' it writes all eleven files)'

mkdir "$work/empty"
run_refused "$work/empty" "no data directory" "${data_files[@]}"
grep -q "data/paa.raw: missing" "$work/err" || fail "no data directory: the reason is not 'missing'"

make_data_set "$work/set"
cp -r "$work/set/data" "$work/full"
for name in "${data_files[@]}"; do
    # The animations are read up to 320 bytes before their end: the last
    # frame's rows 192-199 are never shown.
    needed=$(stat -c %s "$work/full/$name")
    case $name in
        dd.raw | onnettomuus.raw | na_eka.raw | na_toka.raw | paa.raw | siunaus.raw | ukko.raw)
            needed=$((needed - 320)) ;;
    esac
    truncate -s $((needed - 1)) "$work/set/data/$name"
    run_refused "$work/set" "$name one byte short" "$name"
    grep -q "$((needed - 1)) bytes where $needed are needed" "$work/err" ||
        fail "$name one byte short: the line does not give the sizes: $(cat "$work/err")"
    cp "$work/full/$name" "$work/set/data/$name"
done

# Two files missing: two lines, the others still checked.
rm "$work/set/data/paa.raw" "$work/set/data/ukko.raw"
run_refused "$work/set" "two files missing" paa.raw ukko.raw

[ "$failures" -eq 0 ] || exit 1
echo "ok: the show refuses missing and short data files"
