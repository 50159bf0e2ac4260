# Shared build helpers: warnings, translated-code flags, test and benchmark registration.

set(TEZO_COMMON_WARNINGS -Wall -Wextra)
set(TEZO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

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

# GoogleTest, GoogleMock and the standard headers that test sources share, compiled once and
# reused by every test program (an executable, so -fPIE as theirs; -Winvalid-pch warns if a
# program's flags stop matching it). Off: measured on the sanitizer build, the 140 MB header cost
# more to load in each compile than parsing the headers did (10 CPU s a test source became 12-16
# on a loaded machine), so it is kept only to measure again.
option(TEZO_TEST_PCH "Share one precompiled header between the test programs" OFF)
# A program with many heavy sources names its own common headers (PCH): GoogleTest together with
# the project headers most of its sources include. Loading that header costs less than parsing
# them in each source, unlike the shared one above, which holds too little to pay for its load.
# Each source keeps its own includes, so it still compiles alone with this off.
option(TEZO_TEST_PROGRAM_PCH "Precompile the common headers a test program names" OFF)
# The translated game's library and the harness program: many sources that each spend half
# their compile or more on the same headers. (Tried and left out for the display-list
# interpreter: its 144 MB header took as long to build and load as the parsing it saved.)
option(TEZO_PCH "Precompile the common headers of the translated game and the harness" OFF)
# Unity batches of test sources: sources of most programs still share helper names in their
# anonymous namespaces, so this is for trying; the programs whose sources share none say UNITY
# and are batched when TEZO_TEST_PROGRAM_UNITY is on (measured: about half their compile time).
option(TEZO_TEST_UNITY "Compile each test program's sources in batches" OFF)
option(TEZO_TEST_PROGRAM_UNITY "Compile the sources of the test programs marked UNITY in batches" OFF)
# C sources of a target (headers checked as C) take no C++ header and stay out of C++ batches.
function(tezo_skip_c_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# tezo_precompiled_headers(target HEADERS header ... | REUSE_FROM other): HEADERS are written as
# in an #include, without the brackets, or as absolute paths (a program's own fixture); each
# source keeps its own includes, so it still compiles alone without them. REUSE_FROM: the header
# of another target with the same flags.
function(tezo_precompiled_headers target)
  cmake_parse_arguments(P "" "REUSE_FROM" "HEADERS" ${ARGN})
  tezo_skip_c_sources(${target})
  if(P_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_REUSE_FROM})
    set(pch_targets ${target} ${P_REUSE_FROM})
  else()
    set(headers)
    foreach(header IN LISTS P_HEADERS)
      if(IS_ABSOLUTE "${header}")
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
      else()
        list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
      endif()
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
    set(pch_targets ${target})
  endif()
  # ccache caches such compiles only when told the header's macros and __TIME__ may be taken as
  # they are, and (clang) when the header carries no time stamp of its build.
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set_property(TARGET ${pch_targets} PROPERTY CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
endfunction()

# tezo_test_precompiled_headers(target [HEADERS header ...]): the program's own headers when
# TEZO_TEST_PROGRAM_PCH is on, else the shared one when TEZO_TEST_PCH is on.
function(tezo_test_precompiled_headers target)
  cmake_parse_arguments(P "" "" "HEADERS" ${ARGN})
  tezo_skip_c_sources(${target})
  if(TEZO_TEST_PROGRAM_PCH AND P_HEADERS)
    tezo_precompiled_headers(${target} HEADERS ${P_HEADERS})
  elseif(TEZO_TEST_PCH)
    if(NOT TARGET tezo_test_pch)
      set(source "${CMAKE_BINARY_DIR}/tezo_test_pch.cpp")
      file(CONFIGURE OUTPUT "${source}" CONTENT "int main() { return 0; }\n")
      add_executable(tezo_test_pch EXCLUDE_FROM_ALL "${source}")
      tezo_component(tezo_test_pch)
      target_link_libraries(tezo_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
      tezo_precompiled_headers(tezo_test_pch HEADERS gtest/gtest.h gmock/gmock.h algorithm array
        cstdint cstring filesystem fstream functional map memory optional span string string_view
        thread vector)
    endif()
    tezo_precompiled_headers(${target} REUSE_FROM tezo_test_pch)
  endif()
endfunction()

# tezo_add_gtest(NAME name LABEL label SOURCES ... LIBS ... [TIMEOUT s] [SERIAL] [SUITES suite ...]
#                [ISOLATE suite ...|*] [PCH header ...])
# One GoogleTest executable. Each of its suites becomes one CTest test named after the suite and
# carrying the label, its cases run in one process (cmake/TezoGtestSuites.cmake lists them when
# ctest runs): a process of the sanitizer build costs most of a CPU second to start, and what a
# suite sets up once (a device, its shader library, pipelines) is then built once. A failing
# suite's output names the failing cases. TIMEOUT is per case; a suite gets it times its cases, at
# most an hour. SERIAL: its tests run alone (screenshots of the shared display must not catch
# another test's window). SUITES: heavy suites, started first and allowed an hour; one that is gone
# from the program fails. ISOLATE: suites whose cases must each run in a process of their own
# ("*": every suite), each a CTest test named Suite.Case. PCH: the headers most of its sources
# include, precompiled for the program when TEZO_TEST_PROGRAM_PCH is on. UNITY: its sources share
# no names, so they may be compiled in batches (TEZO_TEST_PROGRAM_UNITY).
# The environment every test shares (sanitizer options, no message boxes, audio driver)
# is set by scripts/test, so it reaches the programs the tests start as well.
function(tezo_add_gtest)
  cmake_parse_arguments(T "SERIAL;NO_UNITY;UNITY" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;SUITES;ISOLATE;PCH" ${ARGN})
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
  tezo_test_precompiled_headers(${T_NAME} HEADERS ${T_PCH})
  if((TEZO_TEST_UNITY AND NOT T_NO_UNITY) OR (TEZO_TEST_PROGRAM_UNITY AND T_UNITY))
    set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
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
  if(T_SERIAL)
    set(serial TRUE)
  else()
    set(serial FALSE)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TEZO_GT_PROGRAM [==[$<TARGET_FILE:${T_NAME}>]==])
set(TEZO_GT_NAME [==[${T_NAME}]==])
set(TEZO_GT_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_list.txt]==])
set(TEZO_GT_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(TEZO_GT_LABEL [==[${T_LABEL}]==])
set(TEZO_GT_TIMEOUT ${T_TIMEOUT})
set(TEZO_GT_SERIAL ${serial})
set(TEZO_GT_HEAVY [==[${T_SUITES}]==])
set(TEZO_GT_ISOLATE [==[${T_ISOLATE}]==])
include([==[${TEZO_CMAKE_DIR}/TezoGtestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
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
