# Checks that includes point only downward through the layers: each folder may include the folders
# listed for it and nothing above. Run as a test: cmake -DROOT=<source dir> -P CheckIncludes.cmake
#
#   platform/                    platform/
#   rw/                          rw/, platform/ (through vel_flavour.h)
#   framework/output/pclxl/      itself only
#   framework/                   framework/, rw/, platform/
#   common/                      common/, framework/, rw/, platform/
#   winnt/ (render module)       winnt/, framework/, rw/, platform/, common/
#   winnt40/ (UI module host)    winnt40/, framework/, rw/, platform/, common/, and velres's
#                                ids (resources/ResourceIds.h); the pages it calls are declared
#                                in winnt40/SheetPages.h and defined in ui/pages/
#   ui/ (its property pages)     ui/, winnt40/, framework/, rw/, platform/, common/, and velres's
#                                ids
#   resources/                   resources/, platform/
#   tools/vocabulary/            itself only, and velres's ids (the Configure tab's controls)
#   tools/ (programs, front ends) tools/ and every layer of the system; never tests/, fuzz/,
#                                bench/ (xlcheck, which checks with the tests' PCL XL checker,
#                                excepted)
#   tests/                       tests/, tools/ and every layer of the system
#   fuzz/, bench/                themselves, tests/support/, tools/ and every layer
# The fuzz corpora hold links to other folders' files: sources are looked for where they lie.
cmake_policy(SET CMP0009 NEW)
set(rules
  "platform|platform"
  "rw|rw,platform"
  "framework/output/pclxl|framework/output/pclxl"
  "framework|framework,rw,platform"
  "common|common,framework,rw,platform"
  "winnt|winnt,framework,rw,platform,common"
  "winnt40|winnt40,framework,rw,platform,common"
  "ui|ui,winnt40,framework,rw,platform,common"
  "resources|resources,platform"
  "tools/vocabulary|tools/vocabulary"
  "tools|tools,framework,rw,platform,common,winnt,winnt40,ui,resources"
  "tests|tests,tools,framework,rw,platform,common,winnt,winnt40,ui,resources"
  "fuzz|fuzz,tests/support,tools,framework,rw,platform,common,winnt,winnt40,ui,resources"
  "bench|bench,tests/support,tools,framework,rw,platform,common,winnt,winnt40,ui,resources")

set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 folder)
  list(SUBLIST parts 1 -1 allowed)
  string(REPLACE ";" "|" allowed_regex "${allowed}")
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source IN LISTS sources)
    # A more specific rule decides for the pclxl library.
    if(NOT folder STREQUAL "framework/output/pclxl" AND source MATCHES "/framework/output/pclxl/")
      continue()
    endif()
    file(STRINGS ${source} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" path "${line}")
      if(path STREQUAL "vel_flavour.h" OR NOT path MATCHES "/")
        continue()
      endif()
      # The UI module names velres's resources by the ids the resource script uses.
      if(path STREQUAL "resources/ResourceIds.h" AND folder MATCHES "^(winnt40|ui|tools/vocabulary)$")
        continue()
      endif()
      # xlcheck is the tests' PCL XL checker as a program.
      if(path MATCHES "^tests/support/PclXl" AND source MATCHES "/tools/xlcheck/")
        continue()
      endif()
      if(NOT path MATCHES "^(${allowed_regex})/")
        file(RELATIVE_PATH relative ${ROOT} ${source})
        list(APPEND failures "${relative} includes ${path}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes against the layer order:\n  ${text}")
endif()
message(STATUS "include directions: all downward")
