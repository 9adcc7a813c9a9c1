# Read by ctest (a test include file of the tests folder): lists the test
# suites of a built test program and adds one ctest case per run of up to
# eight consecutive suites, named PROGRAM.SUITE (one suite) or
# PROGRAM.FIRST..LAST, which runs their tests in one process with the
# program's environment: a sanitized process takes about half a second to
# start and to end, more than most suites take to run.
# With eachTest true, each test is a case of its own, named SUITE.TEST: the
# drawing tests share one graphics context and GUI and need a fresh process
# each. ZZ_CMAKE_COMMAND names cmake (ctest does not set CMAKE_COMMAND).
function(zz_add_suites name program env eachTest)
  if(NOT EXISTS "${program}")
    # A program that was not built shows as one case that cannot run.
    add_test(${name}.NOT_BUILT "${program}")
    return()
  endif()
  # The listing is kept beside the program until the program is built anew.
  set(kept "${program}.suites")
  set(status 0)
  if(EXISTS "${kept}" AND "${kept}" IS_NEWER_THAN "${program}")
    file(READ "${kept}" listing)
  else()
    execute_process(COMMAND "${ZZ_CMAKE_COMMAND}" -E env ${env} "${program}" --gtest_list_tests
      OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
    if(status EQUAL 0)
      file(WRITE "${kept}" "${listing}")
    endif()
  endif()
  if(NOT status EQUAL 0)
    add_test(${name}.LISTING_FAILED "${program}" --gtest_list_tests)
    set_tests_properties(${name}.LISTING_FAILED PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(group "")
  foreach(line IN LISTS lines)
    # Suites start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."),
    # their tests follow indented ("  Test" or "  Test/0  # GetParam() = ...").
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT eachTest)
        list(APPEND group "${suite}")
        list(LENGTH group size)
        if(size EQUAL 8)
          zz_add_suite_group(${name} "${program}" "${env}" "${group}")
          set(group "")
        endif()
      endif()
    elseif(eachTest AND line MATCHES "^  ([^ #]+)")
      set(test "${suite}.${CMAKE_MATCH_1}")
      add_test(${test} "${program}" "--gtest_filter=${test}")
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    endif()
  endforeach()
  if(group)
    zz_add_suite_group(${name} "${program}" "${env}" "${group}")
  endif()
endfunction()

function(zz_add_suite_group name program env suites)
  list(GET suites 0 first)
  list(GET suites -1 last)
  if(first STREQUAL last)
    set(case "${name}.${first}")
  else()
    set(case "${name}.${first}..${last}")
  endif()
  list(TRANSFORM suites APPEND ".*")
  string(JOIN ":" filter ${suites})
  add_test(${case} "${program}" "--gtest_filter=${filter}")
  set_tests_properties(${case} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 1500)
endfunction()
