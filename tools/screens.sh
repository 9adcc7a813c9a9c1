#!/usr/bin/env bash
# Makes the pictures of the menu screens shown in docs/menus.md: the program
# walks its road (splash to table to result and back) and then opens each
# screen of the main menu, under a virtual display, keeping a PNG of each step;
# then a headless run opens the operator menu over the table (F2). Two more
# runs of the road follow: a hot-seat game of two players to its result
# (28_hot_seat_result.png), and the road with the tables' unlock progress
# (eggs) switched on in the title configuration: the eggs loading screen
# (29_eggs_loading.png) and the result with the unlock progress
# (30_eggs_result.png).
#
#   tools/screens.sh [--program PATH] [--size WxH] [OUTDIR]
#
# PATH is the program (default: build/release/bin/zoruzoz; its telemetryfile
# tool beside it), WxH the window's size (default: 800x480), OUTDIR where the
# pictures go (default: docs/screens). Each run uses a profile of its own, so
# the player's is never touched. Needs xvfb-run (package xvfb).
#
# Exit status: 0 when every picture was made, 1 when the run failed or left
# pictures out, 2 for bad usage.
set -euo pipefail

usage() {
  sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
}

root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/release/bin/zoruzoz"
size=800x480
out="$root/docs/screens"
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --program) [ $# -ge 2 ] || { echo "screens.sh: --program needs a path" >&2; exit 2; }; program=$2; shift ;;
    --size) [ $# -ge 2 ] || { echo "screens.sh: --size needs WxH" >&2; exit 2; }; size=$2; shift ;;
    -*) echo "screens.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) out=$1 ;;
  esac
  shift
done
if ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "screens.sh: the size must be WIDTHxHEIGHT, not '$size'" >&2
  exit 2
fi
if [ ! -x "$program" ]; then
  echo "screens.sh: $program: no such program (build it first: cmake --build build/release)" >&2
  exit 1
fi
command -v xvfb-run >/dev/null || { echo "screens.sh: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
telemetryfile="$(dirname "$program")/telemetryfile"
if [ ! -x "$telemetryfile" ]; then
  echo "screens.sh: $telemetryfile: no such program (build it first: cmake --build build/release)" >&2
  exit 1
fi

mkdir -p "$out"
work=$(mktemp -d /tmp/screens.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One run of the program in its own home and data folder; its output goes
# to the log file named; the program's exit status.
run() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  HOME="$work/$name" XDG_DATA_HOME="$work/$name/share" SDL_AUDIODRIVER=dummy "$@" >"$work/$name.log" 2>&1
}
# A run that failed: its output's end shown.
failed() {
  echo "screens.sh: $1 failed; its output:" >&2
  tail -20 "$work/$2.log" >&2
  exit 1
}
# A road's picture copied to the output under its own name.
keep() {
  [ -f "$work/$1/pictures/$2.png" ] || { echo "screens.sh: $1: no picture $2" >&2; tail -20 "$work/$1.log" >&2; exit 1; }
  cp "$work/$1/pictures/$2.png" "$out/$3.png"
}

# A screen larger than any window size the program takes.
display="-screen 0 4200x4200x24"
run road xvfb-run -a -s "$display" "$program" --autoplay --tour --size "$size" --picture-dir "$out" ||
  failed "the program" road
# The operator menu over the table's HUD: F2 on the table, headless.
run opmenu "$program" --headless --size "$size" --frames 260 --keys 200:F2 --screenshot "$out/24_operator_menu.png" ||
  failed "the operator menu's run" opmenu
# A hot-seat game of two players, played to its result.
mkdir -p "$work/hotseat/pictures"
run hotseat xvfb-run -a -s "$display" "$program" --autoplay --players 2 --size "$size" \
  --picture-dir "$work/hotseat/pictures" || failed "the hot-seat run" hotseat
keep hotseat 12_hot_seat_result 28_hot_seat_result
# The tables' unlock progress: the title configuration with
# "UseEggProgressUnlock2" on, cached in the run's data folder as the
# program keeps the one it downloads.
mkdir -p "$work/eggs/pictures" "$work/eggs/share/zoruzoz/Documents"
sed 's/^\(\t*\)GameParameters = \[$/&\n\1\tUseEggProgressUnlock2 = "True"/' "$root/data/telemetry/SystemConfig.txt" \
  >"$work/eggs.txt"
grep -q 'UseEggProgressUnlock2 = "True"' "$work/eggs.txt" ||
  { echo "screens.sh: data/telemetry/SystemConfig.txt has no GameParameters" >&2; exit 1; }
"$telemetryfile" write-config "$work/eggs.txt" "$work/eggs/share/zoruzoz/Documents/SystemConfigCache.dat" >/dev/null ||
  { echo "screens.sh: the unlock progress's configuration could not be made" >&2; exit 1; }
run eggs xvfb-run -a -s "$display" "$program" --autoplay --size "$size" --picture-dir "$work/eggs/pictures" ||
  failed "the unlock progress's run" eggs
keep eggs 03_eggs_loading 29_eggs_loading
keep eggs 12_result 30_eggs_result

made=$(( $(grep -c '^picture ' "$work/road.log" || true) + 4 ))
# A stop a road or the tour gave up on.
if grep 'the tour cannot\|did not open\|did not close\|did not lead back\|fired no ball' \
    "$work/road.log" "$work/hotseat.log" "$work/eggs.log" >&2; then
  exit 1
fi
# The bundled content says no warning on the way: any is shown.
grep -h '^warning \|^error ' "$work/road.log" "$work/opmenu.log" "$work/hotseat.log" "$work/eggs.log" >&2 || true
echo "screens.sh: $made pictures in $out"
