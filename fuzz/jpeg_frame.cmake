# The JPEG header reader that judges the pictures applications hand the driver as JPEG data.
vel_fuzz_target(fuzz_jpeg_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_jpeg_frame.cpp
                DEPS vel_framework_ui)
