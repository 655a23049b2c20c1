#!/usr/bin/env bash
# Every command of the tool that writes files, made to fail while it writes:
# a full disk (a small tmpfs), a file-size limit, a folder that cannot be
# written (a read-only mount, a path under a regular file), a damaged data set,
# a bad argument, Ctrl+C. Each case must end with its status, say what went
# wrong with the system's reason, and leave the folder it wrote into exactly
# as it was before: no file, no temporary, no folder of its own.
# Mounting needs root (CI runs as root); the cases that need a mount are
# skipped, and said to be, where it is not permitted.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
tool="$build/molvaren-tool"
need_built "$tool"
start_work

mounts=()
end_faults() {
    local dir
    for dir in "${mounts[@]}"; do umount "$dir" 2>/dev/null || true; done
    end_work
}
trap end_faults EXIT

# A data set whose song reaches the show's end after 2.96 s: a capture of it
# is complete, 74 updates.
make_data_set "$work"
make_short_module "$work/data/tehas2.mod"
data=$work/data
damaged=$work/damaged
cp -r "$data" "$damaged"
truncate -s 1000 "$damaged/ratas.raw"
"$tool" capture "$data" "$work/capture" --frames 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
plain=$work/plain  # a regular file, where a folder is needed
: >"$plain"
mkdir "$work/results" "$work/kept"

# mount_tmpfs DIR OPTIONS: a tmpfs at DIR; false where mounting is not permitted.
mount_tmpfs() {
    mkdir -p "$1"
    mount -t tmpfs -o "$2" tmpfs "$1" 2>"$work/mount.err" || return 1
    mounts+=("$1")
}
full=$work/full  # 2 MB
readonly_dir=$work/readonly
can_mount=yes
mount_tmpfs "$full" size=2m && mount_tmpfs "$readonly_dir" ro,size=1m || can_mount=$(cat "$work/mount.err")

# run_case NAME FAULT STATUS MESSAGE WATCHED COMMAND...
#   FAULT: full or readonly (skipped without a mount), fsize (a file-size
#   limit of 1 KiB), interrupt (SIGINT once WATCHED holds a file), or - (the
#   fault is in the command line).
#   MESSAGE: an extended regular expression standard error (its lines joined
#   by spaces) must match.
#   WATCHED: the folders the command writes into (separated by spaces), which
#   must be the same afterwards as before.
run_case() {
    local name=$1 fault=$2 status=$3 message=$4 watched=$5 i failed_before=$failures
    shift 5
    if [[ $fault = full || $fault = readonly ]] && [ "$can_mount" != yes ]; then
        echo "skip: $name: cannot mount a tmpfs here ($can_mount)" >&2
        return
    fi
    # shellcheck disable=SC2086
    find $watched | sort >"$work/before"
    case $fault in
        fsize) (ulimit -f 1 && exec "$@") >/dev/null 2>"$work/err" && exit_status=0 || exit_status=$? ;;
        interrupt)
            "$@" >/dev/null 2>"$work/err" &
            pid=$!
            for ((i = 0; i < 3000; i++)); do
                # shellcheck disable=SC2086
                [ -n "$(find $watched -type f -print -quit)" ] && break
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.01
            done
            kill -INT "$pid" 2>/dev/null || true
            wait_for_exit "$pid" 60
            pid= ;;
        *) "$@" >/dev/null 2>"$work/err" && exit_status=0 || exit_status=$? ;;
    esac
    [ "$exit_status" = "$status" ] || fail "$name: status $exit_status, expected $status; $(cat "$work/err")"
    tr '\n' ' ' <"$work/err" | grep -Eq -- "$message" ||
        fail "$name: expected /$message/ on standard error, got: $(cat "$work/err")"
    # shellcheck disable=SC2086
    find $watched | sort >"$work/after"
    diff -q "$work/before" "$work/after" >/dev/null ||
        fail "$name: left in $watched: $(comm -13 "$work/before" "$work/after" | head -5 | tr '\n' ' ')"
    [ "$failures" -ne "$failed_before" ] || echo "ok: $name" >&2
}

nospace='No space left on device'
toobig='File too large'
rofs='Read-only file system'
notdir='Not a directory'
r=$work/results

# A full disk.
run_case "render-audio, full disk" full 1 "render-audio: cannot write $full/s.wav: $nospace" "$full" \
    "$tool" render-audio "$data/tehas2.mod" "$full/s.wav" --seconds 30
# The frames, the sound and the updates are written side by side; whichever
# meets the full disk first is named.
run_case "capture --frames, full disk" full 1 \
    "capture: cannot write $full/cap/(frames/[0-9]{5}\.pgm|audio\.wav|updates\.tsv): $nospace.*removed what this capture had made" "$full" \
    "$tool" capture "$data" "$full/cap" --frames
run_case "make-data, full disk" full 1 "make-data: cannot write $full/data/[a-z_0-9]+\.raw: $nospace" "$full" \
    "$tool" make-data "$full/data"
