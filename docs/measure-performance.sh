#!/usr/bin/env bash
# Measures the show's performance figures on this machine:
#   1. the capture of the whole show without video, in wall seconds (the show
#      itself lasts about 196 s);
#   2. the show's time from start to its first presented frame, with SDL's
#      dummy video and audio drivers so that no window system is timed;
#   3. the show's peak resident memory over a whole run (dummy drivers);
#   4. the audio fill routine's worst time for one 2,048-sample buffer over
#      the whole song, against the 46.4 ms the buffer lasts (from the capture);
#   5. the show's processor use over a whole run in its window on a virtual X
#      display (Xvfb at 1920 x 1080, drawn with Mesa's software OpenGL, the
#      dummy audio driver): user + system seconds against the run's length.
# Figures 3 and 5 run the show for its full length, about 3.5 minutes each;
# pass --quick to skip them.
#
# usage: bash docs/measure-performance.sh [BUILD_DIR [DATA_DIR]] [--quick]
set -euo pipefail
quick=0
args=()
for arg in "$@"; do
    if [ "$arg" = --quick ]; then quick=1; else args+=("$arg"); fi
done
build=$(cd "${args[0]:-build}" && pwd)
data=$(cd "${args[1]:-data}" && pwd)
for program in molvaren molvaren-tool; do
    [ -x "$build/$program" ] || { echo "measure: $build/$program has not been built" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "measure: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
command -v cc >/dev/null || { echo "measure: needs a C compiler" >&2; exit 1; }

work=$(mktemp -d)
show_pid=
cleanup() {
    [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null
    [ -z "${xvfb_pid:-}" ] || kill -TERM "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# 1 and 4: the capture.
start=$EPOCHREALTIME
"$build/molvaren-tool" capture "$data" "$work/capture" 2>"$work/capture.log"
end=$EPOCHREALTIME
echo "capture of the whole show: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s wall"
sed -e 's/^molvaren-tool capture: /  /' "$work/capture.log"

# 2: a preloaded library notes the time of the first SDL_Flip, the end of the
# first presentation, and ends the show. The show runs in a copy of the data
# under data/ in a scratch directory.
cat >"$work/first_flip.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int SDL_Flip(void* surface) {
    int (*flip)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_Flip");
    int result = flip(surface);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    FILE* out = fopen(getenv("FIRST_FLIP_FILE"), "w");
    fprintf(out, "%ld.%06ld\n", (long)now.tv_sec, now.tv_nsec / 1000);
    fclose(out);
    raise(SIGKILL);
    return result;
}
EOF
cc -shared -fPIC -O2 -o "$work/first_flip.so" "$work/first_flip.c" -ldl
mkdir -p "$work/run"
ln -s "$data" "$work/run/data"
for attempt in 1 2 3 4 5; do
    rm -f "$work/flip"
    cd "$work/run"
    start=$EPOCHREALTIME
    FIRST_FLIP_FILE="$work/flip" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$work/first_flip.so" \
        "$build/molvaren" >/dev/null 2>&1 || true
    cd - >/dev/null
    ms=$(awk -v a="$start" -v b="$(cat "$work/flip")" 'BEGIN { printf "%.1f", 1000 * (b - a) }')
    echo "start to first presented frame, run $attempt: $ms ms"
done

# 3: the whole show, to its end, under /usr/bin/time.
if [ "$quick" -eq 0 ]; then
    cd "$work/run"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy /usr/bin/time -v "$build/molvaren" >/dev/null 2>"$work/time.log"
    cd - >/dev/null
    sed -n -e 's/^\tMaximum resident set size (kbytes): /peak resident memory of the show (kB): /p' \
        -e 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): /length of the show run: /p' "$work/time.log"
fi

# 5: the whole show in a window under Xvfb, under /usr/bin/time.
if [ "$quick" -eq 0 ]; then
    source "$(dirname "$0")/../tests/scripts/lib/desktop.bash"
    if command -v Xvfb >/dev/null && command -v xauth >/dev/null && command -v xdpyinfo >/dev/null &&
        start_xvfb 1920x1080; then
        cd "$work/run"
        SDL_AUDIODRIVER=dummy /usr/bin/time -f '%U %S %e' "$build/molvaren" >/dev/null 2>"$work/window.log"
        cd - >/dev/null
        stop_xvfb
        echo "load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg) on $(nproc) processors"
        tail -n 1 "$work/window.log" | awk '{ printf "processor use in a window under Xvfb: %.1f s user + " \
            "%.1f s system over %.1f s, %.2f of a core\n", $1, $2, $3, ($1 + $2) / $3 }'
    else
        echo "processor use in a window: skipped (needs Xvfb, xauth and xdpyinfo)"
    fi
fi
