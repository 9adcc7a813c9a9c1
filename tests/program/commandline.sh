#!/usr/bin/env bash
# The program's command line, through the built program: --help and bad
# options, and what it says when the table asked for is not in its catalogue
# (no package, not a package, another context id), after its banner when
# both streams go to one pipe.
# Then the program's log: a table with a bad glow setting plays on and says
# so once, on standard error and in the data folder's log file, at the
# default level. A damaged table stops the program only as its own.
# Arguments: the program, the qvpack tool, the sample table's source folder,
# the sample table's packed folder (the build's stage).
set -u
program=$1
qvpack=$2
table=$3
stage=$4
. "$(dirname "$0")/expect.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A data folder of its own: a fresh profile, whose empty high-score list the
# run's score enters.
export XDG_DATA_HOME=$work/share

help=$("$program" --help 2>"$work/err")
[ $? -eq 0 ] || fail "--help did not exit 0"
case $help in *"Usage: zoruzoz"*"--frames N"*"Exit status"*) ;; *) fail "--help on standard output: $help" ;; esac
# The help says how a run ends and what ends it badly.
case $help in *"--players N"*"--autoplay"*"lasts N frames"*"until its game and the initials"*"when the game did"*) ;;
    *) fail "--help does not say how a run ends: $help" ;; esac
[ -s "$work/err" ] && fail "--help wrote to standard error"
expect 2 "unknown option '--bogus'" "$program" --bogus
expect 2 "unexpected argument 'table'" "$program" table
expect 2 "--frames needs a value (N)" "$program" --frames
expect 2 "--frames: '-4' is not usable" "$program" --frames -4
expect 2 "usage: zoruzoz [--frames N]" "$program" --frames -4

expect 2 "--table: 'x' is not usable" "$program" --table x
expect 2 "--players: '5' is not usable" "$program" --players 5
expect 2 "--players: '0' is not usable" "$program" --players 0
case $help in *"--dmd-png FILE.png"*"--dmd-frame N"*) ;; *) fail "--help does not list the display's picture: $help" ;; esac
expect 2 "--dmd-frame: '0' is not usable" "$program" --dmd-frame 0 --dmd-png "$work/d.png"
expect 2 "--dmd-frame: 'x' is not usable" "$program" --dmd-frame x --dmd-png "$work/d.png"
expect 2 "--dmd-png: '' is not usable" "$program" --dmd-png ""
expect 2 "--dmd-frame needs --dmd-png FILE.png" "$program" --dmd-frame 5
expect 2 "--dmd-frame: frame 7000 is past the last frame (6000)" "$program" --frames 6000 --dmd-frame 7000 --dmd-png "$work/d.png"
expect 2 "--dmd-frame: frame 11 is past the last frame (10)" "$program" --frames 10 --dmd-frame 11 --dmd-png "$work/d.png"
[ -e "$work/d.png" ] && fail "bad usage wrote the display's picture"
expect 2 "--tour needs --autoplay" "$program" --tour
expect 2 "--leave-at-pause needs --autoplay" "$program" --leave-at-pause
case $help in *"--table-draw-interval N"*) ;; *) fail "--help does not list --table-draw-interval: $help" ;; esac
# Every option's text starts in one column, clear of the longest names.
options=$(printf '%s\n' "$help" | sed -n '/^Options:/,/^$/p' | grep '^  -')
columns=$(printf '%s\n' "$options" | awk '{ match($0, /[^ ]  +[^ ]/); print RSTART + RLENGTH - 1 }' | sort -u)
[ "$(printf '%s\n' "$columns" | wc -l)" -eq 1 ] || fail "the options' texts do not start in one column: $options"
for interval in 0 -1 1001 x 8x ""; do
    expect 2 "--table-draw-interval: '$interval' is not usable" "$program" --autoplay --table-draw-interval "$interval"
done
expect 2 "--table-draw-interval needs --autoplay or --keys" "$program" --table-draw-interval 8
# The frames left undrawn step the table as the drawn ones: a run drawn
# every frame and one drawn every 7th play alike and end on the same
# picture, taken just after the game's start while the display changes (the
# HUD's display shows the dots of the frame before).
for interval in 1 7; do
    "$program" --headless --frames 130 --size 320x200 --keys 120:Space --table-draw-interval "$interval" \
        --screenshot "$work/interval$interval.png" >"$work/interval$interval.all" 2>&1 ||
        fail "the run drawn one frame in $interval failed: $(cat "$work/interval$interval.all")"
    grep -E '^(t=|key |game )' "$work/interval$interval.all" >"$work/interval$interval.out"
done
grep -q "^game begins" "$work/interval1.out" || fail "the game did not begin in the interval runs: $(cat "$work/interval1.out")"
cmp -s "$work/interval1.out" "$work/interval7.out" ||
    fail "drawing one frame in 7 changed the play: $(diff "$work/interval1.out" "$work/interval7.out")"
cmp -s "$work/interval1.png" "$work/interval7.png" || fail "drawing one frame in 7 changed the last picture"
for size in 800 100x480 800x5000 x480 800x 800x480x2; do
    expect 2 "--size: '$size' is not usable" "$program" --size "$size"
