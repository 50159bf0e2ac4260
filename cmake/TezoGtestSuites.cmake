# Run by CTest (not at configure time) for each test program that tezo_add_gtest registers: lists
# the program's cases and adds one CTest test per suite, running the suite's cases in one process,
# or one per case for the suites that must be isolated. A process of the sanitizer build costs
# most of a CPU second to start, so a test per case cost more than many of the cases themselves.
#
# Set by the including file: TEZO_GT_PROGRAM (the executable), TEZO_GT_NAME (the target),
# TEZO_GT_LIST (where the listing is kept), TEZO_GT_DIR (working directory), TEZO_GT_LABEL,
# TEZO_GT_TIMEOUT (per case), TEZO_GT_SERIAL, TEZO_GT_HEAVY (suites that start first and may take
# an hour), TEZO_GT_ISOLATE (suites run one case per process; "*" for every suite).

cmake_policy(VERSION 3.25)

# Suites of one name in two programs: the first keeps the name, the next are Suite@program (a
# CTest name must be unique, or one test's properties land on the other).
function(tezo_gtest_unique_name name out)
  get_property(taken GLOBAL PROPERTY TEZO_GT_NAMES)
  if(name IN_LIST taken)
    set(name "${name}@${TEZO_GT_NAME}")
  endif()
  set_property(GLOBAL APPEND PROPERTY TEZO_GT_NAMES "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(tezo_gtest_add_suites)
  if(NOT EXISTS "${TEZO_GT_PROGRAM}")
    # Fails when run, as a program missing from the build must not pass unnoticed.
    add_test("${TEZO_GT_NAME}_NOT_BUILT" "${TEZO_GT_NAME}_NOT_BUILT")
    return()
  endif()
  # The listing is kept while the program is unchanged, so each ctest run starts it once at most.
  if(NOT EXISTS "${TEZO_GT_LIST}" OR "${TEZO_GT_PROGRAM}" IS_NEWER_THAN "${TEZO_GT_LIST}")
    execute_process(COMMAND "${TEZO_GT_PROGRAM}" --gtest_list_tests
      WORKING_DIRECTORY "${TEZO_GT_DIR}"
      TIMEOUT 120
      RESULT_VARIABLE rc
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE errors)
    if(NOT rc EQUAL 0)
      message(WARNING "${TEZO_GT_NAME} --gtest_list_tests failed (${rc}):\n${errors}")
      file(REMOVE "${TEZO_GT_LIST}")
      add_test("${TEZO_GT_NAME}_NOT_LISTED" "${TEZO_GT_NAME}_NOT_LISTED")
      return()
    endif()
    file(WRITE "${TEZO_GT_LIST}" "${listing}")
  else()
    file(READ "${TEZO_GT_LIST}" listing)
  endif()

  # The comments after a parameterised case (its parameter's value) may hold list separators;
  # names never do.
  string(REGEX REPLACE "[][;\\]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(bases "")
  set(full_suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(full_suite "${CMAKE_MATCH_1}")
      # Instantiation prefixes and type indices (Prefix/Suite, Suite/0, Prefix/Suite/0) belong
      # to the suite they instantiate.
      if(full_suite MATCHES "^[^/]+/([^/]+)/[0-9]+$" OR full_suite MATCHES "^([^/]+)/[0-9]+$"
          OR full_suite MATCHES "^[^/]+/([^/]+)$")
        set(base "${CMAKE_MATCH_1}")
      else()
        set(base "${full_suite}")
      endif()
      if(NOT base IN_LIST bases)
        list(APPEND bases "${base}")
        set(filters_${base} "")
        set(cases_${base} "")
      endif()
      list(APPEND filters_${base} "${full_suite}.*")
    elseif(full_suite AND line MATCHES "^  +([^ ]+)")
      list(APPEND cases_${base} "${full_suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  foreach(base IN LISTS bases)
    list(LENGTH cases_${base} count)
    if(count EQUAL 0)
      continue()
    endif()
    if(base IN_LIST TEZO_GT_ISOLATE OR "*" IN_LIST TEZO_GT_ISOLATE)
      foreach(case IN LISTS cases_${base})
        tezo_gtest_unique_name("${case}" test)
        add_test("${test}" "${TEZO_GT_PROGRAM}" "--gtest_filter=${case}")
        set_tests_properties("${test}" PROPERTIES
          WORKING_DIRECTORY "${TEZO_GT_DIR}"
          LABELS "${TEZO_GT_LABEL}"
          TIMEOUT ${TEZO_GT_TIMEOUT}
          RUN_SERIAL ${TEZO_GT_SERIAL}
          SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
      endforeach()
      continue()
    endif()
    list(JOIN filters_${base} ":" filter)
    # The limit ends a hang; the cases run one after another, so it grows with their count.
    math(EXPR timeout "${TEZO_GT_TIMEOUT} * ${count}")
    if(timeout GREATER 3600)
      set(timeout 3600)
    endif()
    set(cost "")
    if(base IN_LIST TEZO_GT_HEAVY)
      set(timeout 3600)
      set(cost COST 1000)
    endif()
    tezo_gtest_unique_name("${base}" test)
    add_test("${test}" "${TEZO_GT_PROGRAM}" "--gtest_filter=${filter}")
    set_tests_properties("${test}" PROPERTIES
      WORKING_DIRECTORY "${TEZO_GT_DIR}"
      LABELS "${TEZO_GT_LABEL}"
      TIMEOUT ${timeout}
      RUN_SERIAL ${TEZO_GT_SERIAL}
      ${cost})
  endforeach()

  # A heavy suite named by the build but gone from the program (renamed, say) fails.
  foreach(base IN LISTS TEZO_GT_HEAVY)
    if(NOT base IN_LIST bases)
      tezo_gtest_unique_name("${base}" test)
      add_test("${test}" "${TEZO_GT_PROGRAM}" "--gtest_filter=${base}.*:*/${base}.*")
      set_tests_properties("${test}" PROPERTIES
        WORKING_DIRECTORY "${TEZO_GT_DIR}"
        LABELS "${TEZO_GT_LABEL}"
        FAIL_REGULAR_EXPRESSION "Running 0 tests from")
    endif()
  endforeach()
endfunction()

tezo_gtest_add_suites()
