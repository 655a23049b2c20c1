#!/usr/bin/env bash
# The sanitizer part of CI, run after the normal build and tests:
#   1. the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#      its one long test, the whole show played on a desktop in real time,
#      goes on in the background while the next two stages build and run;
#   2. the two-threaded programs under ThreadSanitizer: the show headless
#      (SDL's dummy video and audio drivers, and without a sound device, where
#      a timer thread runs the player) and `molvaren-tool play` with the
#      dummy audio driver, whose audio thread runs the player while the main
#      thread reads the song position;
#   3. the fuzz targets, built with clang and libFuzzer, each run for
#      FUZZ_SECONDS (60) from its seed corpus, one at a time.
#
#   scripts/ci-sanitizers.sh [--beside-fuzzing COMMAND...]
#   scripts/ci-sanitizers.sh --build-only
#
# A COMMAND given runs in the background while the fuzz targets run (they
# keep one processor busy) and must succeed too; CI compares the builds'
# captures there. --build-only makes the three builds and stops: CI starts it
# at the lowest priority before the normal tests, so that the builds take the
# time the processors would idle. Each build holds a lock on its directory
# while it configures and compiles, so a stage whose build is under way in
# another process waits for it and then finds it done.
# Build directories are $BUILD_PREFIX-asan, -tsan and -fuzz (BUILD_PREFIX
# defaults to "build"). The sanitizer builds compile at -O1, the level the
# sanitizers' documentation suggests (fast enough checks, and half the compile
# time of -O2), with line tables only (-g1): all a report's stack needs. The
# fuzz targets keep -O2, for inputs per second. Each stage's time is printed
# at its end. The builds made while the desktop test plays run at a lower
# priority than the show.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
prefix=${BUILD_PREFIX:-build}
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
werror=${CMAKE_WERROR:-ON}
beside=()
build_only=0
if [ "${1:-}" = --beside-fuzzing ]; then
    shift
    beside=("$@")
elif [ "${1:-}" = --build-only ]; then
    build_only=1
fi
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
fuzz_build_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# shellcheck source=scripts/lib/build_lock.bash
source scripts/lib/build_lock.bash
asan_steps() {
    cmake -S . -B "$prefix-asan" -DMOLVAREN_SANITIZE=address,undefined -DMOLVAREN_WERROR="$werror" \
        "${sanitizer_flags[@]}" >/dev/null
    cmake --build "$prefix-asan" -j "$jobs"
}
tsan_steps() {
    cmake -S . -B "$prefix-tsan" -DMOLVAREN_SANITIZE=thread -DMOLVAREN_WERROR="$werror" \
        "${sanitizer_flags[@]}" -DMOLVAREN_TESTS=OFF >/dev/null
    nice cmake --build "$prefix-tsan" -j "$jobs" --target molvaren molvaren-tool
}
fuzz_steps() {
    CC=clang CXX=clang++ cmake -S . -B "$prefix-fuzz" -DMOLVAREN_FUZZ=ON -DMOLVAREN_SANITIZE=address,undefined \
        "${fuzz_build_flags[@]}" -DMOLVAREN_TESTS=OFF -DMOLVAREN_BENCH=OFF >/dev/null
    nice cmake --build "$prefix-fuzz" -j "$jobs" --target fuzz_module fuzz_data fuzz_timeline fuzz_make_seeds
}
if [ "$build_only" = 1 ]; then
    locked "$prefix-asan" asan_steps
    locked "$prefix-tsan" tsan_steps
    locked "$prefix-fuzz" fuzz_steps
    exit 0
fi

stage() {
    echo "== $1" >&2
    stage_start=$SECONDS
}
stage_done() {
    echo "== done in $((SECONDS - stage_start)) s" >&2
}

# Every sanitizer report fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66}

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
locked "$prefix-asan" asan_steps
source scripts/lib/desktop_test.bash
(cd "$prefix-asan" && ctest --output-on-failure -j "$jobs" -E "^$desktop_test\$")
stage_done

