# Project helpers: every target of the tree is made by one of these calls, so compile options,
# flavours, test labels and sanitizers are decided in one place.
#
#   vel_library(NAME SOURCES ... [DEPS ...])              static library, one build
#   vel_shared_library(NAME SOURCES ... [DEPS ...])       shared library, one build: a stand-in that
#                                                         keeps process-wide state, so that a host and
#                                                         the modules it loads share one copy
#   vel_flavoured_library(NAME SOURCES ... [DEPS ...])    NAME_ui and NAME_render from one source list;
#                                                         DEPS naming flavoured libraries (by their
#                                                         base name) link the same flavour
#   vel_module(NAME SOURCES ... [DEPS ...])               shared module (a loadable DLL stand-in)
#   vel_executable(NAME SOURCES ... [DEPS ...])           program for people (tools/)
#   vel_test(LIBRARY SOURCES ... [FLAVOURED] [DEPS ...])  GoogleTest binary for one library, one ctest
#                                                         label per library; FLAVOURED makes one binary
#                                                         and one label per flavour (see "Test
#                                                         binaries" below)
#   vel_fuzz_target(NAME SOURCES ... [DEPS ...])          libFuzzer target (VEL_FUZZ)
#   vel_benchmark(NAME SOURCES ... [DEPS ...])            Google Benchmark program (VEL_BENCH)
#   vel_target_paths(TARGET NAME VALUE [NAME VALUE ...])  paths of the checkout or the build that a
#                                                         target's code needs, as macros of the
#                                                         generated header "VelTargetPaths.h"
#
# A flavoured dependency is named by its base name with the suffix _@FLAVOUR@, e.g. vel_rw_@FLAVOUR@;
# the helper substitutes ui or render.

set(VEL_FLAVOURS ui render)
set_property(GLOBAL PROPERTY VEL_FLAVOURED_TARGETS "")

