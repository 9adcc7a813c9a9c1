#!/usr/bin/env bash
# Makes the pictures of the menu screens shown in docs/menus.md: the program
# walks its road (splash to table to result and back) and then opens each
# screen of the main menu, under a virtual display, keeping a PNG of each step;
# then a headless run opens the operator menu over the table (F2).
#
#   tools/screens.sh [--program PATH] [--size WxH] [OUTDIR]
#
# PATH is the program (default: build/release/bin/zoruzoz), WxH the window's
# size (default: 800x480), OUTDIR where the pictures go (default:
# docs/screens). The run uses a profile of its own, so the player's is never
# touched. Needs xvfb-run (package xvfb).
#
# Exit status: 0 when every picture was made, 1 when the run failed or left
# pictures out, 2 for bad usage.
set -euo pipefail

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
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

mkdir -p "$out"
home=$(mktemp -d /tmp/screens.XXXXXX)
trap 'rm -rf "$home"' EXIT
log="$home/run.log"
# A screen larger than any window size the program takes.
if ! HOME="$home" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 4200x4200x24" \
    "$program" --autoplay --tour --size "$size" --picture-dir "$out" >"$log" 2>&1; then
  echo "screens.sh: the program failed; its output:" >&2
  tail -20 "$log" >&2
  exit 1
fi
# The operator menu over the table's HUD: F2 on the table, headless.
if ! HOME="$home" SDL_AUDIODRIVER=dummy "$program" --headless --size "$size" --frames 260 --keys 200:F2 \
    --screenshot "$out/24_operator_menu.png" >"$home/opmenu.log" 2>&1; then
  echo "screens.sh: the operator menu's run failed; its output:" >&2
  tail -20 "$home/opmenu.log" >&2
  exit 1
fi
made=$(( $(grep -c '^picture ' "$log" || true) + 1 ))
# A stop the road or the tour gave up on.
if grep 'the tour cannot\|did not open\|did not close\|did not lead back\|fired no ball' "$log" >&2; then
  exit 1
fi
# The bundled content says no warning on the way: any is shown.
grep -h '^warning \|^error ' "$log" "$home/opmenu.log" >&2 || true
echo "screens.sh: $made pictures in $out"
