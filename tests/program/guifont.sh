#!/usr/bin/env bash
# The command line of guifont, our bitmap-font tool: --help with the exit
# statuses, bad usage (exit 2), a missing or damaged font (exit 1, the file
# named), and a font file written from DejaVu Sans.
# Arguments: the guifont tool.
set -u
guifont=$1
. "$(dirname "$0")/expect.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ttf=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

expect 0 "Exit status: 0 done, 1 when a file cannot be read" "$guifont" --help
expect 2 "unknown option --bogus" "$guifont" --bogus "$ttf" "$work/out.fnt"
expect 2 "expected FONT.ttf and OUTPUT" "$guifont" "$ttf"
expect 2 "--size takes a line height from 2 to 512" "$guifont" --size 1 "$ttf" "$work/out.fnt"
expect 2 "--range takes A-B" "$guifont" --range 90-80 "$ttf" "$work/out.fnt"
expect 1 "$work/missing.ttf: cannot be read" "$guifont" "$work/missing.ttf" "$work/out.fnt"
printf 'not a font at all' > "$work/bad.ttf"
expect 1 "$work/bad.ttf: not a TrueType font" "$guifont" "$work/bad.ttf" "$work/out.fnt"
expect 1 "$work/no/such/dir/out.fnt: cannot be written" "$guifont" "$ttf" "$work/no/such/dir/out.fnt"

expect 0 "" "$guifont" --size 24 "$ttf" "$work/out.fnt"
# Format code 2 (RGBA8), width 256.
[ "$(od -An -tu2 -N4 "$work/out.fnt" | tr -s ' ')" = " 2 256" ] || fail "unexpected font header"

[ "$failures" -eq 0 ] || exit 1
