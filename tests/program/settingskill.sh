#!/usr/bin/env bash
# A setting changed on a settings screen survives a kill while the screen is
# still open: in a window (on the X display the test runs under), with a
# fresh data folder, once the main menu shows a person's clicks and keys
# (through the X server's test extension) open Options and Audio and move the
# effects slider up with Right; once the new volume is on disk (the profile is
# saved within seconds of a change) the program is killed with SIGKILL with
# the screen still open, and the profile must hold the new volume. Each step
# waits for the program's log or the file, never for a time.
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

# Clicks on the point until the log says the screen shows; the log is given
# its time after each click (a click on a screen still coming in may go
# unheard).
clickUntilShown() {
    local point=$1 screen=$2
    for _ in $(seq 1 20); do
        grep -qF "info screens: Screens shows $screen" "$work/out" && return 0
        xact "$offset" "click:$point"
        for _ in $(seq 1 10); do
            grep -qF "info screens: Screens shows $screen" "$work/out" && return 0
            sleep 1
        done
    done
    return 1
}

if ! waitFor "road: main menu" 300; then
    fail "the main menu was not reached: $(tail -20 "$work/out")"
else
    # Where the window is (the X server places it; no window manager).
    offset=$(xwininfo -root -tree | sed -n 's/.*"zoruzoz": ("zoruzoz" "zoruzoz").* 800x480+\([0-9]*\)+\([0-9]*\).*/\1,\2/p' | head -1)
    [ -n "$offset" ] || offset=112,144
    # Options (the top row's first button), then Audio (the first option).
    if ! clickUntilShown 250,58 OptionsScreen; then
        fail "a click on Options did not open the options: $(tail -20 "$work/out")"
    elif ! clickUntilShown 185,200 AudioSettingsScreen; then
        fail "a click on Audio did not open the audio settings: $(tail -20 "$work/out")"
    else
        before=$(stored_volume "$profile")
        # Right twice on the focused effects slider, again should the screen
        # not have heard them; the change is on disk within the profile's
        # save interval while the screen stays open.
        after=$before
        for _ in 1 2 3; do
            xact "$offset" Right Right
            for _ in $(seq 1 30); do
                after=$(stored_volume "$profile")
                case $after in none | 0.50) sleep 1 ;; *) break 2 ;; esac
            done
        done
        grep -qF "info screens: Screens closes AudioSettingsScreen" "$work/out" &&
            fail "the audio settings closed before the kill"
        kill -0 "$pid" 2>/dev/null || fail "the program ended before the kill: $(tail -20 "$work/out")"
    fi
fi
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
after=$(stored_volume "$profile")
case $after in
none | 0.50) fail "the effects volume moved on the Audio screen was not saved before the kill (${before:-?} -> $after)" ;;
esac
ls "$XDG_DATA_HOME/zoruzoz/Documents" | grep -q damaged && fail "the profile was set aside as damaged"

[ "$failures" -eq 0 ] || exit 1
echo "the effects volume set on the Audio screen was on disk ($after) with the screen still open, and whole after the kill"
