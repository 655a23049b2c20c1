#!/usr/bin/env bash
# Where the show finds its data set without --data: data/ under the working
# directory first, else share/molvaren/data beside the program's own folder
# (an install under any prefix, or a copy unpacked anywhere, started from any
# folder, through a symbolic link too); --data overrides both. --help names
# the folder it would read.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
need_built "$build/molvaren"
start_work

# An install under a prefix of its own, and a folder with nothing in it.
prefix="$work/some prefix"
mkdir -p "$prefix/bin" "$work/empty" "$work/links" "$work/lone/bin"
cp "$build/molvaren" "$prefix/bin/molvaren"
make_data_set "$prefix/share/molvaren"
ln -s "$prefix/bin/molvaren" "$work/links/molvaren"
cp "$build/molvaren" "$work/lone/bin/molvaren"
installed="$prefix/share/molvaren/data"

# help_folder PROGRAM: the folder --help says it reads, run from the current folder.
help_folder() {
    "$1" --help | sed -n 's/^Data folder here and now: //p'
}

# Which folder --help names, from where, for which program.
while IFS='|' read -r where program expected; do
    got=$(cd "$where" && help_folder "$program")
    [ "$got" = "$expected" ] || fail "--help from $where for $program names '$got', expected '$expected'"
done <<CASES
$work/empty|$prefix/bin/molvaren|$installed
$work/empty|$work/links/molvaren|$installed
$work/empty|$work/lone/bin/molvaren|data
$work|$prefix/bin/molvaren|$installed
CASES

# A data/ folder in the working directory comes first, even beside an
# installed data set: an empty one is where the show looks, and fails.
mkdir "$work/with-data" "$work/with-data/data"
got=$(cd "$work/with-data" && help_folder "$prefix/bin/molvaren")
[ "$got" = data ] || fail "--help with a data/ folder names '$got', expected 'data'"
status=0
(cd "$work/with-data" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 10 "$prefix/bin/molvaren" \
    >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "with an empty data/: status $status, expected 1"
grep -q "^data/tehas2.mod: missing" "$work/err" || fail "with an empty data/: stderr was: $(cat "$work/err")"

# No data anywhere: the loader names data/ under the working directory.
status=0
(cd "$work/empty" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 10 "$work/lone/bin/molvaren" \
    >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "with no data set anywhere: status $status, expected 1"
grep -q "^data/tehas2.mod: missing" "$work/err" || fail "with no data set anywhere: stderr was: $(cat "$work/err")"

# --data wins over the installed data set.
status=0
(cd "$work/empty" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 10 "$prefix/bin/molvaren" \
    --data "$work/nowhere" >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 1 ] || fail "--data to a missing folder: status $status, expected 1"
grep -q "^$work/nowhere/tehas2.mod: missing" "$work/err" || fail "--data to a missing folder: stderr was: $(cat "$work/err")"

# The installed show, started from the empty folder through the link, runs
# on the installed data set until it is told to end.
run_show_briefly "$work/links/molvaren" "$work/empty" 2
[ -z "$(ls -A "$work/empty")" ] || fail "the show wrote into the folder it was started from: $(ls -A "$work/empty")"

[ "$failures" -eq 0 ] || exit 1
echo "ok: data/ first, else the data set installed beside the program, --data over both, and --help says which"
