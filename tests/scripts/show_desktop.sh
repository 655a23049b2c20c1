#!/usr/bin/env bash
# The whole show on a desktop, as someone would watch it: the generated data
# set, a window on a virtual X display (Xvfb, drawn with Mesa's software
# OpenGL) and the sound through a PulseAudio server of the test's own, from
# start to end. Checks that
#   - the show ends by itself, with status 0, after the whole song;
#   - the sound the server played, recorded from its output, is the song as
#     the capture mixes it, sample for sample apart from dropouts, and that
#     after each dropout the song goes on no further than the time lost (one
#     dropout is made on purpose: the show is stopped for 300 ms);
#   - screenshots at points spread over the song show the scene the song was
#     in when each was taken; two of them, taken after the dropout made on
#     purpose, 1.5 s before and after a scene begins, show that picture and
#     sound are still together;
#   - the show's resident memory stays flat after its first 10 seconds.
# What it saw (the dropouts, the memory, the processor use) goes to standard
# output and to BUILD/show_desktop.txt. Takes about 3.5 minutes. Skipped (77)
# where Xvfb, PulseAudio or their tools are missing.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
source "$source_dir/tests/scripts/lib/desktop.bash"
show="$build/molvaren"
tool="$build/molvaren-tool"
check="$build/tests/desktop_check"
need_built "$show" "$tool" "$check"
need_tools Xvfb xauth xdpyinfo xdotool import-im6.q16 convert-im6.q16 pulseaudio pactl parec
report="$build/show_desktop.txt"
rm -f "$report"

# The leak check stays off: the X11, OpenGL and PulseAudio libraries the media
# library loads leave blocks behind at exit. The headless test runs the show
# itself under the leak check. AddressSanitizer's quarantine, which holds freed
# blocks back (up to 256 MiB) to catch their use, is left out too: it would
# grow the resident memory that this test requires to stay flat.
export LSAN_OPTIONS="detect_leaks=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"

