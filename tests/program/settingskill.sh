#!/usr/bin/env bash
# A setting changed on a settings screen survives a kill while the screen is
# still open: in a window (on the X display the test runs under), with a
# fresh data folder, once the main menu shows a person's clicks and keys
# (through the X server's test extension) open Options and Audio and move the
# effects slider up with Right; 10 s later the program is killed with SIGKILL,
# and the profile on disk must hold the new volume.
# Arguments: the program.
set -u
program=$1
. "$(dirname "$0")/expect.sh"
. "$(dirname "$0")/xkeys.sh"
needDisplay

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/share
profile=$XDG_DATA_HOME/zoruzoz/Documents/profile.dat

# The stored effects volume (the sound record, id 4: version, then three
# floats), or "none".
stored_volume() {
    python3 - "$1" <<'PY'
import struct, sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    print("none"); sys.exit()
pos = 12
while pos + 6 <= len(data):
    rid, size = struct.unpack_from("<HI", data, pos)
    if rid == 4 and size >= 14:
        print("%.2f" % struct.unpack_from("<f", data, pos + 8)[0]); sys.exit()
    pos += 6 + size
print("none")
PY
}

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
    sleep 4
    # Where the window is (the X server places it; no window manager).
    offset=$(xwininfo -root -tree | sed -n 's/.*"zoruzoz": ("zoruzoz" "zoruzoz").* 800x480+\([0-9]*\)+\([0-9]*\).*/\1,\2/p' | head -1)
    [ -n "$offset" ] || offset=112,144
    # Options (the top row's first button), then Audio (the first option);
    # each screen is given its time to settle.
    xact "$offset" click:250,58
    sleep 3
    xact "$offset" click:185,200
    sleep 3
    before=$(stored_volume "$profile")
    # Right twice on the focused effects slider.
    xact "$offset" Right Right
    # The screen stays open; 10 s later the program is killed.
    sleep 10
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the kill: $(tail -20 "$work/out")"
fi
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
after=$(stored_volume "$profile")
case $after in
none | 0.50) fail "the effects volume moved on the Audio screen was not saved before the kill (${before:-?} -> $after)" ;;
esac
ls "$XDG_DATA_HOME/zoruzoz/Documents" | grep -q damaged && fail "the profile was set aside as damaged"

[ "$failures" -eq 0 ] || exit 1
echo "the effects volume set on the Audio screen was on disk 10 s later ($after) without leaving the screen"
