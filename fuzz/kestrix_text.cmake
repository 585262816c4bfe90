# Font bytes printed as text through the PCL XL back end, the job checked by the PCL XL checker
# (compiled in, as the fuzz build has no test helpers library).
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
vel_fuzz_target(fuzz_kestrix_text
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_kestrix_text.cpp
                        ${VEL_FUZZ_FONT_JOB_SOURCES}
                        ${PROJECT_SOURCE_DIR}/tests/support/JpegPicture.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/PackBits.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/PclXlCheckParts.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/PclXlCheckRules.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/PclXlChecker.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/PclXlDecoder.cpp
                        ${PROJECT_SOURCE_DIR}/tests/support/PclXlDump.cpp
                DEPS vel_framework_ui vel_veldata_ui Freetype::Freetype GTest::gtest JPEG::JPEG ZLIB::ZLIB)
