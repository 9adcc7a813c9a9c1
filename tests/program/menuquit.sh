#!/usr/bin/env bash
# The program's end after its menus: in a window (on the X display the test
# runs under), with a fresh data folder, the menus start; once the main menu
# shows, a person's keys (through the X server's test extension) go down to
# "Tables" and open it, which loads the notification manager's data (its
# pictures are GUI textures); then the player quits (SIGTERM, as the desktop
# asks) and the run must exit 0, the end letting go of everything while the
# GUI and the engine are still there.
# Arguments: the program.
set -u
program=$1
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
needDisplay

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/share

# Waits (at most the seconds) until the output holds the text.
waitFor() {
    local text=$1 seconds=$2
    for _ in $(seq 1 "$seconds"); do
        grep -qF "$text" "$work/out" && return 0
        sleep 1
    done
    return 1
}

"$program" --frames 1000000 --log-level info >"$work/out" 2>&1 &
pid=$!
if ! waitFor "road: main menu" 300; then
    fail "the main menu was not reached: $(tail -20 "$work/out")"
else
    sleep 3
    # "Tables" is the third button of the root screen's menu, below "Play".
    xkeys Down Down Return
    waitFor "notification data version" 120 ||
        fail "\"Tables\" did not load the notification data: $(tail -20 "$work/out")"
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the quit after the menus exited $status, not 0: $(tail -20 "$work/out")"
grep -q "quit requested" "$work/out" || fail "the quit was not asked for: $(tail -20 "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "the program quits with exit 0 after \"Tables\" loaded the notification data"