function(vel_apply_options target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(VEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 at -O3 takes some std::string concatenations for overlapping copies in its inlined
    # char_traits (-Wrestrict, a false positive), which would fail the optimised builds.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${VEL_SANITIZE} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=${VEL_SANITIZE})
  endif()
  find_package(Threads REQUIRED)
  target_link_libraries(${target} PUBLIC Threads::Threads)
endfunction()

# The compile options written as one string (a cache variable's value), onto `target`.
function(vel_compile_options_string target text)
  if(text)
    separate_arguments(options UNIX_COMMAND "${text}")
    target_compile_options(${target} PRIVATE ${options})
  endif()
endfunction()

# Coverage for libFuzzer in the libraries and modules, the code that fuzz targets link; test
# binaries and programs go without it. A program that is not a fuzz target links the sanitizers'
# empty coverage callbacks, so the same libraries serve the tests and the fuzz targets of a tree.
# The fuzz preset takes libFuzzer's full set (edges, comparisons, indirect calls, stack depth); the
# dev tree, which also runs the tests, takes edge counters only: unoptimised, comparison tracing
# grows the frames of the recursive readers by a fifth to a third (past the stack the deep-graph
# tests give them) and compiles slower, for nothing that a few seconds of fuzzing in CI would use.
set(VEL_FUZZ_COVERAGE "-fsanitize=fuzzer-no-link" CACHE STRING
    "libFuzzer coverage options for the libraries when VEL_FUZZ is on")
function(vel_fuzz_coverage target)
  if(VEL_FUZZ)
    vel_compile_options_string(${target} "${VEL_FUZZ_COVERAGE}")
  endif()
endfunction()

# Optimisation of the libraries, modules and programs (the code under test), apart from the build
# type's: the dev tree compiles them at -Og, which keeps the sanitizers' checks and line tables
# while the tests, which spend their time in this code, run two to three times as fast; test units
# stay unoptimised, as they are most of the compiling and little of the running.
set(VEL_CODE_OPTIMISE "" CACHE STRING "Extra optimisation options for libraries, modules and programs")
function(vel_code_optimise target)
  vel_compile_options_string(${target} "${VEL_CODE_OPTIMISE}")
endfunction()

# Unity batches. A library's sources compile as batches of up to VEL_UNITY_BATCH_SIZE files, each
# batch one generated unit that includes its files: the headers that the files of a library share
# are then parsed once per batch, not once per file, which is most of a build's time. The generated
# unit names its files by their path below the checkout (the checkout is an include folder of every
# target), never by an absolute path, so that two clones in different folders produce the same
# units and share the compiler cache. cmake/unity_batches.py makes the batches: it never puts
# together files whose file-scope names (unnamed namespace, static, macros) would meet in one unit,
# and it batches the files that reach no flavour header apart from the others, so that a flavoured
# library's second flavour finds those units in the compiler cache (both flavours share the units).
# A file that must stay alone is named, by its path below the checkout, in VEL_UNITY_ALONE. The
# batches are made at configure time: a file-scope name added since then that meets a neighbour's is
# found by configuring again (CI always does). They are made once the whole tree is configured, all
# libraries in one run of the script (each run of Python costs more than the batching of a
# library): until then a target holds only its other sources.
# VEL_UNITY=OFF compiles every file on its own (and lists each in compile_commands.json).
option(VEL_UNITY "Compile the libraries' sources in batches" ON)
set(VEL_UNITY_BATCH_SIZE 12 CACHE STRING "Most source files per unity batch")
set(VEL_UNITY_ALONE "" CACHE INTERNAL "Sources compiled on their own, never batched")
# Python runs the unity batcher and the script-driven tests.
find_program(Python3_EXECUTABLE NAMES python3 REQUIRED)

# Gives `target` the sources `ARGN`, in unity batches named after `name` (targets that name the same
# batches, such as a library's two flavours, share their units). Sources outside the checkout,
# generated ones and non-C++ files stay alone.
function(vel_unity_sources target name)
  set(sources "")
  foreach(source IN LISTS ARGN)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  list(LENGTH sources count)
  if(NOT VEL_UNITY OR count LESS 2)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()
  get_property(known GLOBAL PROPERTY VEL_UNITY_SOURCES_${name} SET)
  if(NOT known)
    set_property(GLOBAL APPEND PROPERTY VEL_UNITY_NAMES ${name})
    set_property(GLOBAL PROPERTY VEL_UNITY_SOURCES_${name} "${sources}")
  else()
    get_property(known_sources GLOBAL PROPERTY VEL_UNITY_SOURCES_${name})
    if(NOT known_sources STREQUAL sources)
      message(FATAL_ERROR "${target}: the unity batches ${name} were named with other sources")
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY VEL_UNITY_TARGETS_${name} ${target})
endfunction()

# Makes the batches of every library named to vel_unity_sources and gives each target its units
# and the files that stay alone.
function(vel_unity_make_batches)
  get_property(names GLOBAL PROPERTY VEL_UNITY_NAMES)
  if(NOT names)
    return()
  endif()
  set(requests "")
  foreach(name IN LISTS names)
    get_property(sources GLOBAL PROPERTY VEL_UNITY_SOURCES_${name})
    string(APPEND requests "${name}\t${sources}\n")
  endforeach()
  set(unity ${CMAKE_BINARY_DIR}/unity)
  file(WRITE ${unity}/requests.txt "${requests}")
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py
            --root ${PROJECT_SOURCE_DIR} --out ${unity} --size ${VEL_UNITY_BATCH_SIZE}
            "--alone=${VEL_UNITY_ALONE}" ${unity}/requests.txt
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "unity batches: cmake/unity_batches.py failed")
  endif()
  string(STRIP "${listing}" listing)
  string(REPLACE "\n" ";" listing "${listing}")
  foreach(line IN LISTS listing)
    if(NOT line MATCHES "^([^\t]+)\t(.+)$")
      message(FATAL_ERROR "unity batches: unexpected line from cmake/unity_batches.py: ${line}")
    endif()
    list(APPEND compiled_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  foreach(name IN LISTS names)
    if(NOT compiled_${name})
      message(FATAL_ERROR "unity batches: no sources for ${name} from cmake/unity_batches.py")
    endif()
    get_property(targets GLOBAL PROPERTY VEL_UNITY_TARGETS_${name})
    foreach(target IN LISTS targets)
      target_sources(${target} PRIVATE ${compiled_${name}})
    endforeach()
  endforeach()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vel_unity_make_batches)

