# Shared by the desktop tests: a virtual X display and a private PulseAudio
# server of their own, each started in the test's scratch directory and
# stopped by its process id. The caller sets `work` (the scratch directory)
# and stops what it started with stop_desktop (from its exit trap).

xvfb_pid=
pulse_pid=

# need_tools TOOL...: exits with 77 (skipped) when one of them is missing.
need_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (make test installs what the tests need: scripts/deps.sh test)"
            exit 77
        fi
    done
}

# start_xvfb WIDTHxHEIGHT: a free display of our own at that size, with an
# authority cookie, as DISPLAY. -noreset keeps the server as it is when a
# client disconnects.
start_xvfb() {
    local size=$1 n i cookie
    export XAUTHORITY="$work/Xauthority"
    for ((n = 117; n < 200; n++)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
        touch "$XAUTHORITY"
        xauth -q -f "$XAUTHORITY" add ":$n" MIT-MAGIC-COOKIE-1 "$cookie"
        Xvfb ":$n" -screen 0 "${size}x24" -noreset -nolisten tcp -auth "$XAUTHORITY" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        for ((i = 0; i < 100; i++)); do
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        stop_xvfb
    done
    echo "FAIL: could not start Xvfb on any display from :117 to :199: $(cat "$work/xvfb.log")" >&2
    return 1
}

# find_show_window: prints the id of the show's visible window once it has
# appeared, within about 15 s; fails if it does not. Each search is tried again:
# while the media library starts it opens and closes windows of its own, and a
# search that meets one as it closes ends with an X error (BadWindow).
find_show_window() {
    local i id
    for ((i = 0; i < 75; i++)); do
        id=$(xdotool search --onlyvisible --name '^Molvaren by Zon & Quendrell$' 2>/dev/null | head -1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# end_process PID: ends a process this shell started and waits for it.
end_process() {
    kill -TERM "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

stop_xvfb() {
    [ -z "$xvfb_pid" ] || end_process "$xvfb_pid"
    xvfb_pid=
    unset DISPLAY
}

# start_pulseaudio: a PulseAudio server of our own, no system daemon: its
# socket, runtime and state files in $work/pulse, one mono 16-bit 44,100 Hz
# null sink named molvaren_test as its only output (record its monitor,
# molvaren_test.monitor), and clients pointed at it (PULSE_SERVER) that never
# start a server of their own.
start_pulseaudio() {
    local pulse="$work/pulse" i
    mkdir -p "$pulse/runtime" "$pulse/state"
    cat >"$pulse/server.pa" <<EOF
load-module module-null-sink sink_name=molvaren_test rate=44100 channels=1 format=s16le
load-module module-native-protocol-unix socket=$pulse/socket auth-anonymous=1
set-default-sink molvaren_test
EOF
    echo "autospawn = no" >"$pulse/client.conf"
    export PULSE_RUNTIME_PATH="$pulse/runtime" PULSE_STATE_PATH="$pulse/state"
    export PULSE_CLIENTCONFIG="$pulse/client.conf" PULSE_SERVER="unix:$pulse/socket"
    # Without DISPLAY, so that it does not look for a session bus through X.
    env -u DISPLAY pulseaudio -n -F "$pulse/server.pa" --daemonize=no --use-pid-file=no --exit-idle-time=-1 \
        --realtime=no --high-priority=no --log-target="file:$pulse/server.log" >/dev/null 2>&1 &
    pulse_pid=$!
    for ((i = 0; i < 100; i++)); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$pulse_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "FAIL: the private PulseAudio server did not start: $(cat "$pulse/server.log" 2>/dev/null)" >&2
    return 1
}

stop_pulseaudio() {
    [ -z "$pulse_pid" ] || end_process "$pulse_pid"
    pulse_pid=
}

stop_desktop() {
    stop_pulseaudio
    stop_xvfb
}
