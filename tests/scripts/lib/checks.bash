# What the script tests share: the programs they need built, a scratch folder
# removed at exit, and failures counted so that one run reports all of them.
# A script ends with: [ "$failures" -eq 0 ] || exit 1

# need_built PROGRAM...: ends the test at once when one has not been built.
need_built() {
    local program
    for program in "$@"; do
        [ -x "$program" ] || { echo "FAIL: $program has not been built" >&2; exit 1; }
    done
}

# start_work: makes the scratch folder $work, removed at exit together with
# the program whose pid the test keeps in $pid, if it still runs.
start_work() {
    work=$(mktemp -d)
    pid=
    trap end_work EXIT
}

end_work() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}

failures=0

# fail MESSAGE...: reports one failure and goes on.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
