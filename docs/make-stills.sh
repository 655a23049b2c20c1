#!/usr/bin/env bash
# Remakes the stills in docs/ (shown in the README) from a capture of the whole
# show: each still is the picture of the first scene update at or after a song
# position, presented as the window shows it (pixels doubled, every second row
# at half the palette index, the grey ramp in force at that update), without
# the black bars.
#
# usage: bash docs/make-stills.sh [BUILD_DIR [DATA_DIR]]   (defaults: build, data)
# `make stills` runs it after building and making data/ if needed.
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
data=${2:-data}
tool="$build/molvaren-tool"
[ -x "$tool" ] || { echo "make-stills: $tool has not been built (run make first)" >&2; exit 1; }
[ -d "$data" ] || { echo "make-stills: no data directory $data (make data, or molvaren-tool make-data $data)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "make-stills: needs ffmpeg (Debian package ffmpeg)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" capture "$data" "$work" --frames 2>"$work/capture.log" || { cat "$work/capture.log" >&2; exit 1; }

# Song position and file name of each still: one for each part of the
# timeline, the opening animation under both of its ramps.
stills=(
    "140 still-01-blur"
    "250 still-02-contrast"
    "360 still-03-ring"
    "510 still-04-burst"
    "640 still-05-barrel"
    "1010 still-06-plasma"
    "1340 still-07-mosaic"
    "1420 still-08-orb"
    "1900 still-09-gears"
    "2024 still-10-heads"
    "2450 still-11-title"
)
for still in "${stills[@]}"; do
    read -r position name <<<"$still"
    # index, gain and offset of the first update at or after the position
    read -r index gain offset < <(awk -F'\t' -v p="$position" 'NR > 1 && $2 >= p { print $1, $6, $7; exit }' \
                                      "$work/updates.tsv")
    frame=$(printf '%s/frames/%05d.pgm' "$work" "$index")
    # 320 x 192 palette indices -> 640 x 384 with doubled pixels and rows, the
    # second row of each pair at half the index, then level = index x gain - offset.
    ffmpeg -v error -y -i "$frame" -vf \
        "scale=640:384:flags=neighbor,format=gray,geq=lum='clip(if(mod(Y\,2)\,floor(p(X\,Y)/2)\,p(X\,Y))*$gain-$offset\,0\,255)'" \
        "$docs/$name.png"
    echo "docs/$name.png: update $index, position $(awk -F'\t' -v i="$index" '$1 == i { print $2 }' "$work/updates.tsv")"
done
