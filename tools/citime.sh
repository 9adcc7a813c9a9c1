#!/usr/bin/env bash
# Measures the test command as CI meets it: a fresh clone of this checkout's
# HEAD, ccache off, the build and the tests held to N cores. Prints the build's
# CPU and wall time, the tests' wall time and the slowest build steps.
#
#   tools/citime.sh [--build-only] [--keep] [--first-core K] [N]
#
#   N                 the number of cores, default 2
#   --first-core K    pin to the cores K..K+N-1 (default 0), so that several
#                     runs can go side by side on disjoint cores
#   --build-only      build, run no tests
#   --keep            keep the clone and the logs, print where they are
#
# Exit status: 0 when the build and every test passed, 1 when either failed,
# 2 for bad usage.
set -euo pipefail

usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
}

cores=2
first=0
build_only=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --build-only) build_only=1 ;;
    --keep) keep=1 ;;
    --first-core)
      if [ $# -lt 2 ]; then
        echo "citime.sh: --first-core needs a core number" >&2; usage >&2; exit 2
      fi
      first=$2; shift ;;
    --first-core=*) first=${1#--first-core=} ;;
    [0-9]*) cores=$1 ;;
    *) echo "citime.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
# The cores this shell may run on (its affinity list, "0-3,8,10-11").
allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
allowed=${allowed:-0-$(($(nproc) - 1))}
declare -A usable=()
IFS=, read -ra ranges <<<"$allowed"
for r in "${ranges[@]}"; do
  for c in $(seq "${r%-*}" "${r#*-}"); do usable[$c]=1; done
done
# Small numbers only: the shell's arithmetic would wrap on longer ones.
if ! [[ "$cores" =~ ^[1-9][0-9]{0,3}$ ]] || [ "$cores" -gt "${#usable[@]}" ]; then
  echo "citime.sh: the number of cores must be between 1 and ${#usable[@]}, not '$cores'" >&2
  exit 2
fi
if ! [[ "$first" =~ ^(0|[1-9][0-9]{0,3})$ ]]; then
  echo "citime.sh: the first core must be a core number (0, 1, ...), not '$first'" >&2
  exit 2
fi
for c in $(seq "$first" $((first + cores - 1))); do
  if [ -z "${usable[$c]:-}" ]; then
    echo "citime.sh: core $c is not one this run may use ($allowed): the cores $first..$((first + cores - 1)) do not fit" >&2
    exit 2
  fi
done

src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/citime.XXXXXX)
if [ "$keep" = 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi
git clone -q "$src" "$work/tree"
cd "$work/tree"
bash tools/setup.sh

cpus=$(seq -s, "$first" $((first + cores - 1)))
export CCACHE_DISABLE=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Test >/dev/null

# CPU time of the build: the children's user and system seconds as the shell counts them.
cpu_of() { awk '{ split($0, a, " "); print a[1] }'; }
start=$(date +%s)
set +e
taskset -c "$cpus" bash -c 'cmake --build build/test -j "$1" > "$2/build.log" 2>&1; s=$?; times > "$2/times"; exit $s' _ "$cores" "$work"
build_status=$?
set -e
end=$(date +%s)
build_wall=$((end - start))
# "times" prints the shell's own line, then its children's: "XmY.YYYs XmZ.ZZZs".
cpu=$(sed -n 2p "$work/times" | awk '{
  n = split($0, t, " "); s = 0
  for (i = 1; i <= n; i++) { split(t[i], p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
  printf "%d", s }')

echo "build: $build_wall s wall, $cpu s CPU on $cores cores (status $build_status)"
echo "slowest build steps (seconds):"
# .ninja_log: start ms, end ms, mtime, output, hash.
awk -F'\t' 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' build/test/.ninja_log | sort -rn | awk 'NR <= 20'
if [ "$build_status" != 0 ]; then
  tail -30 "$work/build.log"
  exit 1
fi
if [ "$build_only" = 1 ]; then
  exit 0
fi

# The test command's check of recently changed sources, each compiled alone.
since=$(git rev-parse -q --verify HEAD~60 2>/dev/null || git rev-list --max-parents=0 HEAD | tail -1)
start=$(date +%s)
set +e
taskset -c "$cpus" bash tools/unitycheck.sh --alone --since "$since" -j "$cores" > "$work/alone.log" 2>&1
alone_status=$?
set -e
end=$(date +%s)
alone_wall=$((end - start))
echo "sources alone: $alone_wall s wall on $cores cores (status $alone_status)"
if [ "$alone_status" != 0 ]; then
  tail -30 "$work/alone.log"
  exit 1
fi
build_wall=$((build_wall + alone_wall))

start=$(date +%s)
set +e
(cd build/test && taskset -c "$cpus" ctest -j "$cores" --output-on-failure --no-tests=error > "$work/test.log" 2>&1)
test_status=$?
set -e
end=$(date +%s)
tail -5 "$work/test.log"
echo "tests: $((end - start)) s wall on $cores cores (status $test_status)"
echo "total: $((build_wall + end - start)) s"
[ "$keep" = 1 ] && echo "kept: $work"
[ "$test_status" = 0 ] || exit 1
