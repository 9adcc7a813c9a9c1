#!/usr/bin/env bash
# The bundled content logs no warning at the default level in a whole
# headless game of the sample table (the program's road in a window checks
# its own log: ProgramRoad in the table host's drawing tests). A warning or
# an error line on either stream, or in the log file, fails the run and is
# shown.
# Arguments: the program.
set -u
program=$1
. "$(dirname "$0")/expect.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset ZORUZOZ_LOG_LEVEL

# The lines of the log at warning level or above ("warning CHANNEL: ...").
loud() { grep -E '^(warning|error) ' "$@"; }

# Each run on a fresh data folder, as a first start.
run() {
    local name=$1
    shift
    export XDG_DATA_HOME=$work/$name
    "$@" >"$work/$name.out" 2>&1
    local status=$?
    [ "$status" -eq 0 ] || fail "$name: exited $status: $(tail -5 "$work/$name.out")"
    grep -q '^game over at ' "$work/$name.out" || fail "$name: the game did not end: $(tail -5 "$work/$name.out")"
    if loud "$work/$name.out" >"$work/$name.loud"; then
        fail "$name: the log has warnings: $(cat "$work/$name.loud")"
    fi
    local logfile=$XDG_DATA_HOME/zoruzoz/zoruzoz.log
    [ -f "$logfile" ] || fail "$name: no log file"
    if [ -f "$logfile" ] && loud "$logfile" >/dev/null; then
        fail "$name: the log file has warnings: $(loud "$logfile")"
    fi
}

run headless "$program" --headless

[ "$failures" -eq 0 ] || exit 1
echo "quiet log: no warnings"
