# Font bytes printed as text through the PostScript back end as Type 42 fonts, the job checked.
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)
find_package(ZLIB REQUIRED)
vel_fuzz_target(fuzz_ps_type42
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ps_type42.cpp ${VEL_FUZZ_FONT_JOB_SOURCES}
                DEPS vel_framework_ui vel_veldata_ui Freetype::Freetype GTest::gtest ZLIB::ZLIB)
