#!/usr/bin/env bash
# Checks that every target still compiles as one unity source: the Test
# flavour compiles each target's sources in batches, where a name local to one
# file (an anonymous namespace, a static function, a file's own test fixture)
# meets the same name of another file of its target. Checking the whole
# target at once keeps any batching of it clean. Only the syntax is checked.
#
#   tools/unitycheck.sh [-j N] [--batch N] [TARGET...]   (default: every target)
#   tools/unitycheck.sh [-j N] --alone [--tests] [--since REV] [--build DIR] [TARGET...]
#
# --batch N checks batches of N sources instead (1: each file alone, as the
# Release flavour compiles it).
# --alone checks each source of the built test flavour's batches alone, with
# its batch's flags and precompiled header (DIR, default build/test, must be
# built): a file that compiles only after the files before it in its batch
# fails here. --tests: only the test programs (what the test command does,
# a fraction of the build's time). --since REV: only the sources changed
# from the commit REV to the work tree, less those whose only change is the
# paths of their includes (the test command checks those of its recent
# history; the whole check takes about half the test build's time).
#
# Prints the errors of each failing target and the files they name.
# Exit status: 0 every checked target compiles, 1 some do not, 2 bad usage.
set -euo pipefail

usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"
}

jobs=$(nproc)
batch=0
alone=0
tests=0
since=""
targets=()
root=$(cd "$(dirname "$0")/.." && pwd)
tree="$root/build/test"
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -j) [ $# -ge 2 ] || { echo "unitycheck.sh: -j needs a number" >&2; exit 2; }
        jobs=$2; shift ;;
    --batch) [ $# -ge 2 ] || { echo "unitycheck.sh: --batch needs a number" >&2; exit 2; }
        batch=$2; shift ;;
    --alone) alone=1 ;;
    --tests) tests=1 ;;
    --since) [ $# -ge 2 ] || { echo "unitycheck.sh: --since needs a commit" >&2; exit 2; }
        since=$2; shift ;;
    --build) [ $# -ge 2 ] || { echo "unitycheck.sh: --build needs a folder" >&2; exit 2; }
        tree=$2; shift ;;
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

if [ "$alone" = 1 ]; then
  if [ ! -f "$tree/compile_commands.json" ]; then
    echo "unitycheck.sh: no built test flavour in $tree" >&2
    exit 2
  fi
  build=$tree
else
  build="$root/build/unitycheck-$batch"
  mkdir -p "$root/build"
  if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Test -DZZ_UNITY=ON -DZZ_UNITY_BATCH="$batch" > "$build.log" 2>&1; then
    echo "unitycheck.sh: configuring $build failed; see $build.log" >&2
    exit 1
  fi
fi

changed=""
if [ -n "$since" ]; then
  if ! git -C "$root" rev-parse -q --verify "$since^{commit}" >/dev/null 2>&1; then
    echo "unitycheck.sh: '$since' is no commit of this tree" >&2
    exit 2
  fi
  # The sources changed since then, less those whose change is only the
  # paths of their includes (a moved header): the same headers, in the same
  # order, which their batch's build has checked already.
  changed=$(python3 - "$root" "$since" <<'PY'
import os, re, subprocess, sys
root, since = sys.argv[1], sys.argv[2]
status = subprocess.run(["git", "-C", root, "diff", "-M", "--name-status", since, "--"],
                        capture_output=True, text=True, check=True).stdout
include = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')
def shape(text):
    body, heads = [], []
    for line in text.splitlines():
        m = include.match(line)
        if m:
            heads.append(os.path.basename(m.group(1)))
        elif line.strip():
            body.append(line)
    return body, heads
for row in status.splitlines():
    fields = row.split("\t")
    kind, new = fields[0], fields[-1]
    old = fields[1] if kind.startswith(("R", "M")) else None
    path = os.path.join(root, new)
    if old and os.path.exists(path):
        before = subprocess.run(["git", "-C", root, "show", f"{since}:{old}"], capture_output=True)
        if before.returncode == 0:
            try:
                now = open(path, encoding="utf-8", errors="replace").read()
                if shape(before.stdout.decode("utf-8", "replace")) == shape(now):
                    continue
            except OSError:
                pass
    print(path)
PY
)
  [ -n "$changed" ] || changed=" "
fi

exec python3 - "$build" "$jobs" "$alone" "$tests" "$changed" "${targets[@]}" <<'EOF'
import json, os, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

build, jobs, alone, tests, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1", sys.argv[4] == "1", set(sys.argv[6:])
changed = None if not sys.argv[5] else {os.path.realpath(f) for f in sys.argv[5].split("\n") if f.strip()}
units = []
for entry in json.load(open(build + "/compile_commands.json")):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/Unity/", entry["file"])
    if not m or (wanted and m.group(1) not in wanted) or (tests and not m.group(1).startswith("test_")):
        continue
    if not alone:
        units.append((m.group(1), entry))
        continue
    # Each source of the batch after its first (which the batch compiles as
    # if alone), with the batch's command.
    for source in re.findall(r'^#include "([^"]+)"', open(entry["file"]).read(), re.M)[1:]:
        if changed is not None and os.path.realpath(source) not in changed:
            continue
        units.append((m.group(1), dict(entry, command=entry["command"].replace(entry["file"], source))))
found = {t for t, _ in units}
if changed is not None:
    found = wanted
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
print(f"{len(units) - failed} of {len(units)} {'sources alone' if alone else 'units'} compile")
sys.exit(1 if failed else 0)
EOF
