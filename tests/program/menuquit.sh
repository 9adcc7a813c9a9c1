#!/usr/bin/env bash
# The program's end after its menus: in a window (on the X display the test
# runs under), with a fresh data folder, the menus start; once the main menu
# shows, a person's keys (through the X server's test extension) go down to
# "Tables" and open it, which loads the notification manager's data (its
# pictures are GUI textures); then the player quits (SIGTERM, as the desktop
# asks) and the run must exit 0, the end letting go of everything while the
# GUI and the engine are still there.
# Arguments: the program.
set -u
program=$1
. "$(dirname "$0")/expect.sh"

if [ -z "${DISPLAY:-}" ]; then
    echo "no X display: the menus need a window (the test runs under xvfb-run)"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/share

# Key taps as a person's, through libXtst.
keys() {
    python3 - "$@" <<'EOF'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
for name in sys.argv[1:]:
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    for down in (1, 0):
        xtst.XTestFakeKeyEvent(display, code, down, 0)
        x11.XFlush(display)
        time.sleep(0.3 if down else 1.0)
EOF
}

# Waits (at most the seconds) until the output holds the text.
waitFor() {
    local text=$1 seconds=$2
    for _ in $(seq 1 "$seconds"); do
        grep -qF "$text" "$work/out" && return 0
        sleep 1
    done
    return 1
}

"$program" --frames 1000000 --log-level info >"$work/out" 2>&1 &
pid=$!
if ! waitFor "road: main menu" 300; then
    fail "the main menu was not reached: $(tail -20 "$work/out")"
else
    sleep 3
    # "Tables" is the third button of the root screen's menu, below "Play".
    keys Down Down Return
    waitFor "notification data version" 120 ||
        fail "\"Tables\" did not load the notification data: $(tail -20 "$work/out")"
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the quit after the menus exited $status, not 0: $(tail -20 "$work/out")"
grep -q "quit requested" "$work/out" || fail "the quit was not asked for: $(tail -20 "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "the program quits with exit 0 after \"Tables\" loaded the notification data"
