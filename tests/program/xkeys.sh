# Key taps and clicks as a person's, through the X server's test extension (sourced):
# xkeys NAME... taps each key (an X key name: Right, Return, BackSpace, v;
# a chord as Shift_L+d, the keys going down in turn and up the other way)
# on the display the test runs under. needDisplay ends a test that runs
# without one (outside xvfb-run) with a note and success.
needDisplay() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "no X display: the menus need a window (the test runs under xvfb-run)"
        exit 0
    fi
}
xkeys() {
    xact 0,0 "$@"
}
# xact X,Y NAME... as xkeys, where a name click:X,Y clicks the left button at
# that point of a window whose top left corner is at X,Y on the screen.
xact() {
    python3 - "$@" <<'PYTHON'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
ox, oy = (int(v) for v in sys.argv[1].split(","))
for name in sys.argv[2:]:
    if name.startswith("click:"):
        x, y = (int(v) for v in name[6:].split(","))
        xtst.XTestFakeMotionEvent(display, -1, ox + x, oy + y, 0)
        x11.XFlush(display)
        time.sleep(0.3)
        for down in (1, 0):
            xtst.XTestFakeButtonEvent(display, 1, down, 0)
            x11.XFlush(display)
            time.sleep(0.3 if down else 1.0)
        continue
    codes = [x11.XKeysymToKeycode(display, x11.XStringToKeysym(key.encode())) for key in name.split("+")]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        x11.XFlush(display)
        time.sleep(0.1)
    time.sleep(0.2)
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XFlush(display)
        time.sleep(0.1)
    time.sleep(0.9)
PYTHON
}
