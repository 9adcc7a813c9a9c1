#!/usr/bin/env bash
# Kill trials of the program's profile, each on a fresh data folder:
# - a finished game: the bundled table plays a whole game headless; once its
#   score is in the high-score list (the run typed the initials SMP) and the
#   profile saved after it has said so, the program is killed with SIGKILL
#   at a random moment. The next start must find the profile whole (nothing set aside as
#   damaged) and holding the initials; the audits the game's end committed go
#   through the same save.
# - an operator adjustment: a person's keys (--keys) open the operator menu
#   with F2 and set the balls of a game from three to five; the program is
#   killed at a random moment after the profile saved after it has said so
#   (and, in one more
#   run, at any moment from its start). The next start, shown the same page
#   of the menu, must show five balls (any of the two for the run killed at
#   any moment) on its display, and nothing may be set aside as damaged.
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
    profile=$XDG_DATA_HOME/zoruzoz/Documents/profile.dat
    out=$work/out$trial
    # The run lasts to frame 30000 (the display's picture), long after the
    # game's end (about 15000 frames); the kill comes well before that.
    stdbuf -oL "$program" --headless --frames 30000 --dmd-frame 30000 --dmd-png "$work/d$trial.png" >"$out" 2>"$work/err$trial" &
    pid=$!
    # The profile saves a few seconds after the score was entered.
    for _ in $(seq 1 30000); do
        if grep -q "initials SMP entered at" "$out" &&
            sed -n '/initials SMP entered at/,$p' "$out" | tail -n +2 | grep -q '^profile saved'; then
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
    ls "$XDG_DATA_HOME/zoruzoz/Documents" | grep -q damaged && fail "trial $trial: the profile was damaged: $(cat "$work/next$trial")"
    [ -e "$XDG_DATA_HOME/zoruzoz/standin_profile.dat" ] && fail "trial $trial: the old profile file was written"
    holds_smp "$profile" || fail "trial $trial: the next start lost the high score"
    echo "trial $trial: killed after $(grep -c '^t=' "$out") frame reports; the profile holds SMP"
done

# The adjustment: F2, on to ADJUSTMENTS and into its first page (BALLS PER
# GAME), edit, FIVE, save. The view: the same page, its display at frame 90.
adjust="60:F2,64:Right,68:Return,72:Return,76:Right,80:Return"
view="60:F2,64:Right,68:Return"
# The display the next start shows of the profile of the folder $1, into $2.
show() {
    XDG_DATA_HOME=$1 "$program" --headless --frames 90 --keys "$view" --dmd-frame 90 --dmd-png "$2" \
        >"$2.out" 2>&1 || fail "the view of $1 failed: $(tail -3 "$2.out")"
}
export XDG_DATA_HOME=$work/adjusted
"$program" --headless --frames 120 --keys "$adjust" >"$work/adjusted.out" 2>&1 ||
    fail "the adjustment run failed: $(tail -3 "$work/adjusted.out")"
show "$work/adjusted" "$work/five.png"
mkdir -p "$work/fresh"
show "$work/fresh" "$work/three.png"
cmp -s "$work/five.png" "$work/three.png" && fail "the adjusted page looks like the factory one"

for trial in $(seq 1 $((trials + 1))); do
    export XDG_DATA_HOME=$work/adjust$trial
    out=$work/adjust$trial.out
    stdbuf -oL "$program" --headless --frames 3000 --keys "$adjust" >"$out" 2>"$out.err" &
    pid=$!
    if [ "$trial" -le "$trials" ]; then
        # The profile saves a few seconds after the adjustment.
        for _ in $(seq 1 3000); do
            if grep -q "key Return after frame 80" "$out" &&
                sed -n '/key Return after frame 80/,$p' "$out" | tail -n +2 | grep -q '^profile saved'; then
                break
            fi
            kill -0 "$pid" 2>/dev/null ||
                fail "adjustment trial $trial: the program ended before the kill: $(tail -3 "$out.err")"
            sleep 0.05
        done
        grep -q "key Return after frame 80" "$out" || fail "adjustment trial $trial: no adjustment: $(tail -3 "$out")"
    fi
    # A random moment within the next half second (the last run: within
    # three seconds of its start, before, during or after the adjustment).
    if [ "$trial" -le "$trials" ]; then
        sleep "0.$(printf '%03d' $((RANDOM % 500)))"
    else
        sleep "$((RANDOM % 3)).$(printf '%03d' $((RANDOM % 1000)))"
    fi
    kill -KILL "$pid" 2>/dev/null || fail "adjustment trial $trial: the program ended before the kill"
    wait "$pid" 2>/dev/null
    show "$XDG_DATA_HOME" "$work/adjust$trial.png"
    ls "$XDG_DATA_HOME/zoruzoz/Documents" | grep -q damaged &&
        fail "adjustment trial $trial: the profile was damaged: $(cat "$work/adjust$trial.png.out")"
    if [ "$trial" -le "$trials" ]; then
        cmp -s "$work/adjust$trial.png" "$work/five.png" ||
            fail "adjustment trial $trial: the next start lost the adjustment"
        echo "adjustment trial $trial: killed after $(grep -c '^t=' "$out") frame reports; five balls kept"
    else
        cmp -s "$work/adjust$trial.png" "$work/five.png" || cmp -s "$work/adjust$trial.png" "$work/three.png" ||
            fail "adjustment trial $trial: the next start shows neither setting"
        echo "adjustment trial $trial: killed at any moment; the profile is whole"
    fi
done
echo "kill trials: $trials after a game and $((trials + 1)) after an adjustment passed"