work=$(mktemp -d)
beside_pid=
cleanup() {
    stop_desktop_test
    [ -z "$beside_pid" ] || kill -TERM -- "-$beside_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
echo "== $desktop_test under AddressSanitizer, in the background" >&2
desktop_start=$SECONDS
start_desktop_test "$prefix-asan" "$work/desktop.log"

stage "the show and the play command under ThreadSanitizer"
locked "$prefix-tsan" tsan_steps
bash tests/scripts/show_headless.sh "$prefix-tsan" "$source_dir"
source tests/scripts/lib/data_set.bash
make_module "$work/song.mod"
# With the dummy driver the device's thread runs the player while the main
# thread draws the position line.
SDL_AUDIODRIVER=dummy "$prefix-tsan/molvaren-tool" play "$work/song.mod" >"$work/play.out" 2>"$work/play.err" &
play_pid=$!
sleep 3
kill -INT "$play_pid"
wait_for_exit "$play_pid" 10
if [ "$exit_status" != 0 ]; then
    echo "FAIL: molvaren-tool play under ThreadSanitizer: status $exit_status" >&2
    cat "$work/play.err" >&2
    exit 1
fi
if ! grep -q "order  24" "$work/play.out"; then
    echo "FAIL: molvaren-tool play did not reach order 24; it printed:" >&2
    cat "$work/play.out" "$work/play.err" >&2
    exit 1
fi
echo "ok: molvaren-tool play ran its two threads cleanly under ThreadSanitizer" >&2
# With ALSA and no sound card (as on a CI machine) play refuses to play in
# silence: status 1, and the reason.
SDL_AUDIODRIVER=alsa AUDIODEV=molvaren_no_such_device "$prefix-tsan/molvaren-tool" play "$work/song.mod" \
    >"$work/play.out" 2>"$work/play.err" && exit_status=0 || exit_status=$?
if [ "$exit_status" != 1 ] || ! grep -q "no sound device to play on" "$work/play.err"; then
    echo "FAIL: molvaren-tool play without a sound device: status $exit_status, expected 1 and the reason" >&2
    cat "$work/play.out" "$work/play.err" >&2
    exit 1
fi
# The show without a sound device plays on in silence, clocked by a timer
# thread that runs the player instead of the device's.
make_data_set "$work"
show_tsan=$(cd "$prefix-tsan" && pwd)/molvaren  # the show runs in $work, where its data is
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa AUDIODEV=molvaren_no_such_device \
    exec "$show_tsan" >"$work/show.out" 2>"$work/show.err") &
show_pid=$!
sleep 3
kill -INT "$show_pid" 2>/dev/null || true  # an early exit is reported below
wait_for_exit "$show_pid" 10
if [ "$exit_status" != 0 ] || ! grep -q "the show plays without sound" "$work/show.err"; then
    echo "FAIL: the show without a sound device under ThreadSanitizer: status $exit_status" >&2
    cat "$work/show.err" >&2
    exit 1
fi
echo "ok: the show's timer thread ran cleanly under ThreadSanitizer" >&2
stage_done

stage "fuzz targets, $fuzz_seconds s each"
locked "$prefix-fuzz" fuzz_steps
# More seeds from the generated data set, made with the normal build's tool
# (too large to keep in the repository): its module and the whole set.
normal_build=${NORMAL_BUILD:-build}
if [ -x "$normal_build/molvaren-tool" ] && "$normal_build/molvaren-tool" make-data "$work/made" >/dev/null; then
    "$prefix-fuzz/fuzz/fuzz_make_seeds" "$work/generated" "$work/made"
else
    echo "note: no data set from $normal_build/molvaren-tool make-data; fuzzing from the kept seeds only" >&2
fi
# Each target keeps its own limits (the module target's leaves room for the
# generated module): the data target writes a directory of
# files per input and closes its standard error (the loader reports every
# refused file there); the timeline target draws up to ten updates per input.
if [ ${#beside[@]} -gt 0 ]; then
    echo "== beside the fuzz targets: ${beside[*]}" >&2
    set -m  # in a process group of its own, ended whole if this script fails
    "${beside[@]}" >"$work/beside.log" 2>&1 &
    beside_pid=$!
    set +m
fi
declare -A fuzz_flags=(
    [module]="-max_len=131072"
    [data]="-close_fd_mask=2"
    [timeline]="-max_len=120"
)
for target in module data timeline; do
    corpus="$work/corpus-$target"
    cp -r "fuzz/corpus/$target" "$corpus"
    extra=()  # read-only seed directories
    if [ -d "$work/generated/$target" ]; then
        extra=("$work/generated/$target")
    fi
    # shellcheck disable=SC2086
    (cd "$work" && "$source_dir/$prefix-fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" \
        -print_final_stats=1 ${fuzz_flags[$target]} "$corpus" "${extra[@]}" 2>"$work/fuzz-$target.log") || {
        echo "FAIL: fuzz_$target found a fault:" >&2
        tail -n 60 "$work/fuzz-$target.log" >&2
        exit 1
    }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz-$target.log")
    echo "ok: fuzz_$target ran $runs inputs in $fuzz_seconds s without a finding" >&2
done
stage_done

if [ -n "$beside_pid" ]; then
    stage "waiting for ${beside[*]}"
    beside_status=0
    wait "$beside_pid" || beside_status=$?
    beside_pid=
    cat "$work/beside.log" >&2
    [ "$beside_status" = 0 ] || { echo "FAIL: ${beside[*]}: status $beside_status" >&2; exit 1; }
    stage_done
fi

stage "waiting for $desktop_test under AddressSanitizer"
desktop_status=0
wait_desktop_test "$work/desktop.log" || desktop_status=$?
echo "== $desktop_test ran for $((SECONDS - desktop_start)) s beside the stages above" >&2
[ "$desktop_status" = 0 ] || { echo "FAIL: $desktop_test under AddressSanitizer" >&2; exit 1; }
stage_done
