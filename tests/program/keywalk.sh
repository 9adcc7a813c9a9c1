#!/usr/bin/env bash
# The menus worked by keys alone, as a person with a keyboard (or a game
# pad's d-pad, A and B, which the program reads as the same moves) works
# them: in a window on the X display the test runs under, signed in to our
# game server, the arrows, Enter and Backspace walk from the splash through
# the carousel's three tables, the top row, the store, a store item and its
# confirmation, back to the main menu, the table screen and the tutorial
# offer to the table, a game there (its offer to continue declined, its
# initials entered) and its result, and back to the main menu. The focus
# shows from the first key, and at once on a screen a key opened. The
# program's log at the info level tells which screen shows, which
# component holds the focus and how the game goes ("screens" channel):
# each step waits for what a person would see.
# Arguments: the program, the game server.
set -u
program=$1
server=$2
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
needDisplay
. "$(dirname "$0")/menuwalk.sh"

startGameServer "$server"

"$program" --frames 1000000 --log-level info --online-settings "$work/server/client.cfg" >"$work/out" 2>&1 &
programPid=$!

kill -0 "$programPid" 2>/dev/null || sleep 1
waitFor "info screens: Screens shows KORTableCollectionScreen" 300 || stop "the main menu did not show"
waitFor "road: main menu" 60 || stop "the main menu did not settle"
sleep 3

# The carousel: Right and Left move the focus over the three tables.
declare -A seen=()
for _ in 1 2 3 4; do
    press Right
    focusDrawn Screens || stop "the first key did not show the focus"
    seen[$(focusOf Screens)]=1
done
for table in Button01 Button02 Button03; do
    [ -n "${seen[$table]:-}" ] || stop "Right never focused the carousel's $table (saw: ${!seen[*]})"
done
before=$(focusOf Screens)
press Left
case $(focusOf Screens) in
Button0[123]) [ "$(focusOf Screens)" != "$before" ] || stop "Left left the focus on $before" ;;
*) stop "Left took the focus off the carousel to $(focusOf Screens)" ;;
esac

# The top row: Up, then Right along it to each of its buttons.
press Up
seen=()
for _ in 1 2 3 4 5 6; do
    seen[$(focusOf Screens)]=1
    press Right
done
for button in Options Help Trophy Leaderboards; do
    [ -n "${seen[$button]:-}" ] || stop "the top row's $button was never focused (saw: ${!seen[*]})"
done
press Down
case $(focusOf Screens) in
Button0[123]) ;;
*) stop "Down from the top row did not come to the carousel but to $(focusOf Screens)" ;;
esac

# The store, one of its items and the item's confirmation, left by Backspace.
# Store stands below the carousel's right end: Down from each table in turn
# until it is focused (Down from the others wraps to the top row, and Down
# again comes back to the carousel).
for table in Button01 Button02 Button03; do
    reach Screens "$table" 4 Right || stop "the arrows never came to the carousel's $table"
    press Down
    [ "$(focusOf Screens)" = Store ] && break
    press Down
done
[ "$(focusOf Screens)" = Store ] || stop "Down from no table reached Store"
setMark
press Return
waitFor "info screens: Screens shows KORStoreScreen" 60 || stop "Enter on Store did not open the store"
sleep 2
focusDrawn Screens || stop "the store, opened by Enter, does not show its focus"
reach Screens TableCinder 8 Right Down || stop "the arrows never reached the store's first table"
setMark
press Return
waitFor "info screens: PopupScreens shows ConfirmStoreScreen" 60 || stop "Enter on the table's item did not ask to buy it"
sleep 2
focusDrawn PopupScreens || stop "the purchase confirmation, opened by Enter, does not show its focus"
reach PopupScreens Cancel 3 Right || stop "the arrows never reached the confirmation's Cancel"
setMark
press BackSpace
waitFor "info screens: PopupScreens closes ConfirmStoreScreen" 60 || stop "Backspace did not close the confirmation"
setMark
press BackSpace
waitFor "info screens: Screens shows KORTableCollectionScreen" 60 || stop "Backspace did not lead back from the store"
sleep 2

