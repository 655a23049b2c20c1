#!/usr/bin/env bash
# make install's rules: an install under a prefix of its own, through DESTDIR
# too, holds the programs, the data set, the menu entry with its icon, the
# metainfo, both man pages and the README; the installed show, started from
# an empty folder, runs on the installed data set, and the installed tool
# reads the installed song.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/checks.bash"
source "$source_dir/tests/scripts/lib/data_set.bash"
if [ ! -f "$build/dist/molvaren.6" ]; then
    echo "skipped: the man pages were not made (help2man is missing: bash scripts/deps.sh install)"
    exit 77
fi
need_built "$build/molvaren" "$build/molvaren-tool"
start_work

prefix="/opt/molvaren test"
DESTDIR="$work/stage" cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; exit 1; }
root="$work/stage$prefix"

expected="bin/molvaren
bin/molvaren-tool
share/applications/molvaren.desktop
share/doc/molvaren/README.md
share/icons/hicolor/256x256/apps/molvaren.png
share/man/man1/molvaren-tool.1
share/man/man6/molvaren.6
share/metainfo/molvaren.metainfo.xml
share/molvaren/data/dd.raw
share/molvaren/data/kooste.raw
share/molvaren/data/molvaren.raw
share/molvaren/data/na_eka.raw
share/molvaren/data/na_toka.raw
share/molvaren/data/onnettomuus.raw
share/molvaren/data/paa.raw
share/molvaren/data/ratas.raw
share/molvaren/data/siunaus.raw
share/molvaren/data/tehas2.mod
share/molvaren/data/ukko.raw
share/molvaren/score.txt"
got=$(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files differ from the expected list: $(diff <(echo "$expected") <(echo "$got"))"
[ -z "$(find "$work/stage" -path "$root" -prune -o -type f -print)" ] || fail "files outside the prefix"

# Nothing of the build folder in the programs' installed texts. A sanitizer
# build keeps the paths of its sources for its reports, the headers it reads
# through the build folder's include links too; it is not what anyone installs.
if grep -q '^MOLVAREN_SANITIZE:STRING=.' "$build/CMakeCache.txt"; then
    echo "note: a sanitizer build names its sources; the build-folder check is left to the plain build"
elif grep -rl --binary-files=text "$build" "$root" >"$work/mentions"; then
    fail "installed files name the build folder: $(cat "$work/mentions")"
fi
# The installed data set is the one make-data writes.
"$build/molvaren-tool" make-data "$work/fresh" >/dev/null
diff -r "$work/fresh" "$root/share/molvaren/data" >/dev/null || fail "the installed data set is not make-data's"

# The icon: a 256 x 256 PNG, black above and below the picture, the picture
# in between.
read -r width height < <(identify -format '%w %h\n' "$root/share/icons/hicolor/256x256/apps/molvaren.png")
[ "$width $height" = "256 256" ] || fail "the icon is $width x $height, expected 256 x 256"
top=$(convert "$root/share/icons/hicolor/256x256/apps/molvaren.png" -crop 256x51+0+0 -format '%[fx:maxima.r]' info:)
[ "$top" = 0 ] || fail "the icon's band above the picture is not black (brightest $top)"
middle=$(convert "$root/share/icons/hicolor/256x256/apps/molvaren.png" -crop 256x153+0+51 -format '%[fx:mean.r]' info:)
awk -v m="$middle" 'BEGIN { exit !(m > 0.05) }' || fail "the icon's picture band is dark throughout (mean $middle)"

# The menu entry starts the installed program by name with the installed icon.
grep -qx 'Exec=molvaren' "$root/share/applications/molvaren.desktop" || fail "the menu entry does not start molvaren"
grep -qx 'Icon=molvaren' "$root/share/applications/molvaren.desktop" || fail "the menu entry has no icon"
command -v desktop-file-validate >/dev/null &&
    { desktop-file-validate "$root/share/applications/molvaren.desktop" || fail "desktop-file-validate"; }

# The man pages: each program's name and options, no line about the folder
# it would read where the page was made.
man_text() { MANWIDTH=100 man -l "$1" 2>/dev/null; }
man_text "$root/share/man/man6/molvaren.6" | grep -q -- '--data DIR' || fail "molvaren.6 lacks --data"
man_text "$root/share/man/man1/molvaren-tool.1" | grep -q 'make-data' || fail "molvaren-tool.1 lacks make-data"
! grep -q 'here and now' "$root/share/man/man6/molvaren.6" || fail "molvaren.6 names the folder of the build"

# The installed show from an empty folder, on the installed data set.
mkdir "$work/empty"
folder=$(cd "$work/empty" && "$root/bin/molvaren" --help | sed -n 's/^Data folder here and now: //p')
[ "$folder" = "$root/share/molvaren/data" ] || fail "the installed show would read '$folder'"
run_show_briefly "$root/bin/molvaren" "$work/empty" 3
"$root/bin/molvaren-tool" info "$root/share/molvaren/data/tehas2.mod" >"$work/info" 2>&1 ||
    fail "molvaren-tool info on the installed song: $(cat "$work/info")"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the install holds all its files, and the installed show and tool run from an empty folder"
