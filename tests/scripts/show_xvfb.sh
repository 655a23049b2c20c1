#!/usr/bin/env bash
# Opens the real show window on a virtual X display (Xvfb) with a small data
# set of our own, checks the window's caption and size, takes screenshots
# until the picture is the expected frame (black bars, doubled pixels, second
# rows at half the index, exact grey levels under the plain ramp and, in a
# second run, under the contrast ramp the scene timeline switches to), checks
# that other keys leave the show running, and ends it with Escape and, in the
# second run, with a mouse click. These two runs fix the window's scale at 1;
# a third, on a 2560 x 1440 desktop, leaves the scale to the show, which opens
# its window twice as large with every pixel a sharp 2 x 2 square. Skipped
# (77) where Xvfb or its tools are missing.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/scripts/lib/data_set.bash"
source "$source_dir/tests/scripts/lib/checks.bash"
source "$source_dir/tests/scripts/lib/desktop.bash"
show="$build/molvaren"
need_built "$show"
need_tools Xvfb xauth xdpyinfo xwininfo xdotool import-im6.q16 convert-im6.q16

# With the sanitizers built in, leave out the leak check here: the X11 and
# D-Bus libraries the media library loads for a real window leave small
# blocks behind, some in libraries already unloaded at exit. The headless test
# runs the show itself under the leak check.
export LSAN_OPTIONS="detect_leaks=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
show_pid=
cleanup() {
    [ -n "$show_pid" ] && kill -KILL "$show_pid" 2>/dev/null
    stop_desktop
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 800x600

make_data_set "$work/plain"
make_data_set "$work/contrast" contrast

# expected_frame GAIN OFFSET: the window's expected pixels as raw RGB under
# the grey ramp level = index * GAIN - OFFSET (clamped): 48 black rows, then
# each picture row twice, its pixels doubled, the second time at half the
# index, then 48 black rows. The picture is the data set's final picture:
# pixel (x, y) = (x + y) mod 256.
expected_frame() {
    perl -e '
        my ($gain, $offset) = @ARGV;
        my @level = map { my $l = $_ * $gain - $offset; $l < 0 ? 0 : $l > 255 ? 255 : $l } 0 .. 255;
        my $black = "\0" x (640 * 3);
        print $black for 1 .. 48;
        for my $y (0 .. 191) {
            my @v = map { (($_ >> 1) + $y) % 256 } 0 .. 639;
            print pack("C*", map { ($level[$_]) x 3 } @v);
            print pack("C*", map { ($level[$_ >> 1]) x 3 } @v);
        }
        print $black for 1 .. 48;
    ' "$1" "$2"
}
expected_frame 1 0 >"$work/plain-640x480.rgb"
expected_frame 16 1920 >"$work/contrast-640x480.rgb"

# describe_difference ACTUAL EXPECTED WIDTH: the first pixel where the two
# frames differ, with both values.
describe_difference() {
    local byte
    byte=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p')
    [ -n "$byte" ] || { echo "sizes differ: $(stat -c %s "$1") bytes"; return; }
    local pixel=$(((byte - 1) / 3))
    local x=$((pixel % $3)) y=$((pixel / $3))
    echo "first difference at window pixel ($x, $y):" \
        "actual $(od -An -tu1 -j $((pixel * 3)) -N3 "$1" | xargs)," \
        "expected $(od -An -tu1 -j $((pixel * 3)) -N3 "$2" | xargs)"
}

# run_show RAMP HOW SIZE ENV...: starts the show with the environment changed
# by ENV (as env(1) takes it) on the data set that ends under RAMP (plain or
# contrast), checks that the window is SIZE (WIDTHxHEIGHT) and its picture,
# sends keys that must be ignored, then ends the show with HOW (escape or
# click) and expects status 0.
run_show() {
    local ramp=$1 how=$2 size=$3
    shift 3
    local expected="$work/$ramp-$size.rgb"
    (cd "$work/$ramp" && SDL_AUDIODRIVER=dummy exec env "$@" "$show" >"$work/out" 2>"$work/err") &
    show_pid=$!
    local id
    id=$(find_show_window) || true
    if [ -z "$id" ]; then
        fail "$how: no window named \"Molvaren by Zon & Quendrell\" appeared; stderr: $(cat "$work/err")"
        return
    fi
    local name
    name=$(xdotool getwindowname "$id")
    [ "$name" = "Molvaren by Zon & Quendrell" ] || fail "$how: caption is \"$name\""
    local geometry
    geometry=$(xwininfo -id "$id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    [ "$geometry" = "$size" ] || fail "$how: window is $geometry, expected $size"

    # The song reaches the final picture within a fraction of a second.
    local i matched=no
    for ((i = 0; i < 40; i++)); do
        import-im6.q16 -window "$id" "$work/shot.png" 2>/dev/null || true
        convert-im6.q16 "$work/shot.png" -depth 8 "rgb:$work/shot.rgb" 2>/dev/null || true
        if cmp -s "$work/shot.rgb" "$expected"; then
            matched=yes
            break
        fi
        sleep 0.25
    done
    if [ "$matched" = no ]; then
        cp "$work/shot.png" "$build/show_xvfb_$ramp-$size.png" 2>/dev/null || true
        fail "$how: the window never showed the expected $size frame under the $ramp ramp;" \
            "$(describe_difference "$work/shot.rgb" "$expected" "${size%x*}")" \
            "(last screenshot: $build/show_xvfb_$ramp-$size.png)"
    fi

    # Other keys, key and button releases and mouse motion leave the show
    # running. With no window manager the keyboard follows the pointer.
    xdotool mousemove --window "$id" 100 100 key a Return space F4 keyup Escape
    xdotool mousemove --window "$id" 320 240 mouseup 1 mousemove --window "$id" 330 250
    sleep 0.5
    kill -0 "$show_pid" 2>/dev/null || fail "$how: the show ended on a key other than Escape"

    case $how in
        escape) xdotool mousemove --window "$id" 320 240 key Escape ;;
        click) xdotool mousemove --window "$id" 320 240 click 1 ;;
    esac
    wait_for_exit "$show_pid" 10
    show_pid=
    [ "$exit_status" = 0 ] || fail "$how: status $exit_status, expected 0; stderr: $(cat "$work/err")"
}

run_show plain escape 640x480 SDL12COMPAT_WINDOW_SCALING=1
run_show contrast click 640x480 SDL12COMPAT_WINDOW_SCALING=1

# On a 2560 x 1440 desktop the largest whole scale within three quarters of
# it is 2 (1080 / 480 = 2.25): a 1280 x 960 window, each surface pixel shown
# as a 2 x 2 square of the same grey (nearest-pixel scaling).
stop_xvfb
start_xvfb 2560x1440
convert-im6.q16 -size 640x480 -depth 8 "rgb:$work/plain-640x480.rgb" -sample 200% -depth 8 \
    "rgb:$work/plain-1280x960.rgb"
run_show plain escape 1280x960 -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD

[ "$failures" -eq 0 ] || exit 1
echo "ok: the window shows the frame as expected, at scale 1 and scaled to the desktop, and ends on Escape" \
    "and on a click"
