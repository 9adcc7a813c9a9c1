# The program's menus in a window, worked as a person works them (sourced,
# after expect.sh and xkeys.sh): our game server on free ports, the program
# signed in to it with its log at the info level, and the helpers that wait
# for what a person would see. The program's log tells which screen shows
# and which component holds the focus ("screens" channel).
# Set before sourcing: work (a fresh folder), program, server.
serverPid=
programPid=
menuSessionEnd() {
    [ -n "$programPid" ] && kill -TERM "$programPid" 2>/dev/null && wait "$programPid"
    [ -n "$serverPid" ] && kill -TERM "$serverPid" 2>/dev/null && wait "$serverPid"
    rm -rf "$work"
}
trap menuSessionEnd EXIT
export XDG_DATA_HOME=$work/share
unset ZORUZOZ_LOG_LEVEL

# Our game server on free ports, its folder $work/server.
startServer() {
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
    "$program" --frames 1000000 --log-level info --online-settings "$work/server/client.cfg" "$@" >"$work/out" 2>&1 &
    programPid=$!
}

# The log from the mark on (the mark: the line count when it was set).
mark=0
setMark() { mark=$(wc -l <"$work/out"); }
since() { tail -n +"$((mark + 1))" "$work/out"; }
# Waits (at most the seconds) until the log since the mark holds the text.
waitFor() {
    local text=$1 seconds=$2
    for _ in $(seq 1 "$seconds"); do
        since | grep -qF "$text" && return 0
        sleep 1
    done
    return 1
}
# The component the layer's current screen has the focus on (last told).
focusOf() {
    grep -F "info screens: $1 focus on " "$work/out" | tail -1 | sed -e "s/^.* focus on //" -e 's/ (not drawn)$//'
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
# Stops the walk with the log's end.
stop() {
    fail "$1: $(grep -E "^(info screens|road|warning|error)" "$work/out" | tail -25)$(tail -5 "$work/out")"
    exit 1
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
