#!/bin/bash
# soundgen: makes one sound of our sample content from a text description.
#
# The description is a text file of sox effects (one or more per line; lines
# starting with "#" are comments), applied to silence: "synth 0.12 sine 880
# fade 0 0.12 0.1 gain -6". The sound is 16-bit mono at 22050 Hz, made
# repeatably (no dither, fixed random seed). An output ending in ".wav" is
# written by sox; one ending in ".ogg" is made by sox, then encoded by oggenc.
set -u

usage() {
    cat <<'TEXT'
Usage: soundgen.sh DESCRIPTION OUTPUT
  DESCRIPTION  text file of sox effects applied to silence ("#" starts a comment line)
  OUTPUT       the sound to write: NAME.wav (PCM 16-bit mono, 22050 Hz) or NAME.ogg (Ogg Vorbis)
Exit status: 0 written, 1 the description or a tool failed, 2 bad usage.
TEXT
}

for argument in "$@"; do
    case "$argument" in
    -h | --help)
        usage
        exit 0
        ;;
    -*)
        echo "soundgen: unknown option '$argument'" >&2
        exit 2
        ;;
    esac
done
if [ $# -ne 2 ]; then
    echo "soundgen: expected DESCRIPTION and OUTPUT" >&2
    usage >&2
    exit 2
fi
description=$1
output=$2
case "$output" in
*.wav | *.ogg) ;;
*)
    echo "soundgen: $output: the output must end in .wav or .ogg" >&2
    exit 2
    ;;
esac
if [ ! -r "$description" ]; then
    echo "soundgen: cannot read $description" >&2
    exit 1
fi

effects=()
while IFS= read -r line || [ -n "$line" ]; do
    case "$line" in
    \#* | "") continue ;;
    esac
    read -ra words <<<"$line"
    effects+=("${words[@]}")
done <"$description"
if [ ${#effects[@]} -eq 0 ]; then
    echo "soundgen: $description: no sox effects" >&2
    exit 1
fi

make_wav() {
    local problem
    if ! problem=$(sox -q -R -D -n -r 22050 -c 1 -b 16 "$1" "${effects[@]}" 2>&1); then
        echo "soundgen: $description: sox refused the effects: ${problem:0:300}" >&2
        return 1
    fi
}

case "$output" in
*.wav)
    make_wav "$output" || exit 1
    ;;
*.ogg)
    work=$(mktemp -d) || exit 1
    trap 'rm -rf "$work"' EXIT
    make_wav "$work/sound.wav" || exit 1
    if ! oggenc -Q -s 1 -q 3 -o "$output" "$work/sound.wav"; then
        echo "soundgen: $output: oggenc failed" >&2
        exit 1
    fi
    ;;
esac
exit 0
