#!/usr/bin/env bash
# The command line of soundgen, our maker of the sample sounds: --help with
# the exit statuses, bad usage (exit 2, named), a description sox refuses or
# that holds no effects (exit 1, the file named), and a WAV and an Ogg Vorbis
# sound that are made.
# Arguments: the soundgen script.
set -u
soundgen=$1
. "$(dirname "$0")/expect.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect 0 "Exit status: 0 written, 1 the description or a tool failed, 2 bad usage" bash "$soundgen" --help
expect 2 "unknown option '--bogus'" bash "$soundgen" --bogus "$work/in.txt" "$work/out.wav"
expect 2 "expected DESCRIPTION and OUTPUT" bash "$soundgen" "$work/in.txt"
expect 2 "the output must end in .wav or .ogg" bash "$soundgen" "$work/in.txt" "$work/out.mp3"
expect 1 "cannot read $work/missing.txt" bash "$soundgen" "$work/missing.txt" "$work/out.wav"
printf '# only a comment\n\n' > "$work/in.txt"
expect 1 "$work/in.txt: no sox effects" bash "$soundgen" "$work/in.txt" "$work/out.wav"
printf 'synth 0.1 bogus 440\n' > "$work/in.txt"
expect 1 "$work/in.txt: sox refused the effects" bash "$soundgen" "$work/in.txt" "$work/out.wav"

printf '# a beep\nsynth 0.1 sine 440\ngain -6\n' > "$work/in.txt"
expect 0 "" bash "$soundgen" "$work/in.txt" "$work/beep.wav"
[ "$(head -c 4 "$work/beep.wav")" = "RIFF" ] || fail "no WAV written"
expect 0 "" bash "$soundgen" "$work/in.txt" "$work/beep.ogg"
[ "$(head -c 4 "$work/beep.ogg")" = "OggS" ] || fail "no Ogg Vorbis written"

[ "$failures" -eq 0 ] || exit 1
echo "soundgen: all checks passed"
