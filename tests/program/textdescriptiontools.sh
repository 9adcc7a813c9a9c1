#!/usr/bin/env bash
# The command line of our text-description tools (meshgen, wavgen), through
# the built tools: --help with the exit statuses, an option they do not know
# is bad usage (exit 2, named), and a bad line of the input names the file,
# the line and what is wrong (exit 1).
# Arguments: the meshgen tool, the wavgen tool.
set -u
meshgen=$1
wavgen=$2
. "$(dirname "$0")/expect.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$meshgen" "$wavgen"; do
    expect 0 "Exit status: 0 done, 1 bad input" "$tool" --help
    expect 2 "unknown option '--bogus'" "$tool" --bogus "$work/out"
    expect 2 "unknown option '--bogus'" "$tool" "$work/in.txt" "$work/out" --bogus
    expect 2 "expected INPUT and OUTPUT" "$tool" "$work/in.txt"
    expect 1 "cannot read $work/missing.txt" "$tool" "$work/missing.txt" "$work/out"
done

# meshgen: each bad line says what is wrong.
check_mesh() {
    printf "$1" > "$work/in.txt"
    expect 1 "$work/in.txt:$2" "$meshgen" "$work/in.txt" "$work/out.col"
}
check_mesh 'quad 0 0 0 1 0 0 0 0 1 2\nsphere 0 0 0 1\n' "2: unknown keyword 'sphere'"
check_mesh 'cell 0\n' "1: cell needs a size"
check_mesh 'cell nan\n' "1: cell needs a size"
check_mesh 'tri 0 0 0 1 0 0 0 0\n' "1: tri needs nine numbers and a material"
check_mesh 'quad 0 0 0 1 0 0 0 0 1 40\n' "1: material 40 is not 0 to 31"
check_mesh 'quad 0 0 0 1 0 0 0 0 1 2 extra\n' "1: 'extra' after the quad item"
printf '# a floor\ncell 0.1\nquad -0.5 0 -0.5 1 0 0 0 0 1 2\n' > "$work/in.txt"
expect 0 "" "$meshgen" "$work/in.txt" "$work/out.col"
[ -s "$work/out.col" ] || fail "meshgen wrote no mesh"

# wavgen: an unknown keyword is named, bad values say which item.
printf 'tone 440 0.1 0.5\nchirp 1\n' > "$work/in.txt"
expect 1 "$work/in.txt:2: unknown keyword 'chirp'" "$wavgen" "$work/in.txt" "$work/out.wav"
printf 'tone 440 0.1 7\n' > "$work/in.txt"
expect 1 "$work/in.txt:1: bad values for the tone item" "$wavgen" "$work/in.txt" "$work/out.wav"

[ "$failures" -eq 0 ] || exit 1
echo "text-description tools: all checks passed"
