#!/usr/bin/env bash
# A damaged table chosen in the menus: in a window on the X display the test
# runs under, the program's tables come from a library folder whose table 2
# (the program's own, the sample table) has its model cut short deep past
# its header (the catalogue lists it). The player opens it from the carousel
# and plays it by keys: the load is refused without a stop, a box tells the
# player, the main menu is back
# and works, the package is set aside to be downloaded again, one log line
# names the package and its member, and the run ends with exit 0.
# It runs signed in to our game server, as a person online.
# Arguments: the program, the game server, the qvpack tool, table 2's packed
# folder (the build's stage).
set -u
program=$1
server=$2
qvpack=$3
stage=$4
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
. "$(dirname "$0")/menuwalk.sh"
needDisplay

mkdir -p "$work/stage" "$work/tables"
cp -r "$stage/." "$work/stage/"
truncate -s -2000 "$work/stage/gfx/table.qvm"
"$qvpack" -q -o "$work/tables/StoreTable2.qvp" --dir "$work/stage" || { echo "cannot pack the damaged table"; exit 1; }

startGameServer "$server"

"$program" --frames 1000000 --log-level info --library "$work/tables" --online-settings "$work/server/client.cfg" \
    >"$work/out" 2>&1 &
programPid=$!

waitFor "info screens: Screens shows KORTableCollectionScreen" 300 || stop "the main menu did not show"
waitFor "road: main menu" 60 || stop "the main menu did not settle"
sleep 3

# The table the library holds: its table screen, Play, the tutorial offer
# answered No with Backspace.
reach Screens Button02 6 Right || stop "the arrows never came to table 2"
setMark
press Return
waitFor "info screens: Screens shows TableScreen" 60 || stop "Enter on table 2 did not open its table screen"
sleep 2
setMark
press Return
waitFor "info screens: box: " 60 || stop "Play did not offer the tutorial"
setMark
press BackSpace
waitFor "info screens: box: This table could not be loaded" 300 || stop "the refused table was not told in a box"
waitFor "info screens: Screens shows KORTableCollectionScreen" 60 || stop "the main menu did not come back"
kill -0 "$programPid" 2>/dev/null || stop "the program ended"
grep -q "fatal stop" "$work/out" && stop "the damaged table stopped the program"
# The box goes with Enter; the main menu works on.
setMark
press Return
sleep 2
reach Screens Button02 6 Right Left || stop "the arrows no longer move over the carousel"

line="table package $work/tables/StoreTable2.qvp: not loaded, its member gfx/table.qvm does not load ("
[ "$(grep -c -F "$line" "$work/out")" = 1 ] || fail "the damaged table is not named once: $(grep -F "table package" "$work/out")"
[ -f "$work/tables/StoreTable2.qvp.damaged" ] && [ ! -e "$work/tables/StoreTable2.qvp" ] ||
    fail "the damaged package was not set aside"

kill -TERM "$programPid"
wait "$programPid"
status=$?
programPid=
[ "$status" -eq 0 ] || fail "the run after the refused table exited $status, not 0: $(tail -20 "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "a damaged library table chosen in the menus is refused with a box, set aside, and the menus go on"
