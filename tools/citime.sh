#!/usr/bin/env bash
# Measures the test command as CI meets it: a fresh clone of this checkout's
# HEAD, ccache off, the build and the tests held to N cores. Prints the build's
# CPU and wall time, the tests' wall time and the slowest build steps.
#
#   tools/citime.sh [--build-only] [--keep] [N]     (N cores, default 2)
#
# Exit status: 0 when the build and every test passed, 1 when either failed,
# 2 for bad usage.
set -euo pipefail

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
}

cores=2
build_only=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --build-only) build_only=1 ;;
    --keep) keep=1 ;;
    [0-9]*) cores=$1 ;;
    *) echo "citime.sh: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
if ! [[ "$cores" =~ ^[1-9][0-9]*$ ]] || [ "$cores" -gt "$(nproc)" ]; then
  echo "citime.sh: the number of cores must be between 1 and $(nproc), not '$cores'" >&2
  exit 2
fi

src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/citime.XXXXXX)
if [ "$keep" = 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi
git clone -q "$src" "$work/tree"
cd "$work/tree"
bash tools/setup.sh

cpus=$(seq -s, 0 $((cores - 1)))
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
