#!/usr/bin/env bash
# The show must come out bit for bit the same whatever compiles it. This builds
# molvaren-tool twice more, with gcc at the optimisation the first build
# directory lacks (-O2 beside an -O3 build such as Release, -O3 beside any
# other) and with clang at -O2, makes the data set with each build and with
# every build directory named on the command line (the first is the
# reference), captures the whole show from the reference's data set with
# each (as many builds at a time as there are processors), and fails unless
# the data sets, updates.tsv and audio.wav are byte-identical.
#
#   scripts/compare-builds.sh [BUILD_DIR...]   (default: build)
#   scripts/compare-builds.sh --build-only [BUILD_DIR]
#
# --build-only makes the two builds and stops, so that CI can compile them
# at a low priority while other stages run. Each build holds a lock on its
# directory while it configures and compiles: a comparison started meanwhile
# waits for it and then finds it built.
#
# Build directories are $BUILD_PREFIX-o3 (or -o2) and $BUILD_PREFIX-clang
# (BUILD_PREFIX defaults to "build").
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${BUILD_PREFIX:-build}
jobs=${JOBS:-$(nproc)}
werror=${CMAKE_WERROR:-ON}

build_only=0
if [ "${1:-}" = --build-only ]; then
    build_only=1
    shift
fi
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build)

# configure_and_build DIR C_COMPILER CXX_COMPILER LEVEL: the tool at
# optimisation LEVEL, without debugging information (which changes no code,
# only the compile time).
configure_and_build() {
    CC=$2 CXX=$3 cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$4 -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELEASE=$4 -DNDEBUG" -DMOLVAREN_TESTS=OFF -DMOLVAREN_BENCH=OFF \
        -DMOLVAREN_WERROR="$werror" >/dev/null
    cmake --build "$1" -j "$jobs" --target molvaren-tool >/dev/null
}
# cached VARIABLE DIR: the value cached in DIR's CMakeCache.txt.
cached() {
    sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"
}
# level DIR: the optimisation level DIR compiles at (-O2 where none is cached).
level() {
    local type flags
    type=$(cached CMAKE_BUILD_TYPE "$1")
    flags=$(cached "CMAKE_CXX_FLAGS_${type^^}" "$1")
    grep -o -- '-O[0-9s]' <<<"${flags:--O2}" | tail -n 1
}
if [ "$(level "${builds[0]}" 2>/dev/null)" = -O3 ]; then
    gcc_dir=$prefix-o2 gcc_level=-O2
else
    gcc_dir=$prefix-o3 gcc_level=-O3
fi
echo "building molvaren-tool with gcc $gcc_level and clang -O2" >&2
# shellcheck source=scripts/lib/build_lock.bash
source scripts/lib/build_lock.bash
locked "$gcc_dir" configure_and_build "$gcc_dir" gcc g++ "$gcc_level"
locked "$prefix-clang" configure_and_build "$prefix-clang" clang clang++ -O2
builds+=("$gcc_dir" "$prefix-clang")
[ "$build_only" = 0 ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

describe() {
    local compiler sanitizers
    compiler=$(cached CMAKE_CXX_COMPILER "$1")
    sanitizers=$(cached MOLVAREN_SANITIZE "$1")
    echo "$("$compiler" --version | head -n 1), $(level "$1")${sanitizers:+, sanitizers $sanitizers}"
}

for dir in "${builds[@]}"; do
    if [ ! -x "$dir/molvaren-tool" ]; then
        echo "FAIL: $dir/molvaren-tool is not built" >&2
        exit 1
    fi
done
# The reference's data set first; then each build makes its own data set and
# captures the reference's, as many builds at a time as there are processors.
reference=$work/0
"${builds[0]}/molvaren-tool" make-data "$reference/data" >/dev/null
echo "reference: ${builds[0]} ($(describe "${builds[0]}"))" >&2
build_steps() {
    local tool="${builds[$1]}/molvaren-tool" out="$work/$1"
    if [ "$1" != 0 ]; then
        "$tool" make-data "$out/data" >/dev/null || return
    fi
    "$tool" capture "$reference/data" "$out/capture" >/dev/null 2>&1
}
for i in "${!builds[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    (build_steps "$i" && echo 0 >"$work/status-$i" || echo $? >"$work/status-$i") &
done
wait

failed=0
for i in "${!builds[@]}"; do
    dir=${builds[$i]}
    out="$work/$i"
    status=$(cat "$work/status-$i")
    if [ "$status" != 0 ]; then
        echo "FAIL: $dir/molvaren-tool did not make its data set or its capture (status $status)" >&2
        failed=1
        continue
    fi
    [ "$i" != 0 ] || continue
    same=1
    if ! diff -r "$reference/data" "$out/data" >/dev/null; then
        echo "FAIL: $dir makes a different data set: $(diff -rq "$reference/data" "$out/data" | head -3 | paste -sd ';')" >&2
        same=0
    fi
    # The capture from the reference's data set, so a picture difference
    # shows even when the data sets differ too.
    for file in updates.tsv audio.wav; do
        if ! cmp -s "$reference/capture/$file" "$out/capture/$file"; then
            echo "FAIL: $dir gives a different $file than ${builds[0]}" >&2
            same=0
        fi
    done
    if ! cmp -s "$reference/capture/updates.tsv" "$out/capture/updates.tsv"; then
        differing=$(diff "$reference/capture/updates.tsv" "$out/capture/updates.tsv" | grep -c '^<' || true)
        first=$(diff "$reference/capture/updates.tsv" "$out/capture/updates.tsv" | grep -m1 '^>' || true)
        echo "      $differing updates differ; the first: ${first#> }" >&2
    fi
    if [ "$same" = 1 ]; then
        echo "ok: $dir ($(describe "$dir")): data set, updates.tsv and audio.wav identical" >&2
    else
        failed=1
    fi
done
exit "$failed"
