# Font bytes printed as text through the PostScript back end as Type 42 fonts, the job checked.
# The fuzz build has no test helpers library: the job harness, the test fonts and the memory font
# reader are compiled in.
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)
vel_fuzz_target(fuzz_ps_type42
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ps_type42.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FwJobHarness.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FwOutputSinks.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FwTestProviders.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FwTestFonts.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FwMemoryFontReader.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/FwTestTrueTypeFont.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/ByteMatch.cpp
                DEPS vel_framework_ui vel_veldata_ui Freetype::Freetype GTest::gtest)
