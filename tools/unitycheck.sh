#!/usr/bin/env bash
# Checks that every target still compiles as one unity source: the Test
# flavour compiles each target's sources in batches, where a name local to one
# file (an anonymous namespace, a static function, a file's own test fixture)
# meets the same name of another file of its target. Checking the whole
# target at once keeps any batching of it clean. Only the syntax is checked.
#
#   tools/unitycheck.sh [-j N] [--batch N] [TARGET...]   (default: every target)
#
# --batch N checks batches of N sources instead (1: each file alone, as the
# Release flavour compiles it).
#
# Prints the errors of each failing target and the files they name.
# Exit status: 0 every checked target compiles, 1 some do not, 2 bad usage.
set -euo pipefail

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
}

jobs=$(nproc)
batch=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -j) [ $# -ge 2 ] || { echo "unitycheck.sh: -j needs a number" >&2; exit 2; }
        jobs=$2; shift ;;
    --batch) [ $# -ge 2 ] || { echo "unitycheck.sh: --batch needs a number" >&2; exit 2; }
        batch=$2; shift ;;
    -*) echo "unitycheck.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "unitycheck.sh: -j needs a positive number, not '$jobs'" >&2
  exit 2
fi
if ! [[ "$batch" =~ ^[0-9]+$ ]]; then
  echo "unitycheck.sh: --batch needs a number, not '$batch'" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/unitycheck-$batch"
mkdir -p "$root/build"
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Test -DZZ_UNITY=ON -DZZ_UNITY_BATCH="$batch" > "$build.log" 2>&1; then
  echo "unitycheck.sh: configuring $build failed; see $build.log" >&2
  exit 1
fi

exec python3 - "$build" "$jobs" "${targets[@]}" <<'EOF'
import json, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

build, jobs, wanted = sys.argv[1], int(sys.argv[2]), set(sys.argv[3:])
units = []
for entry in json.load(open(build + "/compile_commands.json")):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/Unity/", entry["file"])
    if m and (not wanted or m.group(1) in wanted):
        units.append((m.group(1), entry))
found = {t for t, _ in units}
for t in sorted(wanted - found):
    print(f"unitycheck.sh: no target '{t}' with unity sources", file=sys.stderr)
if wanted - found:
    sys.exit(2)

def check(unit):
    target, entry = unit
    cmd = re.sub(r"^\S*ccache\s+", "", entry["command"])
    cmd = re.sub(r"\s-o\s+\S+", " -fsyntax-only", cmd)
    p = subprocess.run(cmd, shell=True, cwd=entry["directory"], capture_output=True, text=True)
    return target, p.returncode, p.stderr

failed = 0
with ThreadPoolExecutor(jobs) as pool:
    for target, status, errors in pool.map(check, units):
        if status == 0:
            continue
        failed += 1
        files = sorted(set(re.findall(r"^([^\s:]+):\d+:\d+: error", errors, re.M)))
        print(f"=== {target}: {len(files)} files with errors")
        for f in files:
            print("    " + f)
        print(errors)
print(f"{len(units) - failed} of {len(units)} units compile")
sys.exit(1 if failed else 0)
EOF
