# What the window tests that walk the menus share (sourced, after expect.sh
# and xkeys.sh): a fresh work folder ($work, the data folder below it) that
# goes at the end with the program ($programPid, once started) and the
# server, each ended by SIGTERM. startGameServer SERVER [ARGUMENT...] starts
# our game server on free ports with its data in $work/server, sets
# serverPid and waits until it is ready; a server that does not start ends
# the test with its errors. The program's log is $screenLog ($work/out
# unless the test names another) at the info level ("screens" channel: which
# screen shows, which component holds the focus): setMark, since, waitFor,
# stop, focusOf, reach and focusDrawn read it; press sends keys;
# startProgram starts the program signed in to the server, and
# awaitMainMenu, reachStore and openConfirmation walk the main menu.
work=$(mktemp -d)
serverPid=
programPid=
endRun() {
    [ -n "$programPid" ] && kill -TERM "$programPid" 2>/dev/null && wait "$programPid"
    [ -n "$serverPid" ] && kill -TERM "$serverPid" 2>/dev/null && wait "$serverPid"
    rm -rf "$work"
}
trap endRun EXIT
export XDG_DATA_HOME=$work/share
unset ZORUZOZ_LOG_LEVEL
# The program's log (a test that starts the program more than once names each run's).
screenLog=$work/out

startGameServer() {
    local server=$1
    shift
    "$server" --data "$work/server" --tls-port 0 --plain-port 0 --aes-port 0 --https-port 0 "$@" \
        >"$work/server.out" 2>"$work/server.err" &
    serverPid=$!
    for _ in $(seq 1 60); do
        grep -q "ready" "$work/server.out" && return 0
        sleep 1
    done
    echo "the game server did not start: $(cat "$work/server.err")"
    exit 1
}

# The program in its window, signed in to the server; its log in $work/out.
startProgram() {
    mark=0
    "$program" --frames 1000000 --log-level info --online-settings "$work/server/client.cfg" "$@" >"$screenLog" 2>&1 &
    programPid=$!
}

# The log from the mark on (the mark: the line count when it was set).
mark=0
setMark() { mark=$(wc -l <"$screenLog"); }
since() { tail -n +"$((mark + 1))" "$screenLog"; }
# Waits (at most the seconds) until the log since the mark holds the text.
waitFor() {
    local text=$1 seconds=$2
    for _ in $(seq 1 "$seconds"); do
        since | grep -qF "$text" && return 0
        sleep 1
    done
    return 1
}
# Stops the walk with the log's end.
stop() {
    fail "$1: $(grep -E "^(info screens|road|warning|error)" "$screenLog" | tail -25)$(tail -5 "$screenLog")"
    exit 1
}
# The component the layer's current screen has the focus on (last told).
focusOf() {
    grep -F "info screens: $1 focus on " "$screenLog" | tail -1 | sed -e "s/^.* focus on //" -e 's/ (not drawn)$//'
}
# A tap, then the program's answer is given time to show.
press() {
    xkeys "$@"
    sleep 1
}
# Presses the keys in turn, round after round (at most the rounds), until
# the focus of the layer is on the named component.
reach() {
    local layer=$1 name=$2 rounds=$3
    shift 3
    for _ in $(seq 1 "$rounds"); do
        for key in "$@"; do
            [ "$(focusOf "$layer")" = "$name" ] && return 0
            press "$key"
        done
    done
    [ "$(focusOf "$layer")" = "$name" ]
}
# Whether the focus the layer's screen has last told is drawn.
focusDrawn() {
    ! grep -F "info screens: $1 focus on " "$screenLog" | tail -1 | grep -qF "(not drawn)"
}
# The main menu shown and settled.
awaitMainMenu() {
    kill -0 "$programPid" 2>/dev/null || sleep 1
    waitFor "info screens: Screens shows KORTableCollectionScreen" 300 || stop "the main menu did not show"
    waitFor "road: main menu" 60 || stop "the main menu did not settle"
    sleep 3
}
# From the main menu's carousel to its Store button: Store stands below the
# carousel's right end, so Down from each table in turn until it is focused
# (Down from the others wraps to the top row, and Down again comes back to
# the carousel).
reachStore() {
    for table in Button01 Button02 Button03; do
        reach Screens "$table" 4 Right || stop "the arrows never came to the carousel's $table"
        press Down
        [ "$(focusOf Screens)" = Store ] && return 0
        press Down
    done
    [ "$(focusOf Screens)" = Store ] || stop "Down from no table reached Store"
}
# From the main menu through the store to the confirmation of the store's
# item with that focus name (its text for the messages).
openConfirmation() {
    local item=$1 what=$2
    reachStore
    setMark
    press Return
    waitFor "info screens: Screens shows KORStoreScreen" 60 || stop "Enter on Store did not open the store"
    sleep 2
    reach Screens "$item" 8 Right Down || stop "the arrows never reached the store's $what"
    setMark
    press Return
    waitFor "info screens: PopupScreens shows ConfirmStoreScreen" 60 || stop "Enter on the $what did not ask to buy it"
    sleep 2
}
