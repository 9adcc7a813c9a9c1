#!/usr/bin/env bash
# ./build.sh run   set up, build the program (release) and run it on the bundled sample content
# ./build.sh test  set up, check the libraries' layering, build the test flavour (ASan +
#                  UBSan), check that each changed source compiles alone and run every test
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
bash tools/setup.sh
export CCACHE_BASEDIR="$root"
# The test programs are built with precompiled headers, which ccache caches
# only when told that their time stamps and macros may be trusted.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
jobs=$(nproc)
case "${1:-}" in
  run)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j "$jobs"
    shift
    exec build/release/bin/zoruzoz "$@"
    ;;
  test)
    # No include runs from a lower library to a higher one, and no circle of
    # includes joins libraries (cmake/zz_layers.cmake gives the order).
    python3 tools/layercheck.py
    # The release tree (program, tools, benchmarks) is only configured here, so
    # a fault in its build files shows in the test run too.
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Test >/dev/null
    cmake --build build/test -j "$jobs"
    # The batches hide a source that compiles only after the sources before
    # it (a header it does not include), which breaks the Release flavour
    # (no batches): each source, program or test, changed in the recent
    # history is checked alone (all of them took half the build's time;
    # `tools/unitycheck.sh --alone` checks every one).
    since=$(git rev-parse -q --verify HEAD~60 2>/dev/null || git rev-list --max-parents=0 HEAD 2>/dev/null | tail -1 || true)
    if [ -n "$since" ]; then
      bash tools/unitycheck.sh --alone --since "$since" -j "$jobs"
    else
      bash tools/unitycheck.sh --alone -j "$jobs"
    fi
    cd build/test
    ctest -j "$jobs" --output-on-failure --no-tests=error
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
