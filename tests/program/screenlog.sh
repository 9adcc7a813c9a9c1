# Following the program's log at the info level as a person follows the
# screen (sourced): the channel "screens" tells which screen shows, the
# component that holds the focus and the text of each box. The caller names
# the log in screenLog and counts failures with expect.sh's fail; keys go
# through xkeys.sh; startServer starts our game server for the test.
screenLog=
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
# Stops the test with the log's end.
stop() {
    fail "$1: $(grep -E "^(info screens|road|warning|error)" "$screenLog" | tail -25)$(tail -5 "$screenLog")"
    exit 1
}
# Starts our game server (the program $server) on the data folder
# $work/server with free ports and the further options, and waits until it
# is ready; serverPid is its process. Ends the test when it does not start.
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
