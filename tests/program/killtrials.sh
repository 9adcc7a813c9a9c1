#!/usr/bin/env bash
# Kill trials of the program's profile: the bundled table plays a whole game
# headless on a fresh data folder; once its score is in the high-score list
# (the run typed the initials SMP) and a later frame has ended, the program is
# killed with SIGKILL at a random moment. The next start must find the profile
# whole (nothing set aside as damaged) and holding the initials; the audits
# the game's end committed go through the same save.
# Arguments: the program, and optionally the number of trials (default 4).
# Environment: KILL_TRIALS_SEED seeds the random moments.
set -u
program=$1
trials=${2:-4}
RANDOM=${KILL_TRIALS_SEED:-88}

# Line-buffered output through stdbuf's preloaded library, which a
# sanitizer build must accept after its own runtime.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "kill trials: $*" >&2
    exit 1
}

# The profile holds the initials in UCS-2.
holds_smp() {
    od -An -tx1 -v "$1" | tr -d ' \n' | grep -q '53004d005000'
}

for trial in $(seq 1 "$trials"); do
    export XDG_DATA_HOME=$work/share$trial
    profile=$XDG_DATA_HOME/zoruzoz/standin_profile.dat
    out=$work/out$trial
    # The run lasts to frame 30000 (the display's picture), long after the
    # game's end (about 15000 frames); the kill comes well before that.
    stdbuf -oL "$program" --headless --frames 30000 --dmd-frame 30000 --dmd-png "$work/d$trial.png" >"$out" 2>"$work/err$trial" &
    pid=$!
    # The frame report after the initials line ends a frame after the one
    # the score was entered in.
    for _ in $(seq 1 30000); do
        if grep -q "initials SMP entered at" "$out" &&
            sed -n '/initials SMP entered at/,$p' "$out" | tail -n +2 | grep -q '^t='; then
            break
        fi
        kill -0 "$pid" 2>/dev/null ||
            fail "trial $trial: the program ended before the kill: $(tail -3 "$out") $(tail -3 "$work/err$trial")"
        sleep 0.05
    done
    grep -q "initials SMP entered at" "$out" || fail "trial $trial: no initials entered: $(tail -3 "$out")"
    # A random moment within the next half second.
    sleep "0.$(printf '%03d' $((RANDOM % 500)))"
    kill -KILL "$pid" 2>/dev/null || fail "trial $trial: the program ended before the kill"
    wait "$pid" 2>/dev/null
    [ -s "$profile" ] || fail "trial $trial: no profile after the kill"
    holds_smp "$profile" || fail "trial $trial: the profile lost the high score"

    # The next start reads it whole: nothing is set aside.
    "$program" --headless --frames 1 >"$work/next$trial" 2>&1
    ls "$XDG_DATA_HOME/zoruzoz" | grep -q damaged && fail "trial $trial: the profile was damaged: $(cat "$work/next$trial")"
    holds_smp "$profile" || fail "trial $trial: the next start lost the high score"
    echo "trial $trial: killed after $(grep -c '^t=' "$out") frame reports; the profile holds SMP"
done
echo "kill trials: $trials passed"
