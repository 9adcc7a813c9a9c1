# What the window tests that walk the menus by keys share (sourced, after
# expect.sh and xkeys.sh, with $work the test's folder): our game server, and
# the program's log at the info level read from a mark on ("screens" channel:
# which screen shows, which component holds the focus).
# startServer SERVER starts the game server on free ports with its data in
# $work/server (its client settings: $work/server/client.cfg); serverPid is
# its process, and a server that does not start ends the test.
startServer() {
    "$1" --data "$work/server" --tls-port 0 --plain-port 0 --aes-port 0 --https-port 0 >"$work/server.out" \
        2>"$work/server.err" &
    serverPid=$!
    for _ in $(seq 1 60); do
        grep -q "ready" "$work/server.out" && break
        sleep 1
    done
    grep -q "ready" "$work/server.out" || { echo "the game server did not start: $(cat "$work/server.err")"; exit 1; }
}
# The log ($work/out) from the mark on (the mark: the line count when it was
# set).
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
