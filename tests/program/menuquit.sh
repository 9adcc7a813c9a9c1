#!/usr/bin/env bash
# The program's end after its menus opened the table collection: in a window
# (on the X display the test runs under), with a fresh data folder and our
# game server carrying the store tables, the main menu's first opening finds
# base tables 1 and 3 missing and shows the start-up screen; a person's keys
# (through the X server's test extension) press its Download and answer Yes
# to the size question, the two tables download into the data folder, and
# the table collection ("CollectionScreen") opens. The program's log at the
# info level tells which screen shows ("screens" channel). Then the player
# quits (SIGTERM, as the desktop asks) and the run must exit 0, the end
# letting go of everything while the GUI and the engine are still there.
# Arguments: the program, the game server, the folder of the store tables.
set -u
program=$1
server=$2
content=$3
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
needDisplay
. "$(dirname "$0")/menuwalk.sh"

for table in 1 3; do
    [ -f "$content/StoreTable$table.qvp" ] || { echo "no store table $table in $content (the build's content)"; exit 1; }
done

startGameServer "$server" --content "$content"

# The server's own certificate authority, so that its mirrors' https is
# verified.
ZORUZOZ_CA_FILE=$work/server/ca.pem "$program" --frames 1000000 --log-level info \
    --online-settings "$work/server/client.cfg" >"$work/out" 2>&1 &
programPid=$!

waitFor "road: main menu" 300 || stop "the main menu was not reached"
waitFor "info screens: Screens shows StartupScreen" 120 || stop "the missing base tables did not bring the start-up screen"
waitFor "info screens: Screens focus on Download" 60 || stop "the start-up screen's Download was not focused"
sleep 2
setMark
xkeys Return
waitFor "info screens: box: " 60 || stop "Download did not ask about the download's size"
sleep 2
# Yes is the question's first button, focused.
setMark
xkeys Return
waitFor "info screens: Screens shows CollectionScreen" 300 || stop "the download did not open the table collection"
for table in 1 3; do
    [ -f "$XDG_DATA_HOME/zoruzoz/Library/StoreTable$table.qvp" ] || fail "table $table was not downloaded"
done
sleep 3

kill -TERM "$programPid"
wait "$programPid"
status=$?
programPid=
[ "$status" -eq 0 ] || fail "the quit after the menus exited $status, not 0: $(tail -20 "$work/out")"
grep -q "quit requested" "$work/out" || fail "the quit was not asked for: $(tail -20 "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "the program quits with exit 0 after the start-up download opened the table collection"