# Replaces the @FLAVOUR@ marker in a dependency list.
function(vel_flavour_deps out flavour)
  set(result "")
  foreach(dep IN LISTS ARGN)
    string(REPLACE "@FLAVOUR@" "${flavour}" dep "${dep}")
    list(APPEND result ${dep})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(vel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC)
  vel_unity_sources(${name} ${name} ${ARG_SOURCES})
  vel_apply_options(${name})
  vel_fuzz_coverage(${name})
  vel_code_optimise(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(vel_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  vel_apply_options(${name})
  vel_fuzz_coverage(${name})
  vel_code_optimise(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(vel_flavoured_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  foreach(flavour IN LISTS VEL_FLAVOURS)
    vel_flavour_deps(deps ${flavour} ${ARG_DEPS})
    add_library(${name}_${flavour} STATIC)
    vel_unity_sources(${name}_${flavour} ${name} ${ARG_SOURCES})
    vel_apply_options(${name}_${flavour})
    vel_fuzz_coverage(${name}_${flavour})
    vel_code_optimise(${name}_${flavour})
    # The flavour's configuration header and its platform seams come with vel_flavour_<flavour>.
    target_link_libraries(${name}_${flavour} PUBLIC vel_flavour_${flavour} ${deps})
  endforeach()
endfunction()

function(vel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  vel_apply_options(${name})
  vel_fuzz_coverage(${name})
  vel_code_optimise(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

function(vel_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vel_apply_options(${name})
  vel_code_optimise(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# Test binaries. Each vel_test call makes one executable per library (and flavour), named
# LIBRARY_tests or LIBRARY_FLAVOUR_tests, which a folder's CMakeLists.txt may extend afterwards
# (dependencies, compile definitions). Three things keep the test run short on a small machine:
#
# - The binary is registered as several ctest tests, each running one GoogleTest shard of it
#   (one shard per VEL_TEST_SOURCES_PER_SHARD test sources, at most VEL_TEST_MAX_SHARDS), so
#   ctest -j runs the parts of a large suite side by side without linking more executables.
# - The test sources compile against one precompiled header of GoogleTest and the common standard
#   headers, made once per configuration (VEL_TEST_PCH).
# - With VEL_CONCURRENCY_ONLY (the tsan preset), a binary holds only the test files that define
#   concurrency suites (a test or suite name containing "Threads") or set up the global test
#   environment, with the helper sources beside them; its ctest tests get the label
#   "concurrency", and the target vel_concurrency_tests builds exactly those binaries and what they
#   link. A library without concurrency suites keeps its target, empty and out of the build.
# libFuzzer targets likewise gather under vel_fuzz_targets.
set(VEL_TEST_SOURCES_PER_SHARD 4 CACHE STRING "Test sources per ctest shard of a test binary")
set(VEL_TEST_MAX_SHARDS 8 CACHE STRING "Most ctest shards of one test binary")
option(VEL_TEST_PCH "Precompile GoogleTest and standard headers for test binaries" ON)
option(VEL_CONCURRENCY_ONLY "Build and register only the concurrency test suites" OFF)

# The sources among ARGN that a concurrency binary needs: the test files (named *Test.cpp) that
# define a concurrency suite or set up the binary's global test environment
# (AddGlobalTestEnvironment), and every source that is not a test file (a helper of the tests).
function(vel_concurrency_sources out)
  set(helpers "")
  set(tests "")
  foreach(source IN LISTS ARGN)
    if(NOT source MATCHES "Tests?\\.cpp$")
      list(APPEND helpers ${source})
      continue()
    endif()
    file(READ ${source} text)
    if(text MATCHES "TEST(_F|_P)?\\([^)]*Threads" OR
       text MATCHES "INSTANTIATE_TEST_SUITE_P\\([^,]*Threads")
      list(APPEND tests ${source})
    elseif(text MATCHES "AddGlobalTestEnvironment")
      list(APPEND helpers ${source})
    endif()
    # A suite added to an existing file must reach the next configure.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endforeach()
  if(tests)
    set(${out} ${tests} ${helpers} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Registers the binary `target` as its ctest shards, labelled `label`.
function(vel_add_gtest target label source_count)
  math(EXPR shards "(${source_count} + ${VEL_TEST_SOURCES_PER_SHARD} - 1) / ${VEL_TEST_SOURCES_PER_SHARD}")
  if(shards GREATER VEL_TEST_MAX_SHARDS)
    set(shards ${VEL_TEST_MAX_SHARDS})
  endif()
  set(labels ${label})
  if(VEL_CONCURRENCY_ONLY)
    list(APPEND labels concurrency)
  endif()
  if(shards LESS_EQUAL 1)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${labels}")
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name ${target}.${index})
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" ENVIRONMENT
                         "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# clang takes the precompiled header through the driver's -include, which finds HEADER.pch beside
# the header, rather than CMake's default -Xclang pair: ccache sees an -include path and writes it
# relative to the checkout, so that the compile's hash does not hold the clone's folder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
endif()

# ccache caches a compile that uses a precompiled header only when told to accept one; it hashes
# the header's checksum file (cmake/pch-launcher writes it) in place of the header itself.
function(vel_test_pch_launcher target launcher)
  if(VEL_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;CCACHE_PCH_EXTSUM=true;${launcher}")
  endif()
endfunction()

# The one precompiled header that every test binary of the configuration reuses: a program of no
# tests compiled with the test binaries' options, so that the header is made once, not once per
# binary (on a small machine a header per binary would cost what it saves).
function(vel_test_pch_host)
  if(TARGET vel_test_pch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/vel_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Carries the precompiled header of the test binaries.\n")
  endif()
  add_executable(vel_test_pch ${source})
  vel_apply_options(vel_test_pch)
  target_link_libraries(vel_test_pch PRIVATE GTest::gmock GTest::gtest_main)
  target_precompile_headers(vel_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <cstdint>
                            <functional> <map> <memory> <sstream> <string> <vector>)
  vel_test_pch_launcher(vel_test_pch ${PROJECT_SOURCE_DIR}/cmake/pch-launcher)
endfunction()

# One test binary of `library`, linking `deps`; its unity batches are named after `unit_name`.
function(vel_add_test_binary target library label unit_name sources deps)
  if(VEL_CONCURRENCY_ONLY)
    vel_concurrency_sources(sources ${sources})
  endif()
  list(LENGTH sources source_count)
  if(source_count EQUAL 0)
    set(empty ${CMAKE_BINARY_DIR}/vel_no_tests.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// A test binary without tests in this configuration.\n")
    endif()
    add_executable(${target} EXCLUDE_FROM_ALL ${empty})
  else()
    # Both flavours' binaries share the batch units of their common source list.
    add_executable(${target})
    vel_unity_sources(${target} ${unit_name} ${sources})
  endif()
  vel_apply_options(${target})
  target_link_libraries(${target} PRIVATE ${library} ${deps} GTest::gmock GTest::gtest_main)
  if(source_count EQUAL 0)
    return()
  endif()
  if(VEL_TEST_PCH)
    vel_test_pch_host()
    target_precompile_headers(${target} REUSE_FROM vel_test_pch)
    vel_test_pch_launcher(${target} ${VEL_CCACHE})
  endif()
  if(VEL_CONCURRENCY_ONLY)
    set_property(GLOBAL APPEND PROPERTY VEL_CONCURRENCY_TARGETS ${target})
  endif()
  vel_add_gtest(${target} ${label} ${source_count})
endfunction()

function(vel_test library)
  cmake_parse_arguments(ARG "FLAVOURED" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_FLAVOURED)
    foreach(flavour IN LISTS VEL_FLAVOURS)
      vel_flavour_deps(deps ${flavour} ${ARG_DEPS})
      if(TARGET vel_test_flavour_${flavour})
        list(APPEND deps vel_test_flavour_${flavour})
      endif()
      vel_add_test_binary(${library}_${flavour}_tests ${library}_${flavour} ${library}_${flavour}
                          ${library}_tests "${ARG_SOURCES}" "${deps}")
    endforeach()
  else()
    vel_add_test_binary(${library}_tests ${library} ${library} ${library}_tests "${ARG_SOURCES}"
                        "${ARG_DEPS}")
  endif()
endfunction()

# Made once the whole tree is configured: the targets that build every concurrency test binary
# and every fuzz target.
# Paths that code needs (a tool to run, a module to load, a folder of samples) come from a header
# generated for the target, never from compile definitions: a definition holding an absolute path
# changes the command line of every source of the target with the checkout's folder, so a clone in
# another folder would miss the compiler cache for all of them. The header only declares each path
# (a macro naming a constant); one generated source of the target holds the texts, so that the
# sources including the header, and the unity units holding them, compile alike in every clone and
# only that small source misses the cache. VALUE may hold generator expressions; call once per
# target.
function(vel_target_paths target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/paths/${target})
  string(MAKE_C_IDENTIFIER "vel_paths_${target}" space)
  string(CONCAT header "// Generated by the build: the paths that ${target} uses (texts in "
                "VelTargetPaths.cpp).\n#pragma once\nnamespace ${space} {\n")
  set(macros "")
  set(source "// Generated by the build: the paths that ${target} uses.\nnamespace ${space} {\n")
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    string(APPEND header "extern const char* const ${name};\n")
    string(APPEND macros "#define ${name} (::${space}::${name})\n")
    string(APPEND source "extern const char* const ${name};\nconst char* const ${name} = \"${value}\";\n")
  endwhile()
  string(APPEND header "}  // namespace ${space}\n" "${macros}")
  string(APPEND source "}  // namespace ${space}\n")
  file(GENERATE OUTPUT ${dir}/VelTargetPaths.h CONTENT "${header}")
  file(GENERATE OUTPUT ${dir}/VelTargetPaths.cpp CONTENT "${source}")
  target_include_directories(${target} PRIVATE ${dir})
  target_sources(${target} PRIVATE ${dir}/VelTargetPaths.cpp)
endfunction()

# Fails the configure when a target of the tree carries a path of the checkout or the build in its
# compile definitions (see vel_target_paths).
function(vel_check_definitions directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(definitions AND ("${definitions}" MATCHES "TARGET_FILE|TARGET_FILE_DIR" OR
                        "${definitions}" MATCHES "${PROJECT_SOURCE_DIR}" OR
                        "${definitions}" MATCHES "${CMAKE_BINARY_DIR}"))
      message(FATAL_ERROR "${target}: a compile definition holds a path (${definitions}); "
                          "use vel_target_paths, which keeps the compiler cache shared between clones")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    vel_check_definitions(${subdirectory})
  endforeach()
endfunction()

function(vel_make_aggregate_targets)
  vel_check_definitions(${PROJECT_SOURCE_DIR})
  get_property(concurrency GLOBAL PROPERTY VEL_CONCURRENCY_TARGETS)
  add_custom_target(vel_concurrency_tests)
  if(concurrency)
    add_dependencies(vel_concurrency_tests ${concurrency})
  endif()
  get_property(fuzz GLOBAL PROPERTY VEL_FUZZ_TARGETS)
  add_custom_target(vel_fuzz_targets)
  if(fuzz)
    add_dependencies(vel_fuzz_targets ${fuzz})
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vel_make_aggregate_targets)

function(vel_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VEL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  vel_apply_options(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VEL_FUZZ_TARGETS ${name})
endfunction()

function(vel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VEL_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  vel_apply_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