done
# The size given is the drawing's: a headless frame of 320 x 200.
"$program" --headless --frames 2 --size 320x200 --screenshot "$work/s.png" >/dev/null 2>&1 ||
    fail "a headless run of 320x200 failed"
[ "$(od -An -tx1 -j16 -N8 "$work/s.png" | tr -d ' \n')" = "00000140000000c8" ] ||
    fail "the picture of --size 320x200 is not 320 x 200"

# A copy of the program in a folder of its own looks for its tables there.
cp "$program" "$work/zoruzoz"
# Without its own GUI packages it stops at the start, naming the file; they
# go with it.
expect 134 "GUI configuration package $work/data/gui_cfg.qvp: missing" "$work/zoruzoz" --headless --frames 1
mkdir -p "$work/data"
cp "$(dirname "$program")"/data/gui*.qvp "$work/data/"
package=$work/data/tables/SampleTable.qvp
# No package: no table of the context id; the error comes after the banner,
# in one pipe.
piped=$("$work/zoruzoz" --headless --frames 1 2>&1 | cat; exit "${PIPESTATUS[0]}")
[ $? -eq 1 ] || fail "a missing package did not exit 1: $piped"
banner=$(printf '%s\n' "$piped" | grep -n -m1 '^zoruzoz (Linux)' | cut -d: -f1)
error=$(printf '%s\n' "$piped" | grep -n -m1 -F "no table with context id 10 in the catalogue" | cut -d: -f1)
[ -n "$banner" ] && [ -n "$error" ] && [ "$banner" -lt "$error" ] || fail "order in a pipe: $piped"

# Neither a display nor a headless context (no EGL vendor): nothing to play
# on, exit 1.
expect 1 "no display and no headless OpenGL ES context" env -u DISPLAY -u WAYLAND_DISPLAY \
    __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json "$program" --frames 5

# The bundled table: a whole game headless by the program's own player,
# ended after the game over, once the player typed its initials into the
# entry its score opened, and the hits of the scoring features said; the
# same run twice (a fixed seed); the display's picture of the attract show
# (a frame of the largest display, 390 x 102 pixels), and of a frame after
# the run's frames, which it lasts to.
run1=$("$program" --headless --dmd-frame 60 --dmd-png "$work/attract.png" 2>&1)
[ $? -eq 0 ] || fail "the headless game did not exit 0: $run1"
for text in "game start at" "ball out at" "multiball at" "game over at" "hits: " "initials SMP entered at"; do
    case $run1 in *"$text"*) ;; *) fail "the headless game did not say '$text': $run1" ;; esac
done
# The player flips balls onto the table's features: the bumpers, the sling
# shots and the target bank score, and every ball of the three is fired by
# the launcher through the lane's roll-over.
hits=$(printf '%s\n' "$run1" | grep -m1 '^hits: ')
for feature in BumperScore SlingScore TargetScore; do
    printf '%s\n' "$hits" | grep -Eq "$feature[0-9A-Z]* [1-9]" || fail "the headless game scored nothing from $feature: $hits"
done
lane=$(printf '%s\n' "$hits" | sed -n 's/.*LaneScore \([0-9]*\).*/\1/p')
[ "${lane:-0}" -ge 3 ] || fail "fewer than three balls ran through the lane's roll-over: $hits"
# The table's challenge (two launches, one drain) ran with the game: its
# progress steps reached its total.
printf '%s\n' "$run1" | grep -q '^challenges: BallChallenge 3 of 3$' || fail "the sample table's challenge did not run: $run1"
score=$(printf '%s\n' "$run1" | sed -n 's/^game over at [0-9.]*s, score \([0-9]*\)$/\1/p')
[ "${score:-0}" -gt 0 ] || fail "the headless game scored nothing: $run1"
rm -rf "$XDG_DATA_HOME"
run2=$("$program" --headless 2>&1)
game() { printf '%s\n' "$1" | grep -E '^(game |ball out|multiball|hits:|launches|player )'; }
[ "$(game "$run1")" = "$(game "$run2")" ] || fail "two headless games differ: $(game "$run1") / $(game "$run2")"
# --frames: exactly that many frames, exit 0 whether the game ended or not.
expect 0 "700 frames played" "$program" --headless --frames 700 --dmd-png "$work/last.png"
[ -s "$work/last.png" ] || fail "no picture of frame 700"
expect 0 "5 frames played" "$program" --headless --frames 5
# Three players take turns to the game's end; each player's score is said.
rm -rf "$XDG_DATA_HOME"
three=$("$program" --headless --players 3 2>&1)
[ $? -eq 0 ] || fail "a 3-player game did not exit 0: $three"
for text in "3 players" "player 1 score" "player 2 score" "player 3 score" "game over at"; do
    case $three in *"$text"*) ;; *) fail "the 3-player game did not say '$text': $three" ;; esac
