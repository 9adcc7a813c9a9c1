#!/usr/bin/env bash
# The command line of citime, our measure of the CI run: --help names the
# options, and a bad core count or first core is refused with exit 2 (named)
# before anything is cloned or built, also when the run may use only some of
# the machine's cores.
# Arguments: the citime script.
set -u
citime=$1
. "$(dirname "$0")/expect.sh"

expect 0 "--first-core K    pin to the cores K..K+N-1 (default 0)" bash "$citime" --help
expect 0 "2 for bad usage." bash "$citime" --help

# The first core this test may run on: alone on it, no other core is usable.
one=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | cut -d, -f1 | cut -d- -f1)
while IFS='|' read -r text args; do
    # shellcheck disable=SC2086
    expect 2 "$text" taskset -c "$one" bash "$citime" $args
done <<CASES
unknown argument '--bogus'|--bogus
--first-core needs a core number|--first-core
the first core must be a core number (0, 1, ...), not 'x'|--first-core x 1
the first core must be a core number (0, 1, ...), not '-1'|--first-core -1 1
the first core must be a core number (0, 1, ...), not '01'|--first-core 01 1
the first core must be a core number (0, 1, ...), not ''|--first-core= 1
the first core must be a core number (0, 1, ...), not '9223372036854775807'|--first-core 9223372036854775807 1
the number of cores must be between 1 and 1, not '0'|0
the number of cores must be between 1 and 1, not '2'|2
the number of cores must be between 1 and 1, not '99999999999999999999'|99999999999999999999
core $((one + 1)) is not one this run may use ($one): the cores $((one + 1))..$((one + 1)) do not fit|--first-core $((one + 1)) 1
core $((one + 1)) is not one this run may use ($one): the cores $((one + 1))..$((one + 1)) do not fit|--first-core=$((one + 1)) 1
CASES

[ "$failures" -eq 0 ] || exit 1
