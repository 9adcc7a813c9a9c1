# The libraries' order (cmake/zz_layers.cmake): each library's step is kept
# on its target as ZZ_STEP; tools/layercheck.py checks the includes against it.
macro(zz_layer step)
  foreach(zz_layer_library ${ARGN})
    set_property(GLOBAL PROPERTY ZZ_STEP_${zz_layer_library} ${step})
  endforeach()
endmacro()
include(${CMAKE_CURRENT_LIST_DIR}/zz_layers.cmake)

# zz_library(name [DIRS dir...] [FILES glob...] [DEPS target...])
# FILES picks sources by name (globs relative to the source root) where one
# folder holds the files of several libraries, as src/ does.
function(zz_library name)
  cmake_parse_arguments(A "" "" "DIRS;FILES;DEPS" ${ARGN})
  set(srcs "")
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  foreach(f ${A_FILES})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${f})
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # A subsystem with no sources yet still gets a target so that others may link it.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} SHARED ${srcs})
  get_property(step GLOBAL PROPERTY ZZ_STEP_${name})
  set_property(TARGET ${name} PROPERTY ZZ_STEP "${step}")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/qv/source ${CMAKE_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# zz_test(name DIRS dir... FILES pattern... DEPS target... [NO_LEAK_CHECK])
# One test program per subsystem; every test suite becomes a ctest case.
function(zz_test name)
  cmake_parse_arguments(A "NO_LEAK_CHECK" "" "DIRS;FILES;DEPS" ${ARGN})
  set(srcs "")
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(f ${A_FILES})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${f})
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  zz_test_pch(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} zz_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(A_NO_LEAK_CHECK)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  else()
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1")
  endif()
  list(APPEND env "SDL_AUDIODRIVER=dummy" "SDL_VIDEODRIVER=offscreen")
  # Each test suite is one ctest case, run in a process of its own: starting a
  # sanitized test program (its shared libraries relocated, their classes
  # registered, the leak check at exit) costs more than most of its tests, so
  # one process per test spent most of the test time starting programs. The
  # suites are listed from the built program when ctest runs.
  # The drawing programs (headless OpenGL) run each test in a process of its own.
  if(name MATCHES "_gl$")
    set(eachTest TRUE)
  else()
    set(eachTest FALSE)
  endif()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake CONTENT
"set(ZZ_CMAKE_COMMAND \"${CMAKE_COMMAND}\")
include(${CMAKE_SOURCE_DIR}/cmake/zz_suites.cmake)
zz_add_suites(${name} \"$<TARGET_FILE:${name}>\" \"${env}\" ${eachTest})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
endfunction()

# The headers nearly every test source includes, compiled once for all the
# test programs (they share their flags; the macros they define differ, but
# none of them appears in these headers): parsing GoogleTest and the standard
# library was a good part of each test source's compile time.
function(zz_test_pch target)
  get_property(first GLOBAL PROPERTY ZZ_TEST_PCH_TARGET)
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
  else()
    set_property(GLOBAL PROPERTY ZZ_TEST_PCH_TARGET ${target})
    target_precompile_headers(${target} PRIVATE
      <gtest/gtest.h> <algorithm> <cmath> <cstring> <filesystem> <fstream> <functional> <map> <memory>
      <string> <thread> <vector>)
  endif()
endfunction()
