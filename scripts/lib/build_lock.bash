# Builds that CI may start early in the background and that a later stage
# needs: each configures and compiles while holding a lock on its directory,
# so a stage whose build is still under way elsewhere waits for it and then
# finds it done. Sourced by ci-sanitizers.sh and compare-builds.sh.

# locked DIR COMMAND...: COMMAND run while holding DIR's build lock.
locked() {
    mkdir -p "$1"
    (flock 9; "${@:2}") 9>"$1/.build.lock"
}
