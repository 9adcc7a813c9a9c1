#!/usr/bin/env bash
# The layering check on a small tree of its own: a tree whose includes run
# down the libraries' order passes; an include added back up fails, named
# with its file, line and both libraries' steps, and makes a circle of
# libraries; a library the order does not place fails; bad usage exits 2.
# Arguments: the check's script.
set -u
check=$1
. "$(dirname "$0")/../program/expect.sh"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/src/Low" "$tree/src/Mid" "$tree/engine"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
include(cmake/zz.cmake)
zz_library(engine DIRS engine)
add_subdirectory(src)
CMAKE
cat >"$tree/cmake/zz.cmake" <<'CMAKE'
function(zz_library name)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
endfunction()
function(zz_test name)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/Mid)
endfunction()
CMAKE
cat >"$tree/src/CMakeLists.txt" <<'CMAKE'
zz_library(low DIRS src/Low DEPS engine) # a comment (with a parenthesis
zz_library(mid DIRS src/Mid FILES src/mid_*.cpp DEPS low)
# A file of the low folder built with the top library instead.
zz_library(top FILES src/top.cpp DEPS mid)
file(GLOB moved CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/Low/moved.cpp)
target_sources(top PRIVATE ${moved})
get_target_property(lowSources low SOURCES)
list(FILTER lowSources EXCLUDE REGEX "/moved\\.cpp$")
set_property(TARGET low PROPERTY SOURCES ${lowSources})
CMAKE
cat >"$tree/cmake/zz_layers.cmake" <<'CMAKE'
zz_layer(1 engine)
zz_layer(2 low)
zz_layer(5 mid top)
CMAKE
printf '#pragma once\n' >"$tree/engine/base.h"
printf '#include "engine/base.h"\n' >"$tree/engine/base.cpp"
printf '#pragma once\n#include "engine/base.h"\n' >"$tree/src/Low/a.h"
printf '#include "a.h"\n' >"$tree/src/Low/a.cpp"
printf '#include "Mid/b.h"\n' >"$tree/src/Low/moved.cpp"
printf '#pragma once\n#include "Low/a.h"\n' >"$tree/src/Mid/b.h"
printf '#include "b.h"\n#include <vector>\n#include "missing.h"\n' >"$tree/src/Mid/b.cpp"
printf '#pragma once\n' >"$tree/src/mid_c.h"
printf '#include "mid_c.h"\n#include "b.h"\n' >"$tree/src/mid_c.cpp"
printf '#pragma once\n#include "mid_c.h"\n' >"$tree/src/shared.h"
printf '#include "shared.h"\n#include "Low/a.h"\n' >"$tree/src/top.cpp"

expect 0 "Exit status: 0 passed, 1 violations found, 2 bad usage" python3 "$check" --help
expect 0 "" python3 "$check" --root "$tree"

# A header of no library is followed: the low header reaches the middle one.
printf '#pragma once\n/* #include "Mid/b.h" */\n// #include "Mid/b.h"\n#include "shared.h"\n' >"$tree/src/Low/a.h"
expect 1 "src/Low/a.h:4: includes src/mid_c.h through src/shared.h (library mid, step 5) from library low (step 2)" \
    python3 "$check" --root "$tree"
expect 1 "include circle between libraries: low, mid" python3 "$check" --root "$tree"
expect 1 "src/shared.h: belongs to no library" python3 "$check" --root "$tree" --unplaced
printf '#pragma once\n#include "engine/base.h"\n' >"$tree/src/Low/a.h"

# The engine including the low library: a file included by the quoted path
# beside it before the include folders.
printf '#include "../src/Low/a.h"\n' >"$tree/engine/base.cpp"
expect 1 "engine/base.cpp:1: includes src/Low/a.h (library low, step 2) from library engine (step 1)" \
    python3 "$check" --root "$tree"
printf '#include "engine/base.h"\n' >"$tree/engine/base.cpp"

# Two files that include each other's headers are one circle.
printf '#include "a.h"\n#include "Low/d.h"\n' >"$tree/src/Low/a.cpp"
printf '#pragma once\n' >"$tree/src/Low/d.h"
printf '#include "d.h"\n#include "Low/a.h"\n' >"$tree/src/Low/d.cpp"
expect 0 "include circle of 2 files (a source and its header as one): src/Low/a src/Low/d" \
    python3 "$check" --root "$tree" --file-circles
rm "$tree/src/Low/d.cpp" "$tree/src/Low/d.h"
printf '#include "a.h"\n' >"$tree/src/Low/a.cpp"

cp "$tree/cmake/zz_layers.cmake" "$tree/layers"
printf 'zz_layer(1 engine)\nzz_layer(5 mid top)\n' >"$tree/cmake/zz_layers.cmake"
expect 1 "src/CMakeLists.txt:1: the library low has no step in the order" python3 "$check" --root "$tree"
printf 'zz_layer(1 engine)\nzz_layer(2 low gone)\nzz_layer(5 mid top)\n' >"$tree/cmake/zz_layers.cmake"
expect 1 "the order places the library gone, which no CMake file makes" python3 "$check" --root "$tree"
expect 0 "" python3 "$check" --root "$tree" --layers "$tree/layers"

while IFS='|' read -r text args; do
    # shellcheck disable=SC2086
    expect 2 "$text" python3 "$check" $args
done <<CASES
unknown argument '--bogus'|--root $tree --bogus
--root needs a path|--root
holds no CMakeLists.txt|--root $tree/src/Low
cannot read $tree/none|--root $tree --layers $tree/none
places no library|--root $tree --layers $tree/CMakeLists.txt
CASES
printf 'zz_layer(1 engine)\nzz_layer(2 low engine)\n' >"$tree/layers"
expect 2 "the library engine is placed twice (first on line 1)" python3 "$check" --root "$tree" --layers "$tree/layers"

[ "$failures" -eq 0 ] || exit 1
