# Read by ctest (a test include file of the tests folder): lists the test
# suites of a built test program and adds one ctest case per suite, named
# PROGRAM.SUITE, which runs the suite's tests with the program's environment.
# ZZ_CMAKE_COMMAND names cmake (ctest does not set CMAKE_COMMAND).
function(zz_add_suites name program env)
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
  foreach(line IN LISTS lines)
    # Suites start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ...").
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      add_test(${name}.${suite} "${program}" "--gtest_filter=${suite}.*")
      set_tests_properties(${name}.${suite} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 1500)
    endif()
  endforeach()
endfunction()
