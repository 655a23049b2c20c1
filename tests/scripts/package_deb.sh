#!/usr/bin/env bash
# The Debian package, as a user meets it (root only, as in CI): built by
# scripts/make-deb.sh, checked by lintian (no error; its warnings are
# printed), installed with apt-get, the installed show run headless from an
# empty folder on the installed data set and the installed tool's info on the
# installed song, then removed with --purge, after which nothing it installed
# is left. Each phase's time is printed.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/checks.bash"
source "$source_dir/tests/scripts/lib/data_set.bash"
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package needs root (CI runs this test as root)"
    exit 77
fi
if grep -q '^MOLVAREN_SANITIZE:STRING=.' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "skipped: a sanitizer build is not what the package ships (the plain build's run of this test checks it)"
    exit 77
fi
if dpkg-query -W -f='${Status}' molvaren 2>/dev/null | grep -q 'installed'; then
    echo "skipped: a molvaren package is installed already; this test would remove it"
    exit 77
fi
if [ ! -f "$build/dist/molvaren.6" ]; then
    echo "FAIL: the man pages were not made (help2man is missing: bash scripts/deps.sh install)" >&2
    exit 1
fi
need_built "$build/molvaren" "$build/molvaren-tool"
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (bash scripts/deps.sh test)" >&2; exit 1; }
start_work
installed=no
# apt-get waits up to five minutes for another package manager (a timer's
# upgrade, another test run) to let go of its lock rather than failing at once.
apt_wait=(-o DPkg::Lock::Timeout=300)
# Whatever happens, the package does not stay installed.
trap 'end_work; [ "$installed" = no ] || apt-get "${apt_wait[@]}" remove --purge -y -qq molvaren >/dev/null 2>&1 || true' EXIT
export DEBIAN_FRONTEND=noninteractive

phase_start=$SECONDS
phase() {
    echo "time: $1 $((SECONDS - phase_start)) s"
    phase_start=$SECONDS
}

bash "$source_dir/scripts/make-deb.sh" "$build" "$work" >"$work/make-deb.log" 2>&1 ||
    { cat "$work/make-deb.log" >&2; exit 1; }
package=$(ls "$work"/molvaren_*.deb)
version=$("$build/molvaren" --version | sed -n 's/^molvaren //p')
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the package's version is not the show's $version"
dpkg-deb -f "$package" Depends | grep -q 'libsdl1.2-compat-shim' ||
    fail "the package does not depend on the SDL 1.2 compatibility layer: $(dpkg-deb -f "$package" Depends)"
echo "package: $(basename "$package"), $(stat -c %s "$package") bytes, installed size $(dpkg-deb -f "$package" Installed-Size) KiB"
echo "depends: $(dpkg-deb -f "$package" Depends)"
phase "make-deb"

lintian --allow-root --tag-display-limit 0 "$package" >"$work/lintian" 2>&1 || true
sed 's/^/lintian: /' "$work/lintian"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
phase "lintian"

files_before=$(mktemp)
(cd "$work" && apt-get "${apt_wait[@]}" install -y -qq "./$(basename "$package")") >"$work/apt-install" 2>&1 ||
    { cat "$work/apt-install" >&2; exit 1; }
installed=yes
dpkg-query -L molvaren | LC_ALL=C sort >"$files_before"
phase "apt-get install"

# The installed show, started by name from an empty folder, finds its data.
mkdir "$work/empty"
folder=$(cd "$work/empty" && molvaren --help | sed -n 's/^Data folder here and now: //p')
[ "$folder" = /usr/share/molvaren/data ] || fail "the installed show would read '$folder'"
run_show_briefly molvaren "$work/empty" 4
[ -z "$(ls -A "$work/empty")" ] || fail "the show wrote into the folder it was started from"
molvaren-tool info /usr/share/molvaren/data/tehas2.mod >"$work/info" 2>&1 ||
    fail "molvaren-tool info on the installed song: $(cat "$work/info")"
grep -q "^show .*reaches the show's end" "$work/info" || fail "the installed song does not reach the show's end: $(cat "$work/info")"
# The installed score makes the installed data set again, byte for byte.
molvaren-tool make-data --score /usr/share/molvaren/score.txt "$work/remade" >"$work/remade.log" 2>&1 ||
    fail "molvaren-tool make-data from the installed score: $(cat "$work/remade.log")"
diff -r /usr/share/molvaren/data "$work/remade" >/dev/null ||
    fail "the installed score does not make the installed data set: $(diff -rq /usr/share/molvaren/data "$work/remade" | head -3)"
phase "run"

apt-get "${apt_wait[@]}" remove --purge -y -qq molvaren >"$work/apt-remove" 2>&1 || { cat "$work/apt-remove" >&2; exit 1; }
installed=no
if dpkg-query -W -f='${Status}' molvaren 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' molvaren)"
fi
# Every file it installed, and every folder of its own, is gone.
left=$(while read -r path; do
           if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"; fi
           case "$path" in */molvaren | */molvaren/*) if [ -e "$path" ]; then echo "$path"; fi ;; esac
       done <"$files_before" | sort -u)
[ -z "$left" ] || fail "left after removal: $left"
[ "$(wc -l <"$files_before")" -gt 20 ] || fail "the package installed only $(wc -l <"$files_before") paths"
rm -f "$files_before"
phase "apt-get remove --purge"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the package builds, passes lintian, installs, runs from an empty folder and is removed without a trace"
