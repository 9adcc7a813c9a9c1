# What the window tests with our game server share (sourced): a fresh work
# folder ($work, the data folder below it) that goes at the end with the
# program ($programPid, once started) and the server, each ended by SIGTERM;
# startGameServer SERVER [ARGUMENT...] starts the server on free ports with
# its data in $work/server, sets serverPid and waits until it is ready; a
# server that does not start ends the test with its errors.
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
