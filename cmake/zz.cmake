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
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/qv/source ${CMAKE_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# zz_test(name DIRS dir... DEPS target... [NO_LEAK_CHECK])
# One test program per subsystem; every TEST becomes a ctest case.
function(zz_test name)
  cmake_parse_arguments(A "NO_LEAK_CHECK" "" "DIRS;DEPS" ${ARGN})
  set(srcs "")
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} zz_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(env "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(A_NO_LEAK_CHECK)
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
  else()
    list(APPEND env "ASAN_OPTIONS=detect_leaks=1")
  endif()
  list(APPEND env "SDL_AUDIODRIVER=dummy" "SDL_VIDEODRIVER=offscreen")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # The environment is set once the tests are discovered: a list passed
  # through gtest_discover_tests' PROPERTIES reaches the tests with its first
  # variable only.
  set(envFile ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${envFile}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${envFile})
endfunction()
