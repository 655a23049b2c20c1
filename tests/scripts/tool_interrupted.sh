#!/usr/bin/env bash
# Ctrl+C during the tool's long work leaves no half-written file: capture
# (with frames, and with a video when ffmpeg is installed) and render-audio
# are interrupted mid-way; each must exit with status 130, say what it
# removed, and leave nothing of its output behind.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
tool="$build/molvaren-tool"
need_built "$tool"
start_work

# interrupt_when FILE MIN_BYTES COMMAND...: starts COMMAND, sends SIGINT once
# FILE (a pattern: the tool writes under a temporary name) has grown past
# MIN_BYTES, and sets exit_status.
interrupt_when() {
    local pattern=$1 min_bytes=$2 file i
    shift 2
    "$@" 2>"$work/err" &
    pid=$!
    for ((i = 0; i < 3000; i++)); do
        file=$(compgen -G "$pattern" | head -n 1 || true)
        if [ -n "$file" ] && [ "$(stat -c %s "$file")" -gt "$min_bytes" ]; then
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -INT "$pid" 2>/dev/null || true
    wait_for_exit "$pid" 60
    pid=
}

# The data set's song jumps to order 24 and repeats it: it never reaches the
# show's end, so the capture runs until it is stopped.
make_data_set "$work"

interrupt_when "$work/out/.updates.tsv.part-*" 20000 "$tool" capture "$work/data" "$work/out" --frames
[ "$exit_status" = 130 ] || fail "capture --frames: status $exit_status, expected 130; $(cat "$work/err")"
grep -q "molvaren-tool capture: interrupted at position .*; removed what this capture had made" "$work/err" ||
    fail "capture --frames did not say what it removed: $(cat "$work/err")"
[ -e "$work/out" ] && fail "capture --frames left $(find "$work/out" | head -5)"

if command -v ffmpeg >/dev/null; then
    mkdir "$work/kept"  # a directory that was there before stays
    interrupt_when "$work/kept/video-pictures.mp4" 1000 "$tool" capture "$work/data" "$work/kept" \
        --video "$work/kept/show.mp4" --scale 2
    [ "$exit_status" = 130 ] || fail "capture --video: status $exit_status, expected 130; $(cat "$work/err")"
    grep -q "removed what this capture had made" "$work/err" ||
        fail "capture --video did not say what it removed: $(cat "$work/err")"
    [ -d "$work/kept" ] || fail "capture --video removed the directory that was there before"
    [ -z "$(ls -A "$work/kept")" ] || fail "capture --video left $(ls -A "$work/kept")"
else
    echo "note: ffmpeg is not installed; the interrupted video is not tried" >&2
fi

# A hundred repeats of a song of 7.92 s: 13 minutes of sound, about half a
# second of work, where the signal comes after the first 100 kB.
interrupt_when "$work/.song.wav.part-*" 100000 "$tool" render-audio "$work/data/tehas2.mod" "$work/song.wav" --loop 100
[ "$exit_status" = 130 ] || fail "render-audio: status $exit_status, expected 130; $(cat "$work/err")"
grep -q "molvaren-tool render-audio: interrupted after .* of sound; removed the unfinished .*song.wav" "$work/err" ||
    fail "render-audio did not say what it removed: $(cat "$work/err")"
[ -n "$(compgen -G "$work/*song.wav*")" ] && fail "render-audio left $(compgen -G "$work/*song.wav*")"

[ "$failures" -eq 0 ] || exit 1
echo "ok: capture and render-audio, interrupted, removed what they had made and said so"