done
for picture in attract last; do
    size=$(od -An -tx1 -j16 -N8 "$work/$picture.png" 2>/dev/null | tr -d ' \n')
    [ "$size" = "0000018600000066" ] || fail "$picture.png is not a 390 x 102 PNG: $size"
done
cmp -s "$work/attract.png" "$work/last.png" && fail "the attract show and the last frame look alike"
# A picture (of the last frame) that cannot be written fails the run.
expect 1 "dot-matrix picture $work/none/d.png" "$program" --headless --frames 2 --dmd-png "$work/none/d.png"

mkdir -p "$work/data/tables"
echo "not a package" > "$package"
expect 1 "no table with context id 10" "$work/zoruzoz" --headless --frames 1
# The bundled table under another context id is not there either.
expect 1 "no table with context id 99" "$program" --headless --table 99 --frames 1

# The log: --log-level takes a level's name or number.
case $help in *"--log-level LEVEL"*"ZORUZOZ_LOG_LEVEL"*) ;; *) fail "--help does not name the log level: $help" ;; esac
expect 2 "--log-level: 'loud' is not usable" "$program" --log-level loud
# The sample table with the glow type 9, which no glow has.
bad=$work/badglow
mkdir -p "$bad/stage" "$bad/tables"
cp -r "$stage/." "$bad/stage/"
sed -i 's/^pe = {$/pe = {\n    type = 9/' "$bad/stage/table.cfg"
grep -q '^    type = 9$' "$bad/stage/table.cfg" || fail "the glow setting was not changed"
"$qvpack" -q -f 3 --rule "*.cfg=1" -o "$bad/tables/SampleTable.qvp" --dir "$bad/stage" || fail "cannot pack the bad table"
line="warning qv: glow configuration: type 9 is not 0 to 3, kept as it was"
logfile=$XDG_DATA_HOME/zoruzoz/zoruzoz.log
mkdir -p "$(dirname "$logfile")"
echo "the last run's lines" > "$logfile"
"$program" --headless --frames 30 --library "$bad/tables" > "$work/glow.out" 2> "$work/glow.err"
[ "$(grep -c -F "$line" "$work/glow.err")" = 1 ] || fail "the bad glow setting is not said once: $(cat "$work/glow.err")"
[ "$(grep -c -F "$line" "$logfile")" = 1 ] || fail "the log file does not hold the line once: $(cat "$logfile")"
grep -q "the last run's lines" "$logfile" && fail "the log file kept the last run's lines"
[ "$(stat -c %a "$logfile")" = 600 ] || fail "the log file is not private"
# The device identifier never reaches the log.
if [ -s "$XDG_DATA_HOME/zoruzoz/device_id" ]; then
    grep -q -F -f "$XDG_DATA_HOME/zoruzoz/device_id" "$logfile" "$work/glow.err" && fail "the device identifier was logged"
fi
# Quieter through the option or the setting.
"$program" --headless --frames 5 --library "$bad/tables" --log-level error > /dev/null 2> "$work/quiet.err"
grep -q -F "$line" "$work/quiet.err" && fail "--log-level error let the warning through"
ZORUZOZ_LOG_LEVEL=silent "$program" --headless --frames 5 --library "$bad/tables" > /dev/null 2> "$work/quiet.err"
grep -q -F "$line" "$work/quiet.err" && fail "ZORUZOZ_LOG_LEVEL=silent let the warning through"

# The sample table with its model cut short, deep past its header: as the
# program's own table it is the orderly stop naming the member; from a
# library folder it is refused without a stop, named in one line, and set
# aside to be downloaded again.
cut=$work/cut
mkdir -p "$cut/stage" "$cut/tables"
cp -r "$stage/." "$cut/stage/"
truncate -s -2000 "$cut/stage/gfx/table.qvm"
"$qvpack" -q -o "$cut/tables/SampleTable.qvp" --dir "$cut/stage" || fail "cannot pack the cut table"
cp "$cut/tables/SampleTable.qvp" "$package"
expect 134 "fatal stop: short read: $package|gfx/table.qvm" "$work/zoruzoz" --headless --frames 1
[ -f "$package" ] || fail "the program's own damaged table was set aside"
rm -f "$package"
expect 1 "cannot play table 10 (failure code 3)" "$program" --headless --frames 1 --library "$cut/tables"
[ -f "$cut/tables/SampleTable.qvp.damaged" ] && [ ! -e "$cut/tables/SampleTable.qvp" ] ||
    fail "the damaged library table was not set aside"
said=$(grep -c -F "table package $cut/tables/SampleTable.qvp: not loaded, its member gfx/table.qvm does not load (" "$logfile")
[ "$said" = 1 ] || fail "the damaged library table is not named once in the log: $(cat "$logfile")"

# The game server's client settings file: named in the help, and its file
# is needed.
case $help in *"--online-settings FILE"*"client.cfg"*) ;; *) fail "--help does not name --online-settings: $help" ;; esac
expect 2 "--online-settings needs a value (FILE)" "$program" --online-settings

[ "$failures" -eq 0 ] || exit 1
echo "program command line: all checks passed"