if command -v ffmpeg >/dev/null && [ "$can_mount" = yes ]; then
    # The capture itself has room; the video has none, which stops the capture
    # at once, not after the whole show.
    dd if=/dev/zero of="$full/filler" bs=64k 2>/dev/null || true
    run_case "capture --video, full disk" full 1 \
        "$nospace.*ffmpeg stopped taking the pictures for $full/show.mp4.*removed what this capture had made" "$r $full" \
        "$tool" capture "$data" "$r/cap" --video "$full/show.mp4"
    rm "$full/filler"
else
    echo "skip: capture --video, full disk: ffmpeg is not installed" >&2
fi

# A file-size limit.
run_case "render-audio --ticks, size limit" fsize 1 "render-audio: cannot write $r/s.wav: $toobig" "$r" \
    "$tool" render-audio "$data/tehas2.mod" "$r/s.wav" --ticks "$r/t.tsv"
run_case "capture, size limit" fsize 1 "capture: cannot write $r/cap/(audio.wav|updates.tsv): $toobig" "$r" \
    "$tool" capture "$data" "$r/cap"
run_case "preview, size limit" fsize 1 "preview: cannot write $r/prev/[a-z_0-9]+\.png: $toobig" "$r" \
    "$tool" preview "$data" "$r/prev"
run_case "review, size limit" fsize 1 "review: cannot write $r/rev/scene-[0-9-]+\.png: $toobig" "$r" \
    "$tool" review "$work/capture" "$r/rev"
run_case "glyphs, size limit" fsize 1 "glyphs: cannot write $r/g.png: $toobig" "$r" \
    "$tool" glyphs "$r/g.png"
run_case "icon, size limit" fsize 1 "icon: cannot write $r/i.png: $toobig" "$r" \
    "$tool" icon "$data" "$r/i.png"
if [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ]; then
    run_case "make-glyphs, size limit" fsize 1 "make-glyphs: cannot write $r/strip.cpp: $toobig" "$r" \
        "$tool" make-glyphs "$r/strip.cpp"
fi

# A folder that cannot be written.
run_case "render-audio, read-only folder" readonly 1 "cannot write $readonly_dir/s.wav: $rofs" "$readonly_dir" \
    "$tool" render-audio "$data/tehas2.mod" "$readonly_dir/s.wav"
run_case "capture, read-only folder" readonly 1 "cannot make the folder $readonly_dir/cap: $rofs" "$readonly_dir" \
    "$tool" capture "$data" "$readonly_dir/cap"
run_case "glyphs, read-only folder" readonly 1 "cannot write $readonly_dir/g.png: $rofs" "$readonly_dir" \
    "$tool" glyphs "$readonly_dir/g.png"
run_case "icon, read-only folder" readonly 1 "cannot write $readonly_dir/i.png: $rofs" "$readonly_dir" \
    "$tool" icon "$data" "$readonly_dir/i.png"
run_case "icon, no closing picture" - 1 "icon: cannot read $work/nowhere/molvaren.raw: No such file or directory" \
    "$work" "$tool" icon "$work/nowhere" "$work/i.png"
run_case "make-data, a new folder under a file" - 1 "make-data: cannot make the folder $plain: $notdir" "$work" \
    "$tool" make-data "$plain/data"
run_case "preview, a new folder under a file" - 1 "preview: cannot make the folder $plain: $notdir" "$work" \
    "$tool" preview "$data" "$plain/sheets/more"
run_case "review, a new folder under a file" - 1 "review: cannot make the folder $plain: $notdir" "$work" \
    "$tool" review "$work/capture" "$plain/rev"
run_case "render-audio, the tick log under a file" - 1 "render-audio: cannot write $plain/t.tsv: $notdir" "$r" \
    "$tool" render-audio "$data/tehas2.mod" "$r/s.wav" --ticks "$plain/t.tsv"
run_case "render-audio, the tick log in a missing folder" - 1 \
    "render-audio: cannot write /nonexistent/t.tsv: No such file or directory" "$r" \
    "$tool" render-audio "$data/tehas2.mod" "$r/s.wav" --ticks /nonexistent/t.tsv

# A damaged data set, and bad arguments: a folder made for the run goes, one
# that was there stays as it was.
run_case "capture, damaged data set" - 1 "ratas.raw: 1000 bytes where 65536 are needed" "$r" \
    "$tool" capture "$damaged" "$r/cap/deeper" --frames
run_case "capture, damaged data set, folder there before" - 1 "removed what this capture had made" "$work/kept" \
    "$tool" capture "$damaged" "$work/kept"
run_case "preview, damaged data set" - 1 "ratas.raw" "$r" \
    "$tool" preview "$damaged" "$r/prev"
run_case "review, no capture there" - 1 "review: .*$work/nothing" "$r" \
    "$tool" review "$work/nothing" "$r/rev"
run_case "capture --video with an unknown container" - 2 "x\.avi: the file name must end in \.mp4 or \.webm" "$r" \
    "$tool" capture "$data" "$r/cap" --video "$r/x.avi"

# Ctrl+C once the first file is being written.
run_case "make-data, interrupted" interrupt 130 "make-data: interrupted; removed what this run had written" "$r" \
    "$tool" make-data "$r/data"

[ "$failures" -eq 0 ] || exit 1
echo "ok: every command, failing while it wrote, said why and left nothing behind"