# The table the program carries: its table screen, Play, the tutorial offer
# answered No with Backspace, the table.
reach Screens Button02 6 Right || stop "the arrows never came back to table 2"
setMark
press Return
waitFor "info screens: Screens shows TableScreen" 60 || stop "Enter on table 2 did not open its table screen"
sleep 2
focusDrawn Screens || stop "the table screen, opened by Enter, does not show its focus"
first=$(focusOf Screens)
press Down
[ "$(focusOf Screens)" != "$first" ] || stop "Down did not move the table screen's focus off $first"
reach Screens "$first" 4 Up || stop "Up did not bring the focus back to $first"
setMark
press Return
waitFor "info screens: box: " 60 || stop "Play did not offer the tutorial"
press BackSpace
waitFor "road: table" 300 || stop "No to the tutorial did not lead to the table"
sleep 2

# A game by keys: Enter confirms a box the table shows and starts the game;
# each ball is fired by itself from the plunger after a while, and three
# hard nudges (Shift with D) tilt the table, so each ball soon drains.
lastOf() { grep -E "info screens: ($1)" "$work/out" | tail -1; }
boxShows() { lastOf "box: |the box closes" | grep -qF "box: "; }
# Signed in, the game's end may first offer to continue: Backspace declines.
for _ in $(seq 1 240); do
    lastOf "the initials entry|shows ResultScreen" | grep -qE "entry opens|ResultScreen" && break
    if lastOf "PopupScreens (shows|closes) BuyInPopupScreen" | grep -qF "shows"; then
        focusDrawn PopupScreens || stop "the offer to continue, shown after keys, does not show its focus"
        press BackSpace
    elif boxShows || ! lastOf "the game starts|the game ends" | grep -qF "starts"; then
        press Return
    else
        press Shift_L+d
    fi
done
lastOf "the game starts" | grep -q . || stop "Enter did not start a game"
if lastOf "PopupScreens (shows|closes) BuyInPopupScreen" | grep -qF "shows"; then
    stop "Backspace did not decline the offer to continue"
fi
# The score enters the table's high scores (the sample table's list is not
# full): Enter picks each letter and confirms the entry.
if lastOf "the initials entry" | grep -qF "opens"; then
    for _ in $(seq 1 8); do
        lastOf "the initials entry" | grep -qF "closes" && break
        press Return
    done
    lastOf "the initials entry" | grep -qF "closes" || stop "Enter did not close the initials entry"
fi
waitFor "info screens: PauseScreens shows ResultScreen" 120 || stop "the game's end did not show its result"
sleep 3
focusDrawn PauseScreens || stop "the result, opened after keys, does not show its focus"

# The result: the arrows reach "Main menu" (its button "Home"); Enter goes
# back (a first Enter may only skip the count).
reach PauseScreens Home 6 Right || stop "the arrows never reached the result's Main menu"
setMark
for _ in 1 2 3; do
    press Return
    since | grep -qE "info screens: (PauseScreens (closes|shows LoadingScreen)|Screens shows)" && break
done
waitFor "info screens: Screens shows KORTableCollectionScreen" 300 || stop "Main menu did not lead back to the main menu"
waitFor "info screens: Screens focus on " 60 || stop "the main menu took no focus after the game"
sleep 2
focusDrawn Screens || stop "the main menu, opened by Enter after the game, does not show its focus"

# Our own content logs no warning on the way. Two lines are the set-up's,
# not the content's: a machine without a sound device, and this server's
# answer to the size query of the base tables the device lacks (it is
# started without table packages, so it has none: "notfound").
if grep -E '^(warning|error) ' "$work/out" | grep -v -e 'qv.audio: audio output: no audio device' \
    -e 'store: table-file size query: the server did not answer "ok" (status: notfound)' >"$work/loud"; then
    stop "the walk's log has warnings: $(head -5 "$work/loud")"
fi
[ "$failures" -eq 0 ] || exit 1
echo "the keys alone walked the carousel, the top row, the store, an item and its confirmation, the table screen, a game, its result and back to the main menu"
