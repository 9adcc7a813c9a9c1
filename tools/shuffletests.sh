#!/usr/bin/env bash
# Runs every test program of the test build whole, in one process, with its
# tests in a random order (--gtest_shuffle), in the environment ctest gives
# it. ctest runs a few suites per process, which hides a test that passes
# only beside the neighbours it happens to have: run this before committing.
# The drawing programs (names ending in _gl) run each test in a fresh process
# by design and are left out.
#
#   tools/shuffletests.sh [-j N] [--seed S] [--build DIR] [PROGRAM...]
#
# PROGRAM names test programs (test_store ...); default: every one built.
# --seed S repeats the order of an earlier run (default: a new one, printed).
# Each program's output goes to DIR/shuffled/PROGRAM.log (DIR: build/test).
# Exit status: 0 every program passed, 1 some did not, 2 bad usage.
set -euo pipefail

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
}

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=4
seed=$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))
build="$root/build/test"
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -j|--seed|--build)
      [ $# -ge 2 ] || { echo "shuffletests.sh: $1 needs a value" >&2; exit 2; }
      case "$1" in -j) jobs=$2 ;; --seed) seed=$2 ;; --build) build=$2 ;; esac
      shift ;;
    -*) echo "shuffletests.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
    *) programs+=("$1") ;;
  esac
  shift
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "shuffletests.sh: -j needs a positive number, not '$jobs'" >&2
  exit 2
fi
if ! [[ "$seed" =~ ^[0-9]+$ ]] || [ "$seed" -gt 99999 ]; then
  echo "shuffletests.sh: --seed needs a number from 0 to 99999, not '$seed'" >&2
  exit 2
fi
if [ ! -d "$build/tests" ]; then
  echo "shuffletests.sh: no test build in $build (configure and build it first)" >&2
  exit 2
fi

exec python3 - "$build" "$jobs" "$seed" "${programs[@]}" <<'EOF'
import glob, os, re, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

build, jobs, seed, wanted = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
# ctest's own description of each program: its path, environment and whether
# it runs each test alone (tests/CMakeLists.txt, cmake/zz_suites.cmake).
found = {}
for path in glob.glob(os.path.join(build, "tests", "*_suites.cmake")):
    m = re.search(r'zz_add_suites\((\S+) "([^"]*)" "([^"]*)" (TRUE|FALSE)\)', open(path).read())
    if m:
        found[m.group(1)] = (m.group(2), m.group(3).split(";") if m.group(3) else [], m.group(4) == "TRUE")
for name in wanted:
    if name not in found:
        print(f"shuffletests.sh: no test program '{name}' in {build}", file=sys.stderr)
        sys.exit(2)
chosen = sorted(wanted or [n for n, (_, _, alone) in found.items() if not alone])
missing = [n for n in chosen if not os.path.exists(found[n][0])]
for name in missing:
    print(f"shuffletests.sh: {name} is not built, left out", file=sys.stderr)
chosen = [n for n in chosen if n not in missing]
logs = os.path.join(build, "shuffled")
os.makedirs(logs, exist_ok=True)

def run(name):
    program, env, _ = found[name]
    environment = dict(os.environ)
    for entry in env:
        key, _, value = entry.partition("=")
        environment[key] = value
    command = [program, "--gtest_shuffle", f"--gtest_random_seed={seed}"]
    with open(os.path.join(logs, name + ".log"), "w") as log:
        status = subprocess.run(command, env=environment, stdout=log, stderr=subprocess.STDOUT,
                                cwd=os.path.join(build, "tests")).returncode
    return name, status

print(f"{len(chosen)} test programs, whole and shuffled with seed {seed}", flush=True)
failed = []
with ThreadPoolExecutor(jobs) as pool:
    for name, status in pool.map(run, chosen):
        print(f"{'passed' if status == 0 else f'FAILED ({status})'}  {name}", flush=True)
        if status != 0:
            failed.append(name)
for name in failed:
    log = os.path.join(logs, name + ".log")
    lines = [l.rstrip() for l in open(log, errors="replace") if "[  FAILED  ]" in l or "ERROR: " in l]
    print(f"=== {name} ({log}):")
    for line in lines[:20]:
        print("    " + line)
if failed:
    print(f"{len(failed)} of {len(chosen)} failed; again in the same order: "
          f"tools/shuffletests.sh --seed {seed} {' '.join(failed)}")
    sys.exit(1)
print(f"all {len(chosen)} passed")
EOF
