#!/usr/bin/env bash
# The menus worked by keys alone, as a person with a keyboard (or a game
# pad's d-pad, A and B, which the program reads as the same moves) works
# them: in a window on the X display the test runs under, signed in to our
# game server, the arrows, Enter and Backspace walk from the splash through
# the carousel's three tables, the top row, the store, a store item and its
# confirmation, back to the main menu, the table screen and the tutorial
# offer to the table. The program's log at the info level tells which
# screen shows and which component holds the focus ("screens" channel):
# each step waits for what a person would see.
# Arguments: the program, the game server.
set -u
program=$1
server=$2
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
needDisplay

work=$(mktemp -d)
. "$(dirname "$0")/menusession.sh"
startServer
startProgram
awaitMainMenu

# The carousel: Right and Left move the focus over the three tables.
declare -A seen=()
for _ in 1 2 3 4; do
    press Right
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

# The store, one of its items and the item's confirmation, left by Cancel.
openConfirmation TableCinder "first table"
reach PopupScreens Cancel 3 Right || stop "the arrows never reached the confirmation's Cancel"
setMark
press Return
waitFor "info screens: PopupScreens closes ConfirmStoreScreen" 60 || stop "Cancel did not close the confirmation"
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
first=$(focusOf Screens)
press Down
[ "$(focusOf Screens)" != "$first" ] || stop "Down did not move the table screen's focus off $first"
reach Screens "$first" 4 Up || stop "Up did not bring the focus back to $first"
setMark
press Return
waitFor "info screens: box: " 60 || stop "Play did not offer the tutorial"
press BackSpace
waitFor "road: table" 300 || stop "No to the tutorial did not lead to the table"

[ "$failures" -eq 0 ] || exit 1
echo "the keys alone walked the carousel, the top row, the store, an item and its confirmation, the table screen and Play"
