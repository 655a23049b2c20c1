# Shared by the script tests: builds a small, complete and valid data set of
# our own in a directory, and a few helpers around it.

# bytes N VALUE: N bytes of VALUE (0-255) on standard output.
bytes() {
    head -c "$1" /dev/zero | tr '\0' "\\$(printf '%03o' "$2")"
}

# word_be N: a 16-bit big-endian word.
word_be() {
    printf "\\$(printf '%03o' $(($1 >> 8)))\\$(printf '%03o' $(($1 & 255)))"
}

# make_module FILE [contrast]: a four-channel "M.K." module of three
# patterns that reaches the final picture at once and stays there. Order 0
# plays pattern 0: row 0 (position 0, which releases the show's start-up
# wait) starts a short looping sample, row 1 jumps (effect B) to order 24.
# Order 24 plays pattern 1, a note on row 0, and the song's restart entry is
# 24, so from then on the position stays within 2400-2463 for as long as the
# show runs (the song ends, and the show with it, after about two minutes). With "contrast", row 1 of order 0 jumps to order 8 instead:
# position 800 switches the palette to the contrast ramp, and row 15 of order 8
# (pattern 2) jumps on to order 24, so the final picture shows under that ramp.
# The 16 rows at 800-815 last about 1.9 s, so a show held up for a moment on a
# busy machine still draws one of them and switches.
# The title and the 31 sample headers of the test modules: sample 1 is 32
# bytes, looping whole at volume 64; the others are empty.
sample_headers() {
    bytes 20 0                       # title
    bytes 22 0                       # sample 1: name
    word_be 16                       #   length in words (32 bytes)
    printf '\000\100'                #   finetune 0, volume 64
    word_be 0                        #   loop start
    word_be 16                       #   loop length in words
    bytes $((30 * 30)) 0             # samples 2..31 unused
}

make_module() {
    local file=$1 first_jump='\030'
    [ "${2:-}" = contrast ] && first_jump='\010'
    {
        sample_headers
        printf '\031\030'                # song length 25, restart entry 24
        printf '\000'                    # order list: 0, then 1 everywhere but entry 8
        bytes 7 1
        printf '\002'
        bytes 119 1
        printf 'M.K.'
        # Pattern 0. Row 0: channel 0 plays sample 1 at period 428.
        printf '\001\254\020\000'
        bytes 12 0
        # Row 1: channel 1 jumps.
        printf "\\000\\000\\000\\000\\000\\000\\013$first_jump"
        bytes $((1024 - 24)) 0
        # Pattern 1. Row 0: channel 0 plays sample 1 at period 428, channel
        # 2 marks a pattern loop (E60) that row 63 repeats 15 times (E6F), so
        # the song plays 16 x 64 rows, about two minutes, before it comes back.
        printf '\001\254\020\000'
        bytes 4 0
        printf '\000\000\016\140'
        bytes $((1016 - 12)) 0
        printf '\000\000\016\157'
        bytes 4 0
        # Pattern 2. Row 15: channel 1 jumps to order 24.
        bytes $((15 * 16)) 0
        printf '\000\000\000\000\000\000\013\030'
        bytes $((1024 - 15 * 16 - 8)) 0
        # Sample 1: a square wave.
        bytes 16 64
        bytes 16 192
    } > "$file"
}

# make_final_picture FILE: 320 x 192 grey pixels, pixel (x, y) = (x + y) mod 256.
# (perl-base is part of every Debian system.)
make_final_picture() {
    perl -e 'for $y (0..191) { print pack("C*", map { ($_ + $y) % 256 } 0..319) }' > "$1"
}

# make_data_set DIR [contrast]: DIR/data with the eleven files, each exactly
# the size its layout implies. The animations are black; the module is
# make_module's.
make_data_set() {
    local data="$1/data"
    mkdir -p "$data"
    make_module "$data/tehas2.mod" "${2:-}"
    local name
    for name in dd onnettomuus; do bytes 640000 0 > "$data/$name.raw"; done
    for name in na_eka na_toka paa siunaus ukko; do bytes 320000 0 > "$data/$name.raw"; done
    bytes 65536 0 > "$data/ratas.raw"
    bytes 21056 0 > "$data/kooste.raw"
    make_final_picture "$data/molvaren.raw"
}

# cell SAMPLE PERIOD EFFECT PARAM: one four-byte pattern cell.
cell() {
    local sample=$1 period=$2 effect=$3 param=$4
    printf "\\$(printf '%03o' $(((sample & 0xF0) | (period >> 8))))"
    printf "\\$(printf '%03o' $((period & 0xFF)))"
    printf "\\$(printf '%03o' $((((sample & 0x0F) << 4) | effect)))"
    printf "\\$(printf '%03o' "$param")"
}

# make_short_module FILE: a song that passes through every scene of the score
# and reaches the show's end, position 2548, after 148 ticks (2.96 s).
# Orders 0-24 play pattern 0: row 0 at speed 2 (F02), row 1 breaks to the next
# order (D00), so each order lasts four ticks. Order 25 plays pattern 1 at
# speed 1 (F01): row 48, position 2548, begins at tick 100 + 48 = 148.
make_short_module() {
    {
        sample_headers
        printf '\032\177'                # song length 26, restart byte 127
        bytes 25 0                       # orders 0-24: pattern 0
        printf '\001'                    # order 25: pattern 1
        bytes $((128 - 26)) 0
        printf 'M.K.'
        # Pattern 0.
        cell 1 428 0 0; cell 0 0 15 2; bytes 8 0
        cell 0 0 0 0; cell 0 0 13 0; bytes 8 0
        bytes $((1024 - 32)) 0
        # Pattern 1.
        cell 1 214 0 0; cell 0 0 15 1; bytes 8 0
        bytes $((1024 - 16)) 0
        # Sample 1: a square wave.
        bytes 16 64
        bytes 16 192
    } >"$1"
}

# The eleven files, in load order.
data_files=(tehas2.mod dd.raw na_eka.raw na_toka.raw onnettomuus.raw paa.raw siunaus.raw ukko.raw
            ratas.raw kooste.raw molvaren.raw)

# wait_for_exit PID SECONDS: waits for PID, a child of this shell, to end and
# sets exit_status to its status, or to "timeout" (killing it) if it is still
# running after SECONDS. Not for use inside $(...): only this shell can wait.
wait_for_exit() {
    local pid=$1 limit=$2 i
    exit_status=timeout
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            exit_status=0
            wait "$pid" || exit_status=$?
            return
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# run_show_briefly PROGRAM FOLDER SECONDS: starts the show PROGRAM in FOLDER
# on SDL's dummy drivers (output in $work/out and $work/err), and fails unless
# it is still running after SECONDS and then ends with status 0 on SIGTERM.
# The show's process is $pid meanwhile, which end_work kills if the test ends
# early.
run_show_briefly() {
    local program=$1 folder=$2 seconds=$3 status
    (cd "$folder" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "$program" >"$work/out" 2>"$work/err") &
    pid=$!
    sleep "$seconds"
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        wait_for_exit "$pid" 10
        [ "$exit_status" = 0 ] || fail "$program: status $exit_status, expected 0; stderr: $(cat "$work/err")"
    else
        status=0
        wait "$pid" || status=$?
        fail "$program ended by itself within $seconds s (status $status): $(cat "$work/err")"
    fi
    pid=
}
