# What the window tests with our game server share (sourced): a fresh work
# folder ($work, the data folder below it) that goes at the end with the
# program ($programPid, once started) and the server, each ended by SIGTERM;
# startGameServer SERVER [ARGUMENT...] starts the server on free ports with
# its data in $work/server, sets serverPid and waits until it is ready; a
# server that does not start ends the test with its errors. The program's
# log is $work/out: setMark, since, waitFor and stop read it.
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
# Stops the walk with the log's end.
stop() {
    fail "$1: $(grep -E "^(info screens|road|warning|error)" "$work/out" | tail -25)$(tail -5 "$work/out")"
    exit 1
}