work=$(mktemp -d)
show_pid=
parec_pid=
cleanup() {
    [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null
    [ -n "$parec_pid" ] && kill -TERM "$parec_pid" 2>/dev/null
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT
# The libraries' caches and settings stay in the scratch directory.
export HOME="$work/home"
mkdir -p "$HOME"
failures=0
fail() {
    echo "FAIL: $*" | tee -a "$report" >&2
    failures=$((failures + 1))
}

# The capture of the same data set: the song sample for sample and every
# update's picture.
mkdir -p "$work/run"
"$tool" make-data "$work/run/data" >/dev/null
"$tool" capture "$work/run/data" "$work/capture" --frames >/dev/null 2>"$work/capture.err" ||
    { echo "FAIL: capture: $(cat "$work/capture.err")" >&2; exit 1; }

start_pulseaudio
start_xvfb 800x600
parec -d molvaren_test.monitor --raw --format=s16le --rate=44100 --channels=1 --latency-msec=20 \
    >"$work/recording.raw" 2>"$work/parec.err" &
parec_pid=$!

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
recorded_samples() { echo $(($(stat -c %s "$work/recording.raw") / 2)); }
# How much of the song has been heard, in samples: the recording without its
# silent samples, counted as the recording grows. The song's own silent
# samples are few and scattered (a few thousand in 8.7 million), so this
# leaves out the silence before the song and the dropouts' silence; it falls
# behind by what the dropouts skipped (milliseconds each). It only schedules
# the screenshots: the check afterwards places each one exactly.
counted_bytes=0
silent_samples=0
heard_samples=0
count_heard() {
    local size zeros
    size=$(($(stat -c %s "$work/recording.raw") / 2 * 2))
    [ "$size" -gt "$counted_bytes" ] || return 0
    zeros=$(od -An -v -td2 -w2 -j "$counted_bytes" -N $((size - counted_bytes)) "$work/recording.raw" |
        awk '$1 == 0 { n++ } END { print n + 0 }')
    silent_samples=$((silent_samples + zeros))
    counted_bytes=$size
    heard_samples=$((size / 2 - silent_samples))
}

# Screenshots when this much of the song (milliseconds) has been heard. Most
# are in the middle of a stretch of one scene: the blurred opening animation
# under the plain ramp and under the contrast ramp, the zoom trail, the warp,
# the plasma, the strips over it, the mosaic, the blurred animation, the gears,
# their trail, the two animations, their warp, the closing picture. Two follow
# the dropout made on purpose at 58 s of the song, on either side of the
# plasma's start at 61.44 s, about 1.5 s from it: a picture that had lost the
# song by more than that would show the wrong scene. (On a busy machine this
# loop can run late, a second at worst in the runs seen.)
shot_ms=(7000 22000 37000 53000 59900 63000 69000 83000 97000 114000 129000 145000 160000 175000 190000)
stall_at_ms=58000
stall_seconds=0.3
time_limit_ms=260000

start=$(now_ms)
(cd "$work/run" && SDL_AUDIODRIVER=pulseaudio SDL12COMPAT_WINDOW_SCALING=1 exec "$show" >"$work/out" 2>"$work/err") &
show_pid=$!
window=$(find_show_window) || true
[ -n "$window" ] || fail "no window appeared; stderr: $(cat "$work/err")"

clock_ticks=$(getconf CLK_TCK)
: >"$work/shots.tsv"
: >"$work/memory.tsv"
next_sample=1000
shot=0
stalled=no
while [ -n "$window" ] && kill -0 "$show_pid" 2>/dev/null; do
    elapsed=$(($(now_ms) - start))
    if [ "$elapsed" -ge "$next_sample" ]; then
        # Resident memory (kB) and processor time (clock ticks, user + system).
        rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$show_pid/status" 2>/dev/null) || true
        ticks=$(awk '{print $14 + $15}' "/proc/$show_pid/stat" 2>/dev/null) || true
        [ -n "$rss" ] && [ -n "$ticks" ] && printf '%d\t%d\t%d\n' "$elapsed" "$rss" "$ticks" >>"$work/memory.tsv"
        next_sample=$((next_sample + 1000))
    fi
    count_heard
    heard_ms=$((heard_samples * 1000 / 44100))
    if [ "$shot" -lt ${#shot_ms[@]} ] && [ "$heard_ms" -ge "${shot_ms[shot]}" ]; then
        # The recording's length before and after the screenshot: on a busy
        # machine taking it can take a while, and the window may show any
        # moment in between.
        before=$(recorded_samples)
        if import-im6.q16 -window "$window" "$work/shot$shot.png" 2>/dev/null; then
            after=$(recorded_samples)
            convert-im6.q16 "$work/shot$shot.png" -depth 8 "rgb:$work/shot$shot.rgb" 2>/dev/null &&
                printf '%d\t%d\t%s\n' "$before" "$after" "$work/shot$shot.rgb" >>"$work/shots.tsv"
        fi
        shot=$((shot + 1))
    fi
    if [ "$stalled" = no ] && [ "$heard_ms" -ge "$stall_at_ms" ]; then
        kill -STOP "$show_pid" 2>/dev/null || true
        sleep "$stall_seconds"
        kill -CONT "$show_pid" 2>/dev/null || true
        stalled=yes
    fi
    if [ "$elapsed" -ge "$time_limit_ms" ]; then
        fail "the show did not end by itself within $((time_limit_ms / 1000)) s"
        break
    fi
    sleep 0.1
done
wait_for_exit "$show_pid" 10
show_pid=
[ "$stalled" = yes ] || fail "the show ended before the stop made on purpose at $((stall_at_ms / 1000)) s of the song"
elapsed=$(($(now_ms) - start))
[ "$exit_status" = 0 ] || fail "the show ended with status $exit_status; stderr: $(cat "$work/err")"
[ -s "$work/out" ] && fail "unexpected standard output: $(cat "$work/out")"
sleep 0.5  # the last of the sound reaches the recording
kill -TERM "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=
stop_desktop

{
    echo "show_desktop: the whole show under Xvfb with its sound through PulseAudio"
    echo "run: $((elapsed / 1000)).$((elapsed % 1000 / 100)) s, status $exit_status; a ${stall_seconds} s stop made" \
        "on purpose at $((stall_at_ms / 1000)) s of the song; $shot of ${#shot_ms[@]} screenshots taken;" \
        "load average $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) processors"
} | tee -a "$report"

# The sound and the scenes.
if ! "$check" "$work/capture" "$work/recording.raw" "$work/shots.tsv" >"$work/check.txt"; then
    failures=$((failures + 1))
fi
tee -a "$report" <"$work/check.txt"

# Memory: flat after the first 10 s means no sample above the one at 10 s by
# more than 2 MiB (a leak of 1 kB per scene update, 25 a second, would grow by
# 4.6 MiB over the show).
if [ -s "$work/memory.tsv" ]; then
    awk -F'\t' -v ticks="$clock_ticks" '
        $1 >= 10000 && base == "" { base = $2; base_at = $1 }
        base != "" { if ($2 > high) high = $2; if (low == "" || $2 < low) low = $2 }
        { first_ms = first_ms == "" ? $1 : first_ms; last_ms = $1; last_ticks = $3; last = $2 }
        END {
            printf "memory: resident %d kB at %.0f s, then %d to %d kB; %d kB at the end (%.0f s)\n",
                base, base_at / 1000, low, high, last, last_ms / 1000
            printf "processor: %.2f s over the first %.1f s of the run, %.2f of a core\n",
                last_ticks / ticks, last_ms / 1000, last_ticks / ticks / (last_ms / 1000)
            if (base == "" || high - base > 2048) exit 1
        }' "$work/memory.tsv" >"$work/memory.txt" || fail "resident memory grew after the first 10 s by more than 2 MiB"
    tee -a "$report" <"$work/memory.txt"
else
    fail "no memory samples were taken"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: the whole show played on the desktop to its end, its sound sample for sample apart from dropouts"
