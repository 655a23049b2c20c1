#!/usr/bin/env bash
# The show's rehearsal keys under a virtual X display (Xvfb), on a slow song
# of our own: 26 order entries of one 64-row pattern at the tracker's
# default speed, 7.68 s each, so the window's title can be read row by row.
# With --rehearse the title says the order, row and scene; Right goes to the
# first row of the next scene range (order 3, row 48; then order 4, row 0),
# Left back to the previous one; Space holds the song where it is and starts
# it again. Without --rehearse the same keys change nothing: the title stays
# the plain caption and the show runs on. Skipped (77) where Xvfb or its
# tools are missing.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
source "$source_dir/tests/scripts/lib/desktop.bash"
show="$build/molvaren"
need_built "$show"
need_tools Xvfb xauth xdpyinfo xdotool

# As in show_xvfb.sh: the X11 libraries leave small blocks behind at exit.
export LSAN_OPTIONS="detect_leaks=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
show_pid=
cleanup() {
    [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT

"$show" --help | grep -q -- "--rehearse" || fail "--help does not list --rehearse"

make_data_set "$work"
{
    sample_headers
    printf '\032\177'          # song length 26, restart byte 127
    bytes 128 0                # every entry plays pattern 0
    printf 'M.K.'
    cell 1 428 0 0             # row 0: a note, then 63 empty rows
    bytes $((1024 - 4)) 0
    bytes 16 64                # sample 1: a square wave
    bytes 16 192
} >"$work/data/tehas2.mod"

start_xvfb 800x600

# start_show ARGS...: the show on the slow song, its sound through the audio
# driver $audio; sets window to its window.
start_show() {
    (cd "$work" && SDL_AUDIODRIVER=$audio AUDIODEV=molvaren_no_such_device SDL12COMPAT_WINDOW_SCALING=1 exec "$show" "$@" >"$work/out" 2>"$work/err") &
    show_pid=$!
    local i
    window=
    for ((i = 0; i < 75; i++)); do
        window=$(xdotool search --onlyvisible --name '^Molvaren by Zon & Quendrell' 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { fail "$*: no window appeared; stderr: $(cat "$work/err")"; return 1; }
    # With no window manager the keyboard follows the pointer.
    xdotool mousemove --window "$window" 320 240
}

title() { xdotool getwindowname "$window" 2>/dev/null || true; }

# wait_title PATTERN WHAT: waits up to 5 s for a title matching PATTERN (an
# extended regular expression after the caption); the title is in $seen.
wait_title() {
    local i
    for ((i = 0; i < 50; i++)); do
        seen=$(title)
        [[ $seen =~ ^"Molvaren by Zon & Quendrell: "$1 ]] && return 0
        sleep 0.1
    done
    fail "$2: the title is \"$seen\""
    return 1
}

# row_of: the song row in the title $seen, as order x 64 + row.
row_of() {
    [[ $seen =~ order\ ([0-9]+),\ row\ ([0-9]+) ]] && echo $((BASH_REMATCH[1] * 64 + BASH_REMATCH[2]))
}

# The sound through a device of the media library's (its silent "dummy"
# driver) and, with an ALSA device that does not exist, through the timer
# that clocks the player when no device opens: each must hold and go on.
for audio in dummy alsa; do
    if start_show --rehearse; then
        wait_title "order 0, row [0-9]+, scene 1 of 10 \(animation 1" "the show's first rows"
        xdotool key Right
        wait_title "order 3, row (4[89]|5[0-9]|6[0-3]), scene 2 of 10 \(animation 3" "Right from scene 1"
        xdotool key Right
        wait_title "order 4, row [0-9]+, scene 3 of 10 \(animation 0" "Right from scene 2"
        xdotool key Left
        wait_title "order 3, row (4[89]|5[0-9]|6[0-3]), scene 2 of 10" "Left from scene 3"

        # Space holds the song: the same row for a second; Space again goes on.
        xdotool key space
        wait_title "order 3, row [0-9]+, paused, scene 2 of 10" "Space"
        held=$seen
        sleep 1
        seen=$(title)
        [ "$seen" = "$held" ] || fail "$audio: paused, the title moved from \"$held\" to \"$seen\""
        held_row=$(row_of)
        resumed=$EPOCHREALTIME
        xdotool key space
        wait_title "order [34], row [0-9]+, scene [23] of 10" "Space again"
        sleep 1
        seen=$(title)
        # Eight rows a second at speed 6, counted over the time this really
        # took (a loaded machine stretches the sleep); the title lags by at
        # most one update. A song that ran on while paused would be at least
        # eight rows further.
        elapsed_ms=$(( (${EPOCHREALTIME/./} - ${resumed/./}) / 1000 ))
        moved=$(($(row_of) - held_row))
        most=$((8 * elapsed_ms / 1000 + 2))
        [ "$moved" -ge 4 ] && [ "$moved" -le "$most" ] ||
            fail "$audio: $elapsed_ms ms after the pause the song moved $moved rows (\"$held\" to \"$seen\"), expected 4 to $most"

        xdotool key Escape
        wait_for_exit "$show_pid" 10
        show_pid=
        [ "$exit_status" = 0 ] || fail "--rehearse ($audio): status $exit_status, expected 0; stderr: $(cat "$work/err")"
        if [ "$audio" = alsa ]; then
            grep -q "no audio device .*the show plays without sound" "$work/err" ||
                fail "alsa: the show did not fall back to its timer; stderr: $(cat "$work/err")"
        fi
    fi
done

# Without --rehearse the keys change nothing, and the show runs on.
audio=dummy
if start_show; then
    sleep 0.5
    xdotool key Right space Left
    sleep 1
    seen=$(title)
    [ "$seen" = "Molvaren by Zon & Quendrell" ] || fail "without --rehearse the title became \"$seen\""
    kill -0 "$show_pid" 2>/dev/null || fail "without --rehearse the show ended on Right, Space or Left"
    xdotool key Escape
    wait_for_exit "$show_pid" 10
    show_pid=
    [ "$exit_status" = 0 ] || fail "plain run: status $exit_status, expected 0; stderr: $(cat "$work/err")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: with --rehearse Right, Left and Space move and hold the show and the title says where it is;" \
    "without it they change nothing"
