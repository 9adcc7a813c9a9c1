#!/usr/bin/env bash
# The screens that open only online, reached in the program as a person
# reaches them: in a window on the X display the test runs under, signed in
# to our game server, which serves the store tables from its content folder.
#   1. A fresh start with tables 1 and 3 missing stops at the start-up
#      screen; its Download asks for the size, Yes fetches both tables under
#      one progress popup and the table collection opens, each showing its
#      focus at once; both packages are in the Library folder.
#   2. A fresh start whose start-up screen is left with Backspace: the main
#      menu shows its focus at once; on the carousel, Enter on table 3 asks
#      for its download, Yes fetches it under its progress box and its table
#      screen opens, showing its focus at once.
#   3. The program's own player plays an online game to its end: when the
#      last ball is lost the continue offer (the buy-in popup) opens, and the
#      game ends once it is declined.
# The program's log at the info level tells which screen shows, the focus
# and the text of each box ("screens" channel); each step waits for it.
# Arguments: the program, the game server, the content folder.
set -u
program=$1
server=$2
content=$3
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
. "$(dirname "$0")/menuwalk.sh"
needDisplay

stopProgram() {
    if [ -n "$programPid" ]; then
        kill -TERM "$programPid" 2>/dev/null && wait "$programPid"
        programPid=
    fi
}

startGameServer "$server" --content "$content"
# The mirrors' https is verified against the server's own authority.
export ZORUZOZ_CA_FILE=$work/server/ca.pem

folder=
# Starts the program, its log named by the first argument, on the data
# folder named by the second (a new one is a new player), with the options.
start() {
    stopProgram
    screenLog=$work/$1.out
    folder=$work/$2
    shift 2
    XDG_DATA_HOME=$folder "$program" --log-level info --online-settings "$work/server/client.cfg" "$@" \
        >"$screenLog" 2>&1 &
    programPid=$!
    mark=0
}
installed() { [ -f "$folder/zoruzoz/Library/$1.qvp" ]; }

# 1. The start-up screen, its download and the table collection.
start startup first --frames 1000000
waitFor "info screens: Screens shows StartupScreen" 300 || stop "a start without tables 1 and 3 did not stop at the start-up screen"
waitFor "info screens: Screens focus on Download" 30 || stop "the start-up screen's Download did not take the focus"
sleep 2
setMark
press Return
waitFor "info screens: box: The download is" 120 || stop "Download did not ask for the download's size"
sleep 1
setMark
press Return
waitFor "info screens: PopupScreens shows ProgressPopupScreen" 120 || stop "Yes did not show the download's progress"
# The progress and the collection, opened after keys, show their focus at
# once.
waitFor "info screens: PopupScreens focus on " 120 || stop "the download's progress took no focus"
focusDrawn PopupScreens || stop "the download's progress, opened by Enter, does not show its focus"
waitFor "info screens: Screens shows CollectionScreen" 300 || stop "the start-up download did not end on the table collection"
waitFor "info screens: Screens focus on " 60 || stop "the table collection took no focus"
sleep 2
focusDrawn Screens || stop "the table collection, opened after Enter, does not show its focus"
for table in StoreTable1 StoreTable3; do
    installed "$table" || stop "the start-up download did not install $table"
done

# 2. A free table's download from the carousel.
start carousel second --frames 1000000
waitFor "info screens: Screens shows StartupScreen" 300 || stop "the second start did not stop at the start-up screen"
sleep 2
setMark
press BackSpace
waitFor "info screens: Screens shows KORTableCollectionScreen" 60 || stop "Backspace did not lead from the start-up screen to the main menu"
sleep 3
focusDrawn Screens || stop "the main menu, opened by Backspace, does not show its focus"
for _ in 1 2 3 4; do
    [ "$(focusOf Screens)" = Button03 ] && break
    press Right
done
[ "$(focusOf Screens)" = Button03 ] || stop "the arrows never came to the carousel's table 3"
setMark
press Return
waitFor "info screens: box: The download is" 120 || stop "Enter on table 3 did not ask for its download"
sleep 1
press Return
waitFor "info screens: box: Downloading the table" 120 || stop "Yes did not show table 3's download"
waitFor "info screens: Screens shows TableScreen" 300 || stop "table 3's screen did not open once it had arrived"
sleep 2
focusDrawn Screens || stop "table 3's screen, opened after Enter, does not show its focus"
installed StoreTable3 || stop "the carousel's download did not install table 3"

# 3. The continue offer at the end of an online game, on the first start's
# folder (its tables all there, so no start-up screen waits).
start autoplay first --autoplay --table-draw-interval 8
waitFor "road: table" 600 || stop "the program's player did not reach the table"
waitFor "info screens: PopupScreens shows BuyInPopupScreen" 900 || stop "the end of the online game offered no continue"
waitFor "game over at" 300 || stop "the game did not end after its continue offer"
stopProgram

[ "$failures" -eq 0 ] || exit 1
echo "online: the start-up screen and its download to the table collection, table 3's download from the carousel, the continue offer at an online game's end"
