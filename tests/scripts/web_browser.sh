#!/usr/bin/env bash
# The web page in headless Chromium (web/test/browser.test.mjs, driven by
# playwright-core), then the same checks in headless Firefox ESR (through
# WebDriver BiDi by puppeteer-core, its sound into a private PulseAudio
# server's null sink): the page that make web built, served by the test's own
# static server with the generated data set and with small data sets of our
# own. Screenshots of two scenes go to BUILD/web-test/ (Firefox's named
# firefox-*), with the logs of sound and pictures the test measured. Skipped
# (77) where the page, a browser, PulseAudio or the npm packages are missing,
# unless MOLVAREN_WEB_TESTS=required (make test, which installs and builds
# them, sets that).
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
site="$build/web/site"
skip_or_fail() {
    if [ "${MOLVAREN_WEB_TESTS:-}" = required ]; then
        echo "FAIL: $1" >&2
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}
[ -f "$site/molvaren.wasm" ] && [ -f "$site/data/tehas2.mod" ] || skip_or_fail "$site has no page with data (make web builds it)"
command -v chromium >/dev/null || skip_or_fail "chromium is not installed (Debian package chromium)"
[ -d "$source_dir/web/node_modules/playwright-core" ] || skip_or_fail "web/node_modules has no playwright-core (npm ci --prefix web)"
command -v firefox-esr >/dev/null || skip_or_fail "firefox-esr is not installed (Debian package firefox-esr)"
[ -d "$source_dir/web/node_modules/puppeteer-core" ] || skip_or_fail "web/node_modules has no puppeteer-core (npm ci --prefix web)"
command -v pulseaudio >/dev/null || skip_or_fail "pulseaudio is not installed (Debian package pulseaudio)"

work=$(mktemp -d)
source "$source_dir/tests/scripts/lib/desktop.bash"
# CI compiles its later builds in the background at the lowest priority
# (MOLVAREN_BACKGROUND_BUILDS names their process group); they are held still
# while failed tests run again, as Firefox's deadlock comes most on a busy
# machine.
hold_background() {
    [ -z "${MOLVAREN_BACKGROUND_BUILDS:-}" ] || kill -"$1" -- "-$MOLVAREN_BACKGROUND_BUILDS" 2>/dev/null || true
}
trap 'hold_background CONT; stop_pulseaudio; rm -rf "$work"' EXIT
# One copy of the page per data set, its files linked from the built page.
page_with_data() {
    local name=$1 data=$2 file
    mkdir -p "$work/root/$name"
    for file in index.html show.js molvaren.js molvaren.wasm; do
        ln -s "$site/$file" "$work/root/$name/$file"
    done
    ln -s "$data" "$work/root/$name/data"
}
page_with_data show "$site/data"
make_data_set "$work/final"
page_with_data final "$work/final/data"
make_data_set "$work/short"
make_short_module "$work/short/data/tehas2.mod"
page_with_data short "$work/short/data"
# A song of our own beside the page of the small data set, for ?song=.
ln -s "$work/short/data/tehas2.mod" "$work/root/final/short.mod"
make_data_set "$work/missing"
rm "$work/missing/data/paa.raw"
page_with_data missing "$work/missing/data"

out="$build/web-test"
mkdir -p "$out"
cd "$source_dir/web"
status=0
MOLVAREN_WEB_ROOT="$work/root" MOLVAREN_TEST_OUT="$out" node --test --test-reporter=tap test/browser.test.mjs ||
    status=1
start_pulseaudio
# Headless Firefox's sound now and then deadlocks, and the page with it (the
# test file says how): about one run in three on a busy machine, and now and
# then on a quiet one, in a different test each time. The test that meets it
# fails, and the tests after it go on in a new browser. The tests that failed
# are run once more, on their own and on a quiet machine; their first failure
# stays above. Each run is cut after ten minutes (it takes under two).
firefox_run() {
    MOLVAREN_BROWSER=firefox MOLVAREN_WEB_ROOT="$work/root" MOLVAREN_TEST_OUT="$out" \
        timeout --kill-after=10 600 node --test --test-reporter=tap "$@" test/browser.test.mjs
}
firefox_run | tee "$work/firefox.tap" || {
    pkill -f puppeteer_dev_firefox_profile 2>/dev/null || true  # a hung browser left behind
    # The names of the tests that failed, as patterns: TAP writes # as \#.
    patterns=()
    while IFS= read -r name; do
        patterns+=(--test-name-pattern "^$(printf '%s' "$name" | sed -e 's/\\#/#/g' -e 's/[][\\.^$*+?(){}|/]/\\&/g')\$")
    done < <(sed -n 's/^not ok [0-9]* - //p' "$work/firefox.tap")
    if [ ${#patterns[@]} -eq 0 ]; then
        echo "# the run in Firefox failed before any test did (above); once more" >&2
    else
        echo "# in Firefox, $((${#patterns[@]} / 2)) test(s) failed (above); once more, on their own" >&2
    fi
    hold_background STOP
    firefox_run "${patterns[@]}" || status=1
    hold_background CONT
}
echo "screenshots: $out/web-scene-blur.png $out/web-scene-contrast.png, Firefox's $out/firefox-web-scene-*.png"
exit "$status"
