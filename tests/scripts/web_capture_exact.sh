#!/usr/bin/env bash
# The web build computes the show exactly as the desktop build does: the
# capture built with emscripten and run with node must write updates.tsv and
# audio.wav byte for byte as the native capture does, on the page's data set
# (the generated one, which make web puts beside the page) and on a short
# data set of our own whose song passes through every scene. Skipped (77)
# where the web build was not made, unless MOLVAREN_WEB_TESTS=required (make
# test, which builds it, sets that).
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
tool="$build/molvaren-tool"
web_capture="$build/web/molvaren-capture.js"
site_data="$build/web/site/data"
[ -x "$tool" ] || { echo "FAIL: $tool has not been built" >&2; exit 1; }
for needed in "$web_capture" "$site_data/tehas2.mod"; do
    if [ ! -e "$needed" ]; then
        [ "${MOLVAREN_WEB_TESTS:-}" = required ] && { echo "FAIL: $needed is missing (make web builds it)" >&2; exit 1; }
        echo "SKIP: $needed is missing (make web builds it)"
        exit 77
    fi
done
command -v node >/dev/null || { echo "FAIL: node is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# compare NAME DATA [OPTION...]: captures DATA with both builds (with the
# capture's OPTIONs) and compares the files.
compare() {
    local name=$1 data=$2
    shift 2
    if ! "$tool" capture "$data" "$work/$name-native" "$@" 2>"$work/native.err"; then
        echo "FAIL: $name: the native capture failed: $(tail -n 3 "$work/native.err")" >&2
        failures=$((failures + 1))
        return
    fi
    if ! node "$web_capture" "$data" "$work/$name-web" "$@" >"$work/web.out" 2>"$work/web.err"; then
        echo "FAIL: $name: the web capture failed under node: $(tail -c 600 "$work/web.err")" >&2
        failures=$((failures + 1))
        return
    fi
    local file
    for file in updates.tsv audio.wav; do
        if ! cmp "$work/$name-native/$file" "$work/$name-web/$file" >"$work/cmp.out" 2>&1; then
            echo "FAIL: $name: $file differs between the native and the web build: $(cat "$work/cmp.out")" >&2
            if [ "$file" = updates.tsv ]; then
                diff "$work/$name-native/$file" "$work/$name-web/$file" | head -n 6 >&2 || true
            fi
            failures=$((failures + 1))
        fi
    done
    echo "$name: $(($(wc -l <"$work/$name-native/updates.tsv") - 1)) updates and" \
        "$(stat -c %s "$work/$name-native/audio.wav") bytes of sound, the same from both builds"
}

compare generated "$site_data"
# Started part way: run ahead to order 16, the same from there in both builds.
compare generated-from-16 "$site_data" --start 16

# The web build's capture started at order 16 is its whole capture from the
# first update in order 16 on: the same updates (index, position, time,
# screen, palette, picture) and the same sound from that update's tick on.
whole="$work/generated-web" from16="$work/generated-from-16-web"
if [ -f "$whole/updates.tsv" ] && [ -f "$from16/updates.tsv" ]; then
    first_line=$(awk -F '\t' 'NR > 1 && $2 >= 1600 { print NR; exit }' "$whole/updates.tsv")
    first_time=$(awk -F '\t' -v line="$first_line" 'NR == line { print $3 }' "$whole/updates.tsv")
    if ! cmp <(tail -n +"$first_line" "$whole/updates.tsv") <(tail -n +2 "$from16/updates.tsv") >"$work/cmp.out" 2>&1; then
        echo "FAIL: the web capture from order 16 differs from the whole web capture from update" \
            "$((first_line - 2)) on: $(cat "$work/cmp.out")" >&2
        failures=$((failures + 1))
    fi
    # 44 bytes of WAV header, then 2 bytes a sample; tick k begins at sample k x 882.
    if ! cmp <(tail -c +$((44 + 2 * first_time * 882 + 1)) "$whole/audio.wav") <(tail -c +45 "$from16/audio.wav") \
        >"$work/cmp.out" 2>&1; then
        echo "FAIL: the web capture's sound from order 16 differs from the whole web capture's from tick" \
            "$first_time on: $(cat "$work/cmp.out")" >&2
        failures=$((failures + 1))
    else
        echo "generated-from-16: the web capture from update $((first_line - 2)) (tick $first_time) on is the whole" \
            "web capture's, byte for byte"
    fi
fi

make_data_set "$work/short"
make_short_module "$work/short/data/tehas2.mod"
compare short "$work/short/data"

[ "$failures" -eq 0 ] || exit 1
echo "ok: the web build's capture under node is byte-identical to the native build's"
