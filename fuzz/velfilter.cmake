# The print-system filter's option strings and PPDs.
vel_fuzz_target(fuzz_velfilter_job SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_velfilter_job.cpp
                DEPS vel_velfilter)
