# Shared build helpers: warnings, translated-code flags, test and benchmark registration.

set(TEZO_COMMON_WARNINGS -Wall -Wextra)

# Every first-party target calls this.
function(tezo_component target)
  target_compile_options(${target} PRIVATE ${TEZO_COMMON_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
  get_target_property(type ${target} TYPE)
  if(TEZO_SANITIZE AND type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE tezo_sanitizer_defaults)
  endif()
endfunction()

# Translated game code and anything the mod system patches: no aliasing games, the
# console's float rounding (no contraction, no fast-math), every function out of line
# and 16-byte aligned so it can be patched in place, and never folded with another function of
# the same body (patching one would change both). Every function may be replaced at run time,
# so the compiler must treat each as interposable: with -fPIC and semantic interposition it
# neither inlines a call in the same file nor drops one from what it learnt of the callee's body.
function(tezo_translated_code target)
  target_compile_options(${target} PRIVATE
    -fno-strict-aliasing -ffp-contract=off -fno-fast-math
    -fno-inline-functions -falign-functions=16 -fPIC -fsemantic-interposition)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-inline-small-functions -fno-ipa-icf)
  endif()
endfunction()

# tezo_add_gtest(NAME name LABEL label SOURCES ... LIBS ... [TIMEOUT s] [SERIAL] [SUITES suite ...])
# One GoogleTest executable; each test case becomes a CTest test carrying the label. SERIAL: its
# tests run alone (screenshots of the shared display must not catch another test's window).
# SUITES: each of these suites is one CTest test, its cases in one process, so what the suite
# sets up once (a device, its shader library, pipelines) is built once rather than per case.
# The environment every test shares (sanitizer options, no message boxes, audio driver)
# is set by scripts/test, so it reaches the programs the tests start as well.
function(tezo_add_gtest)
  cmake_parse_arguments(T "SERIAL" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;SUITES" ${ARGN})
  if(NOT TEZO_BUILD_TESTS)
    return()
  endif()
  # The limit only ends a test that hangs: on a machine kept busy the GPU tests on the software
  # device take several times their usual minute, and a slow test is not a failing one.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tezo_component(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # A program left out of TEZO_TEST_ONLY stays defined (its folder may add to it) but is neither
  # built by default nor registered.
  if(TEZO_TEST_ONLY AND NOT T_NAME IN_LIST TEZO_TEST_ONLY)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  # The registered programs and, through their dependencies, what their tests start: all that a
  # preset running only some programs needs to build.
  if(NOT TARGET tezo_test_programs)
    add_custom_target(tezo_test_programs)
  endif()
  add_dependencies(tezo_test_programs ${T_NAME})
  set(grouped "")
  foreach(suite IN LISTS T_SUITES)
    # Plain and parameterised (Prefix/Suite.Case/N) cases of the suite.
    set(filter "${suite}.*:*/${suite}.*")
    list(APPEND grouped "${filter}")
    add_test(NAME ${suite} COMMAND ${T_NAME} --gtest_filter=${filter})
    # A suite left without cases (renamed, say) must not pass unnoticed. It runs its cases one
    # after another, so it gets their time together; the cost starts it early on a fresh build.
    set_tests_properties(${suite} PROPERTIES
      LABELS "${T_LABEL}"
      TIMEOUT 3600
      RUN_SERIAL ${T_SERIAL}
      COST 1000
      FAIL_REGULAR_EXPRESSION "Running 0 tests from")
  endforeach()
  set(rest "")
  if(grouped)
    list(JOIN grouped ":" rest)
    set(rest TEST_FILTER "-${rest}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${rest}
    PROPERTIES
      LABELS "${T_LABEL}"
      TIMEOUT ${T_TIMEOUT}
      RUN_SERIAL ${T_SERIAL})
endfunction()

# tezo_add_bench(NAME name SOURCES ... LIBS ...): a Google Benchmark program (release preset).
function(tezo_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TEZO_BUILD_BENCH)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  tezo_component(${B_NAME})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
endfunction()

# Adds every child folder of `dir` that holds a CMakeLists.txt, in name order.
function(tezo_add_child_dirs dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()
