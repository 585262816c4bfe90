# The option words, accessory list and page ranges of the print system's vocabulary.
vel_fuzz_target(fuzz_job_options SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_job_options.cpp
                DEPS vel_vocabulary)
